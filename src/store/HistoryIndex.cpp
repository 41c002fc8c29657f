/*
 * Keeps lookup tables in step with a history that lives elsewhere, so that finding a text, an
 * image or an entry's place needs no walk over it. `file` puts an entry's keys into the tables,
 * and `unfile` takes them out again using the copy kept in `m_entries`, so the two must mirror
 * each other. The public changes are built from that pair plus an order number, where a smaller
 * number means nearer the top. An entry edited in place goes through `unkey`, the edit, then
 * `rekey`, and keeps its number throughout.
 */
#include "store/HistoryIndex.h"

#include <algorithm>
#include <limits>

namespace qb {

namespace {

// The kind's numeric value indexes `m_unpinnedDates`, which has three sets, so a kind valued 3 or
// more would need a larger array.
std::size_t slot(EntryKind kind)
{
    return std::size_t(kind);
}

} // namespace

template <class Key> void HistoryIndex::Ids::add(QHash<Key, Ids>& table, const Key& key, const QUuid& id)
{
    // One lookup whether the key is new or not: the table grows exactly when it is.
    const qsizetype before = table.size();
    Ids& ids = table[key];
    if (table.size() != before)
        ids.first = id;
    else
        ids.more.push_back(id);
}

// False means the last identifier is gone and the caller must erase the whole record, since
// `first` cannot be empty. An identifier that is not here changes nothing and answers true.
bool HistoryIndex::Ids::remove(const QUuid& id)
{
    if (first == id) {
        if (more.empty())
            return false;
        // The last of `more` fills the gap without shifting the others. This loses their sequence,
        // which is why `highest` compares order numbers.
        first = more.back();
        more.pop_back();
        return true;
    }
    if (const auto found = std::find(more.begin(), more.end(), id); found != more.end())
        more.erase(found);
    return true;
}

QList<QUuid> HistoryIndex::Ids::all() const
{
    QList<QUuid> out;
    out.reserve(qsizetype(more.size()) + 1);
    out.append(first);
    out.append(QList<QUuid>(more.begin(), more.end()));
    return out;
}

void HistoryIndex::rebuild(const History& history)
{
    *this = HistoryIndex();
    m_entries.reserve(qsizetype(history.size()));
    m_byText.reserve(qsizetype(history.size()));
    // Numbers count up from 0 while `m_top` stays 0, so the next entry put on top gets -1, then
    // -2, and none below is renumbered.
    qint64 order = 0;
    for (const Entry& entry : history) {
        // A repeated identifier keeps the place of its first, highest, appearance.
        Filed& filed = m_entries[entry.id];
        // For identifiers A, B, A, C the second A is skipped, giving A 0, B 1 and C 2.
        if (filed.keyed)
            continue;
        filed.order = order++;
        file(filed, entry);
    }
}

void HistoryIndex::addOnTop(const Entry& entry)
{
    addOnTop(entry, nullptr);
}

void HistoryIndex::addOnTop(const Entry& entry, const TextKey* known)
{
    Filed& filed = m_entries[entry.id];
    // Clears the old keys if the identifier was indexed already; a new record is not keyed, so
    // nothing happens. Neither this nor `file` inserts into `m_entries`, so the reference stays
    // valid.
    unfile(filed, entry.id);
    filed.order = --m_top;
    file(filed, entry, known);
}

void HistoryIndex::remove(const QUuid& id)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return;
    unfile(*found, id);
    m_entries.erase(found);
}

void HistoryIndex::moveToTop(const QUuid& id)
{
    // The tables hold identifiers and not places, so a new number is enough.
    if (const auto found = m_entries.find(id); found != m_entries.end())
        found->order = --m_top;
}

void HistoryIndex::unkey(const QUuid& id)
{
    if (const auto found = m_entries.find(id); found != m_entries.end())
        unfile(*found, id);
}

void HistoryIndex::rekey(const Entry& entry)
{
    rekey(entry, nullptr);
}

void HistoryIndex::rekey(const Entry& entry, const TextKey* known)
{
    Filed& filed = m_entries[entry.id];
    unfile(filed, entry.id);
    file(filed, entry, known);
}

qsizetype HistoryIndex::position(const QUuid& id, const History& history) const
{
    const auto filed = m_entries.constFind(id);
    if (filed == m_entries.cend())
        return -1;
    const auto orderOf = [&](const QUuid& other) {
        const auto found = m_entries.constFind(other);
        return found == m_entries.cend() ? std::numeric_limits<qint64>::max() : found->order;
    };
    // A binary search, which relies on the numbers rising down `history`. Both must therefore
    // describe the same state when this is called.
    const auto at = std::partition_point(history.begin(), history.end(),
                                         [&](const Entry& entry) { return orderOf(entry.id) < filed->order; });
    if (at != history.end() && at->id == id)
        return at - history.begin();
    // Only a history holding one identifier twice gets here.
    const auto found = std::find_if(history.begin(), history.end(), [&](const Entry& entry) { return entry.id == id; });
    return found == history.end() ? -1 : found - history.begin();
}

std::optional<QUuid> HistoryIndex::firstWithText(const TextKey& key) const
{
    const QList<QUuid> all = allWithText(key);
    if (all.isEmpty())
        return std::nullopt;
    const Ids ids{all.front(), std::vector<QUuid>(all.begin() + 1, all.end())};
    return highest(&ids);
}

template <class Visit> void HistoryIndex::forEachInBucket(const TextKey& key, Visit visit) const
{
    if (key.isEmpty())
        return;
    const auto found = m_byText.constFind(Bucket::of(key));
    if (found == m_byText.cend())
        return;
    // `all` returns a copy, so the loop does not walk the stored list itself.
    for (const QUuid& id : found->all())
        if (const TextKey* filed = keyOf(id))
            visit(id, *filed);
}

QList<QUuid> HistoryIndex::allWithText(const TextKey& key) const
{
    QList<QUuid> all;
    forEachInBucket(key, [&](const QUuid& id, const TextKey& filed) {
        // Sharing a hash and length is not enough; the canonical texts must match too.
        if (key.sameAs(filed.canonical()))
            all.append(id);
    });
    return all;
}

std::vector<QString> HistoryIndex::unjudged(const TextKey& key) const
{
    std::vector<QString> texts;
    forEachInBucket(key, [&](const QUuid&, const TextKey& filed) {
        if (!key.knows(filed.canonical()))
            texts.push_back(filed.canonical());
    });
    return texts;
}

// The pointer leads into `m_entries`, so use it before the index changes again.
const TextKey* HistoryIndex::keyOf(const QUuid& id) const
{
    const auto found = m_entries.constFind(id);
    if (found == m_entries.cend() || !found->keyed || found->keys.text.isEmpty())
        return nullptr;
    return &found->keys.text;
}

std::optional<QUuid> HistoryIndex::firstWithImage(const QString& file) const
{
    const auto found = m_byImage.constFind(file);
    return highest(found == m_byImage.cend() ? nullptr : &*found);
}

std::optional<qint64> HistoryIndex::oldestUnpinned(EntryKind kind) const
{
    const auto& dates = m_unpinnedDates[slot(kind)];
    if (dates.empty())
        return std::nullopt;
    // The set is sorted, so its first date is the oldest.
    return *dates.begin();
}

void HistoryIndex::file(Filed& filed, const Entry& entry, const TextKey* known)
{
    const EntryVersion& newest = entry.current();
    Keys& keys = filed.keys;
    // What the entry was filed under before a change in place still holds when its value is the
    // same buffer: nothing that changes a value keeps its buffer while the key shares it.
    TextKey before = std::move(keys.text);
    // This overwrites every key, so the old text key has to be moved out first.
    keys = Keys{.date = newest.date.toMSecsSinceEpoch(), .kind = entry.kind(), .pinned = entry.isPinned()};
    filed.keyed = true;
    if (!newest.value.isEmpty()) {
        if (known && known->isOf(newest.value))
            keys.text = known->filed();
        else if (before.isOf(newest.value))
            keys.text = std::move(before);
        else
            keys.text = TextKey(newest.value);
        Ids::add(m_byText, Bucket::of(keys.text), entry.id);
    }
    if (newest.image) {
        keys.imageFile = newest.image->file;
        keys.imageBytes = newest.image->byteCount;
        Ids::add(m_byImage, keys.imageFile, entry.id);
    }
    if (keys.pinned) {
        m_pinned.insert(entry.id);
    } else {
        // Only unpinned entries count towards the dates and image totals, so a change of pin must
        // go through `unkey` and `rekey`.
        m_unpinnedDates[slot(keys.kind)].insert(keys.date);
        if (newest.image) {
            ++m_unpinnedImages;
            m_unpinnedImageBytes += keys.imageBytes;
        }
    }
}

void HistoryIndex::unfile(Filed& filed, const QUuid& id)
{
    if (!filed.keyed)
        return;
    const Keys& keys = filed.keys;
    const auto removeFrom = [&](auto& table, const auto& key) {
        if (const auto found = table.find(key); found != table.end() && !found->remove(id))
            table.erase(found);
    };
    if (!keys.text.isEmpty())
        removeFrom(m_byText, Bucket::of(keys.text));
    if (keys.kind == EntryKind::image) {
        removeFrom(m_byImage, keys.imageFile);
        if (!keys.pinned) {
            --m_unpinnedImages;
            m_unpinnedImageBytes -= keys.imageBytes;
        }
    }
    if (keys.pinned) {
        m_pinned.remove(id);
    } else {
        auto& dates = m_unpinnedDates[slot(keys.kind)];
        // Erasing by iterator removes one date only. With two entries dated 1000, erasing by value
        // would drop both.
        if (const auto date = dates.find(keys.date); date != dates.end())
            dates.erase(date);
    }
    // Makes a second `unfile` do nothing, so `rekey` after `unkey` does not subtract the image
    // totals twice.
    filed.keyed = false;
    // The text's key stays for a change in place that keeps the value.
    filed.keys = Keys{.text = std::move(filed.keys.text)};
}

std::optional<QUuid> HistoryIndex::highest(const Ids* ids) const
{
    if (!ids)
        return std::nullopt;
    const auto orderOf = [&](const QUuid& id) {
        const auto found = m_entries.constFind(id);
        return found == m_entries.cend() ? 0 : found->order;
    };
    QUuid best = ids->first;
    qint64 bestOrder = orderOf(best);
    for (const QUuid& id : ids->more) {
        // With orders 0, -2 and 3, the entry at -2 wins.
        if (const qint64 order = orderOf(id); order < bestOrder) {
            best = id;
            bestOrder = order;
        }
    }
    return best;
}

} // namespace qb
