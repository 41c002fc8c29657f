#pragma once

#include "models/Entry.h"
#include "store/TextKey.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <array>
#include <deque>
#include <optional>
#include <set>
#include <vector>

namespace qb {

/// The history, newest entry first. A deque, so that a copy put on top costs the same
/// however long the history has grown.
using History = std::deque<Entry>;

/// What the state looks entries up by, kept beside the history so that recording a copy,
/// and the prune after it, cost nothing like a walk over a long history: entries by the
/// canonical form of their newest text and by their image file, their order, the pins,
/// the oldest unpinned date of each kind and the unpinned images' count and size.
///
/// Every change to the history is told to the index; an entry changed in place is
/// unkeyed before the change and keyed again after it.
class HistoryIndex {
public:
    /// Indexes `history` afresh, dropping everything known before.
    void rebuild(const History& history);

    /// An entry put on top of the history.
    void addOnTop(const Entry& entry);
    /// An entry taken out of the history.
    void remove(const QUuid& id);
    /// An entry moved to the top without changing it.
    void moveToTop(const QUuid& id);
    /// Before an entry is changed in place.
    void unkey(const QUuid& id);
    /// After an entry was changed in place.
    void rekey(const Entry& entry);
    /// Both with the key of the entry's newest value when it is known already: a key made from
    /// that very value is filed as it is, and so is the key an entry had when its value is the same.
    void addOnTop(const Entry& entry, const TextKey* known);
    void rekey(const Entry& entry, const TextKey* known);

    /// Where the entry stands in `history`, or -1 when it is not there.
    [[nodiscard]] qsizetype position(const QUuid& id, const History& history) const;

    /// The highest entry whose newest value has the key's canonical form.
    [[nodiscard]] std::optional<QUuid> firstWithText(const TextKey& key) const;
    /// Every entry whose newest value has the key's canonical form, in no order.
    [[nodiscard]] QList<QUuid> allWithText(const TextKey& key) const;
    /// The canonical texts the key would have to be compared with, by reading them, to answer
    /// `firstWithText`: those filed under the same hash and length that it has not judged.
    [[nodiscard]] std::vector<QString> unjudged(const TextKey& key) const;
    /// The key the entry's newest value is filed under; none for an entry without text.
    [[nodiscard]] const TextKey* keyOf(const QUuid& id) const;
    /// The highest entry whose newest version shows the image file.
    [[nodiscard]] std::optional<QUuid> firstWithImage(const QString& file) const;

    [[nodiscard]] const QSet<QUuid>& pinned() const { return m_pinned; }
    /// The date of the oldest newest version among the unpinned entries of a kind, in
    /// milliseconds since the epoch.
    [[nodiscard]] std::optional<qint64> oldestUnpinned(EntryKind kind) const;
    [[nodiscard]] qsizetype unpinnedImageCount() const { return m_unpinnedImages; }
    [[nodiscard]] qint64 unpinnedImageBytes() const { return m_unpinnedImageBytes; }

private:
    /// What an entry was filed under, so it can be unfiled without the entry at hand.
    struct Keys {
        /// Shares the entry's own text when that is canonical already, as nearly every text is.
        TextKey text = {};
        QString imageFile = {};
        qint64 date = 0;
        qint64 imageBytes = 0;
        EntryKind kind = EntryKind::text;
        bool pinned = false;
    };
    /// An entry's place and, unless it is being changed in place, its keys.
    struct Filed {
        qint64 order = 0;
        bool keyed = false;
        Keys keys = {};
    };
    /// The entries under one key: nearly always one, so that one is held without a list.
    struct Ids {
        QUuid first = {};
        std::vector<QUuid> more = {};

        template <class Key> static void add(QHash<Key, Ids>& table, const Key& key, const QUuid& id);
        /// Answers whether any is left.
        bool remove(const QUuid& id);
        [[nodiscard]] QList<QUuid> all() const;
    };

    /// Texts are filed by the hash and length of their canonical form; the few under one such
    /// pair are told apart by comparing them.
    struct Bucket {
        std::size_t hash = 0;
        qsizetype size = 0;
        bool operator==(const Bucket&) const = default;
        friend std::size_t qHash(const Bucket& bucket, std::size_t seed) { return qHashMulti(seed, bucket.hash, bucket.size); }
        static Bucket of(const TextKey& key) { return {key.hash(), key.canonical().size()}; }
    };

    /// Calls `visit(id, filedKey)` for each entry filed under the key's hash and length.
    template <class Visit> void forEachInBucket(const TextKey& key, Visit visit) const;
    void file(Filed& filed, const Entry& entry, const TextKey* known = nullptr);
    void unfile(Filed& filed, const QUuid& id);
    [[nodiscard]] std::optional<QUuid> highest(const Ids* ids) const;

    /// Ascending down the history; the top gets ever smaller numbers.
    QHash<QUuid, Filed> m_entries;
    qint64 m_top = 0;
    QHash<Bucket, Ids> m_byText;
    QHash<QString, Ids> m_byImage;
    QSet<QUuid> m_pinned;
    std::array<std::multiset<qint64>, 3> m_unpinnedDates;
    qsizetype m_unpinnedImages = 0;
    qint64 m_unpinnedImageBytes = 0;
};

} // namespace qb
