#include "store/AppState.h"

#include "util/Text.h"

#include <algorithm>

namespace qb {

namespace {

/// A list given with a copy is the same as the version's when none was given, or when the
/// version holds one with equal elements.
bool sameList(const EntryVersion& version, const std::optional<ListValue>& list)
{
    return !list || (version.list && text::canonicallyEqual(version.list->elements, list->elements));
}

/// The earlier of two pin dates, where no pin counts as pinned at the latest possible date.
std::optional<QDateTime> earlierPin(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

/// Whether the entry's newest version shows text that other entries may repeat.
bool hasTwinnableText(const Entry& entry)
{
    return !entry.isImage() && !entry.value().isEmpty();
}

} // namespace

// --- keeping the history and its index in step -------------------------------------------

Entry AppState::takeAt(qsizetype position)
{
    const auto at = m_history.begin() + position;
    Entry entry = std::move(*at);
    m_history.erase(at);
    m_index.remove(entry.id);
    return entry;
}

void AppState::putOnTop(Entry entry)
{
    m_history.push_front(std::move(entry));
    m_index.addOnTop(m_history.front());
}

void AppState::moveToTop(qsizetype position)
{
    if (position > 0) {
        const auto at = m_history.begin() + position;
        Entry entry = std::move(*at);
        m_history.erase(at);
        m_history.push_front(std::move(entry));
    }
    m_index.moveToTop(m_history.front().id);
}

std::vector<Entry> AppState::removeAll(const std::vector<qsizetype>& positions)
{
    std::vector<Entry> removed;
    removed.reserve(positions.size());
    // From the bottom up, so the positions still to come stay valid.
    for (auto position = positions.rbegin(); position != positions.rend(); ++position)
        removed.push_back(takeAt(*position));
    std::reverse(removed.begin(), removed.end());
    return removed;
}

// --- recording ------------------------------------------------------------------------------

Entry AppState::record(const QString& text, const std::optional<QString>& source,
                       const std::optional<Formatting>& formatting, const std::optional<FileList>& files,
                       const std::optional<ListValue>& list, const std::optional<SourceApp>& app)
{
    const QDateTime now = this->now();
    if (text.isEmpty())
        return Entry{.versions = {EntryVersion{.date = now, .source = source, .list = list}}};

    if (const auto match = m_index.firstWithText(text::canonical(text))) {
        const qsizetype position = indexOf(*match);
        changeAt(position, [&](Entry& entry) {
            EntryVersion& newest = entry.current();
            if (sameList(newest, list)) {
                // A re-copy confirms the value: what the copy brings replaces, what it lacks clears nothing.
                newest.date = now;
                if (formatting)
                    newest.formatting = formatting;
                if (files)
                    newest.files = files;
                if (app)
                    newest.app = app;
            } else {
                entry.addVersion(EntryVersion{.value = text,
                                              .date = now,
                                              .source = source,
                                              .formatting = formatting,
                                              .files = files,
                                              .list = list,
                                              .app = app});
            }
        });
        moveToTop(position);
        Entry recorded = m_history.front();
        Q_EMIT historyChanged();
        return recorded;
    }

    putOnTop(Entry{.versions = {EntryVersion{.value = text,
                                             .date = now,
                                             .source = source,
                                             .formatting = formatting,
                                             .files = files,
                                             .list = list,
                                             .app = app}}});
    Entry recorded = m_history.front();
    Q_EMIT historyChanged();
    prune(now);
    return recorded;
}

Entry AppState::record(const StoredImage& image, const std::optional<SourceApp>& app)
{
    const QDateTime now = this->now();
    if (const auto match = m_index.firstWithImage(image.file)) {
        const qsizetype position = indexOf(*match);
        changeAt(position, [&](Entry& entry) { entry.touch(now, app); });
        moveToTop(position);
        Entry recorded = m_history.front();
        Q_EMIT historyChanged();
        return recorded;
    }
    putOnTop(Entry{.versions = {EntryVersion{.date = now, .image = image, .app = app}}});
    Entry recorded = m_history.front();
    Q_EMIT historyChanged();
    prune(now);
    return recorded;
}

void AppState::update(const QUuid& id, const QString& text, const std::optional<QString>& source,
                      const std::optional<Formatting>& formatting, const std::optional<ListValue>& list)
{
    const qsizetype position = indexOf(id);
    if (position < 0) {
        record(text, source, formatting, std::nullopt, list, std::nullopt);
        return;
    }
    const QDateTime now = this->now();
    changeAt(position, [&](Entry& entry) {
        EntryVersion& newest = entry.current();
        if (text::canonicallyEqual(newest.value, text) && sameList(newest, list)) {
            newest.date = now;
            if (formatting)
                newest.formatting = formatting;
        } else {
            entry.addVersion(
                EntryVersion{.value = text, .date = now, .source = source, .formatting = formatting, .list = list});
        }
    });
    absorbTwins(id);
    Q_EMIT historyChanged();
}

void AppState::reshape(const QUuid& id, const std::optional<Formatting>& formatting)
{
    const qsizetype position = indexOf(id);
    if (position < 0)
        return;
    changeAt(position, [&](Entry& entry) { entry.current().formatting = formatting; });
    Q_EMIT historyChanged();
}

void AppState::attachRecognizedText(const QString& text, const QUuid& id)
{
    const qsizetype position = indexOf(id);
    if (position < 0 || !m_history[std::size_t(position)].isImage())
        return;
    changeAt(position, [&](Entry& entry) { entry.current().image->text = text; });
    Q_EMIT historyChanged();
}

void AppState::promote(const Entry& entry)
{
    if (const qsizetype position = indexOf(entry.id); position >= 0) {
        moveToTop(position);
        Q_EMIT historyChanged();
        return;
    }
    putOnTop(entry);
    Q_EMIT historyChanged();
    prune(now());
}

std::optional<QString> AppState::newestText() const
{
    if (m_history.empty() || m_history.front().isImage())
        return std::nullopt;
    return m_history.front().value();
}

// --- twins ------------------------------------------------------------------------------------

void AppState::absorbingTwins(const QUuid& id, History& entries)
{
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; });
    if (found == entries.end() || !hasTwinnableText(*found))
        return;
    const QString text = found->value();
    std::optional<QDateTime> pin = found->pinnedAt;
    std::vector<qsizetype> twins;
    for (auto other = entries.begin(); other != entries.end(); ++other) {
        if (other != found && !other->isImage() && text::canonicallyEqual(other->value(), text)) {
            twins.push_back(other - entries.begin());
            pin = earlierPin(pin, other->pinnedAt);
        }
    }
    if (twins.empty())
        return;
    for (auto twin = twins.rbegin(); twin != twins.rend(); ++twin)
        entries.erase(entries.begin() + *twin);
    std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; })->pinnedAt = pin;
}

void AppState::absorbTwins(const QUuid& id)
{
    const qsizetype position = indexOf(id);
    if (position < 0 || !hasTwinnableText(m_history[std::size_t(position)]))
        return;
    const Entry& entry = m_history[std::size_t(position)];
    std::optional<QDateTime> pin = entry.pinnedAt;
    std::vector<qsizetype> twins;
    for (const QUuid& other : m_index.allWithText(text::canonical(entry.value()))) {
        const qsizetype at = other == id ? -1 : indexOf(other);
        if (at >= 0 && !m_history[std::size_t(at)].isImage()) {
            twins.push_back(at);
            pin = earlierPin(pin, m_history[std::size_t(at)].pinnedAt);
        }
    }
    if (twins.empty())
        return;
    std::sort(twins.begin(), twins.end());
    removeAll(twins);
    changeAt(indexOf(id), [&](Entry& survivor) { survivor.pinnedAt = pin; });
}

} // namespace qb
