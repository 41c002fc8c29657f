#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace qb {

/// A file replaced in one step: the bytes go to a new file beside it, and that file takes the
/// old one's place only once every write, the sync to the disk and the close have succeeded.
/// A write that fails anywhere (a full disk, a file size limit, an I/O error) leaves the old
/// file exactly as it was and no new file behind. QSaveFile is not used: it renames even when
/// the flush of its buffer inside the commit fails, which put an empty file in place of a small
/// one on a full disk.
class AtomicFile {
public:
    /// The mode a new file gets: owner-only for the data folder; `shared` (0644) for files
    /// that other programs read.
    enum class Access { ownerOnly, shared };

    explicit AtomicFile(QString path, Access access = Access::ownerOnly);
    /// The commit only makes the target, in one step: a file found in its place by then, however
    /// late it came, is left as it is, and the commit fails with EEXIST. For a file the program
    /// never read, which it must not replace.
    void onlyMake() { m_onlyMakes = true; }
    /// Drops the new file unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    /// Makes the new file beside the target (whose folder must exist). Links are followed, however
    /// many lead on from one another: the file the last one points to is the one replaced.
    bool open();
    /// Writes all of the bytes; answers false once anything has failed.
    bool write(QByteArrayView bytes);
    /// Syncs and closes the new file, then puts it in the target's place. Answers whether the
    /// target now holds every byte written.
    bool commit();
    /// Drops the new file; the target stays as it was.
    void cancel();

    [[nodiscard]] bool failed() const { return m_error != 0; }
    /// What went wrong, in the system's words ("No space left on device"); empty when nothing did.
    [[nodiscard]] QString errorString() const;
    /// The system's error number of the failure; 0 when nothing failed.
    [[nodiscard]] int error() const { return m_error; }

    /// The name of the file a leftover was written to replace, when `fileName` has the shape of a
    /// new file that never took its target's place: a dot, the target's name (cut short when very
    /// long, as `nameInNewFile` cuts it), ".quillbarrow-" and six letters and digits, among them
    /// at least one digit, one capital and one small letter. Nothing for any other name. The shape alone proves nothing: only a leftover of a file the caller knows
    /// it writes is its own.
    [[nodiscard]] static std::optional<QString> unfinishedWriteOf(QStringView fileName);
    /// A target's name as the name of its new file holds it: whole, or cut short when very long.
    [[nodiscard]] static QString nameInNewFile(const QString& targetName);
    /// The file a write to `path` replaces: `path` itself, or the file the last of its links names,
    /// which need not exist yet; once a link was followed, its folder is named as the system
    /// finds it (its own links resolved). Nothing when the links lead round or cannot be read; `error`,
    /// when given, then holds the system's error number.
    [[nodiscard]] static std::optional<QString> fileBehind(const QString& path, int* error = nullptr);

    /// Writes the bytes whole in one step; answers the failure, or nothing when they are in place.
    static std::optional<QString> replace(const QString& path, QByteArrayView bytes, Access access = Access::ownerOnly);

    /// The steps of a write, each of which the file layer below may refuse.
    enum class Step { open, write, sync, close, rename };
    /// Answers the error number a step is to fail with, or 0 to let it run. For tests, which
    /// stand in for a full disk with it; called on whichever thread writes.
    using Fault = std::function<int(Step step, const QString& path)>;
    /// Puts a fault in front of every step of every write, or takes it away (with an empty one).
    static void setFault(Fault fault);

private:
    /// Asks the fault, if any, about a step; answers true when it is to fail (and records why).
    bool refused(Step step);
    void fail(int error);
    void dropNewFile();

    QString m_path;
    /// The file replaced, as the user reads its name (for faults and messages).
    QString m_target;
    /// Both kept as the system's bytes: a name that is no UTF-8 must reach rename and unlink
    /// unchanged, which a round trip through QString does not promise.
    QByteArray m_targetPath;
    QByteArray m_newPath;
    Access m_access;
    int m_fd = -1;
    int m_error = 0;
    bool m_committed = false;
    bool m_onlyMakes = false;
};

} // namespace qb
