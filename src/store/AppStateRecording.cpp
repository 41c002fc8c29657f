/*
 * Turns copies into history entries and changes entries already there. A copy whose text or image
 * file the history holds refreshes that entry and moves it to the top; anything else becomes a new
 * entry on top, after which the history is pruned. The index answers with ids, which indexOf turns
 * into positions for the change. Editing an entry can make its text equal to another's, so update
 * merges such twins before it emits historyChanged.
 */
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
    // With one side unpinned the other side's date wins, so merging a pinned and an unpinned entry
    // leaves a pinned one; with neither pinned the result is empty.
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

/// Whether the entry's newest version shows text that other entries may repeat.
bool hasTwinnableText(const Entry& entry)
{
    // Empty text is left out, or entries without any text would count as repeats of each other.
    return !entry.isImage() && !entry.value().isEmpty();
}

} // namespace

// --- recording ------------------------------------------------------------------------------

Entry AppState::record(const QString& text, const std::optional<QString>& source,
                       const std::optional<Formatting>& formatting, const std::optional<FileList>& files,
                       const std::optional<ListValue>& list, const std::optional<SourceApp>& app)
{
    const QDateTime now = this->now();
    // Empty text never enters the history: the caller gets an entry that stands on its own, and no
    // signal is sent.
    if (text.isEmpty())
        return Entry{.versions = {EntryVersion{.date = now, .source = source, .list = list}}};

    // Looked up in canonical form, so texts that differ only in how their characters are composed
    // meet in one entry.
    if (const auto match = m_history.index().firstWithText(text::canonical(text))) {
        const qsizetype position = m_history.indexOf(*match);
        m_history.changeAt(position, [&](Entry& entry) {
            EntryVersion& newest = entry.current();
            // The text matches already, so the list decides. On a version holding the list a, b, a
            // copy with a, b or with no list refreshes that version; a copy with a, c adds a new
            // version to the same entry.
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
        m_history.moveToTop(position);
        // A copy, not a reference: listeners to the signal may change the history before this
        // returns.
        Entry recorded = m_history.entries().front();
        Q_EMIT historyChanged();
        return recorded;
    }

    m_history.putOnTop(Entry{.versions = {EntryVersion{.value = text,
                                             .date = now,
                                             .source = source,
                                             .formatting = formatting,
                                             .files = files,
                                             .list = list,
                                             .app = app}}});
    Entry recorded = m_history.entries().front();
    Q_EMIT historyChanged();
    // Needed only on this path, since a repeated copy adds no entry. The result was copied before,
    // so it is returned whatever pruning removes.
    prune(now);
    return recorded;
}

Entry AppState::record(const StoredImage& image, const std::optional<SourceApp>& app)
{
    const QDateTime now = this->now();
    // Images are matched by their stored file, not by text recognized in them.
    if (const auto match = m_history.index().firstWithImage(image.file)) {
        const qsizetype position = m_history.indexOf(*match);
        m_history.changeAt(position, [&](Entry& entry) { entry.touch(now, app); });
        m_history.moveToTop(position);
        Entry recorded = m_history.entries().front();
        Q_EMIT historyChanged();
        return recorded;
    }
    m_history.putOnTop(Entry{.versions = {EntryVersion{.date = now, .image = image, .app = app}}});
    Entry recorded = m_history.entries().front();
    Q_EMIT historyChanged();
    prune(now);
    return recorded;
}

// Changes the entry where it stands, without moving it to the top. If the id is gone from the
// history, the text is recorded as a new copy would be, without files or app.
void AppState::update(const QUuid& id, const QString& text, const std::optional<QString>& source,
                      const std::optional<Formatting>& formatting, const std::optional<ListValue>& list)
{
    const qsizetype position = m_history.indexOf(id);
    if (position < 0) {
        record(text, source, formatting, std::nullopt, list, std::nullopt);
        return;
    }
    const QDateTime now = this->now();
    m_history.changeAt(position, [&](Entry& entry) {
        EntryVersion& newest = entry.current();
        // Text and list must both be unchanged for the version to be merely refreshed; otherwise
        // the former value stays behind as an older version.
        if (text::canonicallyEqual(newest.value, text) && sameList(newest, list)) {
            newest.date = now;
            if (formatting)
                newest.formatting = formatting;
        } else {
            entry.addVersion(
                EntryVersion{.value = text, .date = now, .source = source, .formatting = formatting, .list = list});
        }
    });
    // Runs after the change, because twins are sought by the entry's new text, and before the
    // signal, so that listeners see the list already merged.
    absorbTwins(id);
    Q_EMIT historyChanged();
}

// Sets the formatting exactly as given: unlike in update, an empty one clears what was there. The
// date and the position stay.
void AppState::reshape(const QUuid& id, const std::optional<Formatting>& formatting)
{
    const qsizetype position = m_history.indexOf(id);
    if (position < 0)
        return;
    m_history.changeAt(position, [&](Entry& entry) { entry.current().formatting = formatting; });
    Q_EMIT historyChanged();
}

void AppState::attachRecognizedText(const QString& text, const QUuid& id)
{
    const qsizetype position = m_history.indexOf(id);
    // The entry may have been removed, or its newest version may no longer be an image; the check
    // must come before the image is dereferenced below.
    if (position < 0 || !m_history.at(position).isImage())
        return;
    m_history.changeAt(position, [&](Entry& entry) { entry.current().image->text = text; });
    Q_EMIT historyChanged();
}

// An entry still in the history is moved as the history has it, and the contents passed in are
// ignored. One that is gone is put back as given, with its id and dates, and as the history grows
// by this it is pruned.
void AppState::promote(const Entry& entry)
{
    if (const qsizetype position = m_history.indexOf(entry.id); position >= 0) {
        m_history.moveToTop(position);
        Q_EMIT historyChanged();
        return;
    }
    m_history.putOnTop(entry);
    Q_EMIT historyChanged();
    prune(now());
}

std::optional<QString> AppState::newestText() const
{
    // An image on top gives no text, even if there is text further down.
    if (m_history.entries().empty() || m_history.entries().front().isImage())
        return std::nullopt;
    return m_history.entries().front().value();
}

// --- twins ------------------------------------------------------------------------------------

void AppState::absorbingTwins(const QUuid& id, History& entries)
{
    // Works on a plain list without an index, so it compares the text with every other entry. The
    // entry named by the id survives, whichever twin is newer.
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
    // Erased from the back so that the remaining positions stay right: with twins at 2 and 5,
    // erasing 2 first would move the other to 4.
    for (auto twin = twins.rbegin(); twin != twins.rend(); ++twin)
        entries.erase(entries.begin() + *twin);
    // Erasing has invalidated the iterator found above, so the survivor is looked up again.
    std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; })->pinnedAt = pin;
}

// The same merging on the indexed history, where only entries with the same canonical text are
// visited. It emits nothing itself; the caller does.
void AppState::absorbTwins(const QUuid& id)
{
    const qsizetype position = m_history.indexOf(id);
    if (position < 0 || !hasTwinnableText(m_history.at(position)))
        return;
    const Entry& entry = m_history.at(position);
    std::optional<QDateTime> pin = entry.pinnedAt;
    std::vector<qsizetype> twins;
    for (const QUuid& other : m_history.index().allWithText(text::canonical(entry.value()))) {
        const qsizetype at = other == id ? -1 : m_history.indexOf(other);
        if (at >= 0 && !m_history.at(at).isImage()) {
            twins.push_back(at);
            pin = earlierPin(pin, m_history.at(at).pinnedAt);
        }
    }
    if (twins.empty())
        return;
    // The index gives ids in its own order, so the positions are put in ascending order before
    // removal.
    std::sort(twins.begin(), twins.end());
    m_history.removeAll(twins);
    // The position is looked up anew because the removal shifts it: a survivor at 4 with twins at
    // 1 and 3 ends up at 2. It takes the earliest pin date of the group.
    m_history.changeAt(m_history.indexOf(id), [&](Entry& survivor) { survivor.pinnedAt = pin; });
}

} // namespace qb
