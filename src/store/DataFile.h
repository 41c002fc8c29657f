#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qb {

class AtomicFile;

/// Whole-file reads and atomic writes of the files in the data folder.
class DataFile {
public:
    /// What reading a file found.
    struct Read {
        enum class Status {
            /// No file by that name, or a link to a file not made yet: the normal state before
            /// the first save.
            missing,
            /// Something is there but its bytes could not be had (a folder, no permission, an I/O error).
            unreadable,
            read,
        };
        Status status = Status::missing;
        QByteArray bytes;
    };

    /// Reads the whole file, telling a missing file from one that cannot be read.
    [[nodiscard]] static Read read(const QString& path);

    /// Reads the file in pieces of at most `pieceBytes`, handing each to `take` until the file ends
    /// or `take` answers false; tells the cases apart as `read` does.
    [[nodiscard]] static Read::Status readInPieces(const QString& path, qsizetype pieceBytes,
                                                   const std::function<bool(QByteArrayView)>& take);

    /// Creates the file's folder when missing (owner-only), then replaces the file in one step, so
    /// a reader (or a crash) never meets a half-written file; the file is the owner's alone.
    /// Answers whether the new bytes are in place; when they are not, the file is as it was and
    /// `failure`, when given, says why.
    static bool write(const QByteArray& bytes, const QString& path, QString* failure = nullptr);

    /// Copies a file to `to` as `write` does, a piece at a time, so a file of any size is copied
    /// without being held in memory. Answers whether the copy is in place.
    static bool copy(const QString& from, const QString& to, QString* failure = nullptr);
    /// How much of a file `copy` holds at a time.
    static constexpr qsizetype copyPieceBytes = qsizetype(4) << 20;

    /// Writes a file handed over in pieces as `write` does, unless the pieces are exactly the
    /// bytes the file holds already: then the file is left alone. Nothing changes until
    /// `commit`; a writer dropped before it leaves the file as it was.
    class ChangeWriter {
    public:
        /// What the writer may do to a file in its place.
        enum class Replacing {
            /// Replace it, or leave it when it holds the bytes already.
            replaces,
            /// Only make the file, in one step: one found there at the commit, however late it
            /// came, is left as it is (`foundFileThere`).
            onlyMakes,
        };

        explicit ChangeWriter(const QString& path, Replacing replacing = Replacing::replaces);
        ~ChangeWriter();
        ChangeWriter(const ChangeWriter&) = delete;
        ChangeWriter& operator=(const ChangeWriter&) = delete;

        /// Answers false once writing has failed.
        bool append(QByteArrayView bytes);
        /// Answers whether the file holds the bytes now, written or already there.
        bool commit();
        /// Whether the file was replaced, rather than found holding the bytes already.
        [[nodiscard]] bool replaced() const { return m_replaced; }
        /// Why writing failed, in the system's words; empty while nothing has.
        [[nodiscard]] const QString& failure() const { return m_failure; }
        /// Whether a writer that only makes its file found one there, and so wrote nothing.
        [[nodiscard]] bool foundFileThere() const { return m_foundFileThere; }

    private:
        /// Opens the new file and copies into it the part of the old one found equal so far.
        bool startWriting();
        /// Gives up: the file stays as it was.
        bool fail(const QString& failure);

        QString m_path;
        QFile m_old;
        std::unique_ptr<AtomicFile> m_new;
        QString m_failure;
        QByteArray m_compared;
        qint64 m_matched = 0;
        bool m_same = false;
        bool m_failed = false;
        bool m_replaced = false;
        Replacing m_replacing;
        bool m_foundFileThere = false;
    };

    /// Whether `path` is reached through a link, its own or its folder's, and no file is there
    /// (yet): the file the link leads to may be the user's, still to come.
    [[nodiscard]] static bool linksToNothingYet(const QString& path);
    /// When `path` is a link to a file not made yet, or lies in a folder that is a link, and the
    /// file cannot be made (its folder is missing, the program may not write there, the links
    /// lead round), why not, as a clause for the user ("it links to “…”, whose folder does not
    /// exist"); nothing otherwise, and for every path reached through no link.
    [[nodiscard]] static std::optional<QString> linkThatCannotBeMade(const QString& path);

    /// The name of a copy of a damaged file: `stem`, "-damaged-", the time in UTC to the second
    /// with every ":" turned into "-", then ".json" (e.g. config-damaged-2025-01-31T09-15-42Z.json).
    [[nodiscard]] static QString damagedCopyName(const QString& stem, const QDateTime& at);
    /// The path in `folder` of a new copy of a damaged file: `damagedCopyName`, or, when that
    /// name is taken (two damaged launches in one second), the first of "-2", "-3", … before
    /// ".json" that is free, so that no earlier copy is ever written over.
    [[nodiscard]] static QString freeDamagedCopyPath(const QString& folder, const QString& stem, const QDateTime& at);
};

} // namespace qb
