#include "store/HistoryIndex.h"

#include "util/Text.h"

#include <algorithm>
#include <limits>

namespace qb {

namespace {

std::size_t slot(EntryKind kind)
{
    return std::size_t(kind);
}

void removeOne(QHash<QString, QList<QUuid>>& table, const QString& key, const QUuid& id)
{
    const auto found = table.find(key);
    if (found == table.end())
        return;
    found->removeOne(id);
    if (found->isEmpty())
        table.erase(found);
}

} // namespace

void HistoryIndex::rebuild(const History& history)
{
    *this = HistoryIndex();
    m_order.reserve(qsizetype(history.size()));
    m_keys.reserve(qsizetype(history.size()));
    qint64 order = 0;
    for (const Entry& entry : history) {
        // A repeated identifier keeps the place of its first, highest, appearance.
        if (m_order.contains(entry.id))
            continue;
        m_order.insert(entry.id, order++);
        file(entry);
    }
}

void HistoryIndex::addOnTop(const Entry& entry)
{
    unfile(entry.id);
    m_order.insert(entry.id, --m_top);
    file(entry);
}

void HistoryIndex::remove(const QUuid& id)
{
    unfile(id);
    m_order.remove(id);
}

void HistoryIndex::moveToTop(const QUuid& id)
{
    if (m_order.contains(id))
        m_order.insert(id, --m_top);
}

void HistoryIndex::unkey(const QUuid& id)
{
    unfile(id);
}

void HistoryIndex::rekey(const Entry& entry)
{
    unfile(entry.id);
    file(entry);
}

qsizetype HistoryIndex::position(const QUuid& id, const History& history) const
{
    const auto order = m_order.constFind(id);
    if (order == m_order.cend())
        return -1;
    const auto at = std::partition_point(history.begin(), history.end(), [&](const Entry& entry) {
        return m_order.value(entry.id, std::numeric_limits<qint64>::max()) < *order;
    });
    if (at != history.end() && at->id == id)
        return at - history.begin();
    // Only a history holding one identifier twice gets here.
    const auto found = std::find_if(history.begin(), history.end(), [&](const Entry& entry) { return entry.id == id; });
    return found == history.end() ? -1 : found - history.begin();
}

std::optional<QUuid> HistoryIndex::firstWithText(const QString& canonicalText) const
{
    return highest(m_byText.value(canonicalText));
}

QList<QUuid> HistoryIndex::allWithText(const QString& canonicalText) const
{
    return m_byText.value(canonicalText);
}

std::optional<QUuid> HistoryIndex::firstWithImage(const QString& file) const
{
    return highest(m_byImage.value(file));
}

std::optional<qint64> HistoryIndex::oldestUnpinned(EntryKind kind) const
{
    const auto& dates = m_unpinnedDates[slot(kind)];
    if (dates.empty())
        return std::nullopt;
    return *dates.begin();
}

void HistoryIndex::file(const Entry& entry)
{
    const EntryVersion& newest = entry.current();
    Keys keys{.kind = entry.kind(), .date = newest.date.toMSecsSinceEpoch(), .pinned = entry.isPinned()};
    if (!newest.value.isEmpty()) {
        keys.text = text::canonical(newest.value);
        m_byText[keys.text].append(entry.id);
    }
    if (newest.image) {
        keys.imageFile = newest.image->file;
        keys.imageBytes = newest.image->byteCount;
        m_byImage[keys.imageFile].append(entry.id);
    }
    if (keys.pinned) {
        m_pinned.insert(entry.id);
    } else {
        m_unpinnedDates[slot(keys.kind)].insert(keys.date);
        if (newest.image) {
            ++m_unpinnedImages;
            m_unpinnedImageBytes += keys.imageBytes;
        }
    }
    m_keys.insert(entry.id, std::move(keys));
}

void HistoryIndex::unfile(const QUuid& id)
{
    const auto found = m_keys.find(id);
    if (found == m_keys.end())
        return;
    const Keys& keys = *found;
    if (!keys.text.isEmpty())
        removeOne(m_byText, keys.text, id);
    if (keys.kind == EntryKind::image) {
        removeOne(m_byImage, keys.imageFile, id);
        if (!keys.pinned) {
            --m_unpinnedImages;
            m_unpinnedImageBytes -= keys.imageBytes;
        }
    }
    if (keys.pinned) {
        m_pinned.remove(id);
    } else {
        auto& dates = m_unpinnedDates[slot(keys.kind)];
        if (const auto date = dates.find(keys.date); date != dates.end())
            dates.erase(date);
    }
    m_keys.erase(found);
}

std::optional<QUuid> HistoryIndex::highest(const QList<QUuid>& ids) const
{
    std::optional<QUuid> best;
    qint64 bestOrder = 0;
    for (const QUuid& id : ids) {
        const qint64 order = m_order.value(id);
        if (!best || order < bestOrder) {
            best = id;
            bestOrder = order;
        }
    }
    return best;
}

} // namespace qb
