/*
 * Changes the history held by `AppState` in response to copies, edits and promotions, and signals
 * each change with `historyChanged`. A copy first looks for an entry already showing the same
 * content: a match is changed in place and then raised, otherwise a new entry goes on top and
 * retention prunes. An edit leaves its entry where it stands and then merges in the others that
 * now show the same text. Positions hold only until entries move or go, so each method changes an
 * entry before moving it, and looks it up again after a removal.
 */
#include "store/HistoryRecording.h"

#include "store/AppState.h"
#include "store/ShellHistory.h"
#include "util/Text.h"

#include <algorithm>

namespace qb {

namespace {

/// A list given with a copy is the same as the version's when none was given, or when the
/// version holds one with equal elements.
bool sameList(const EntryVersion& version, const std::optional<ListValue>& list)
{
    // Not symmetric: a copy without a list matches a version that has one, while a copy with a
    // list differs from a version that has none and so adds a version.
    return !list || (version.list && text::canonicallyEqual(version.list->elements, list->elements));
}

/// The version a copy of the text makes.
EntryVersion copied(const QString& text, const QDateTime& date, const RecordOptions& options)
{
    return EntryVersion{.value = text,
                        .date = date,
                        .source = options.source,
                        .formatting = options.formatting,
                        .files = options.files,
                        .list = options.list,
                        .app = options.app};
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

IndexedHistory& HistoryRecording::history()
{
    return m_state.m_history;
}

const IndexedHistory& HistoryRecording::history() const
{
    return m_state.m_history;
}

Entry HistoryRecording::record(const QString& text, const RecordOptions& options)
{
    return record(TextKey(text), options);
}

Entry HistoryRecording::record(const TextKey& key, const RecordOptions& options)
{
    const QString& text = key.value();
    const QDateTime now = m_state.now();
    // Returns before anything is stored, signalled or pruned, so the id of this entry finds
    // nothing in the history.
    if (text.isEmpty())
        return Entry{.versions = {EntryVersion{.date = now, .source = options.source, .list = options.list}}};

    if (const auto match = history().index().firstWithText(key)) {
        const qsizetype position = history().indexOf(*match);
        // Must come before the move to the top, since `position` names the entry's old place. The
        // key goes along because the entry's text still matches it in either branch.
        history().changeAt(
            position,
            [&](Entry& entry) {
                EntryVersion& newest = entry.current();
                if (sameList(newest, options.list)) {
                    newest.confirm(now, options.formatting, options.files, options.app);
                } else {
                    entry.addVersion(copied(text, now, options));
                }
            },
            &key);
        history().moveToTop(position);
        Entry recorded = history().entries().front();
        Q_EMIT m_state.historyChanged();
        return recorded;
    }

    history().putOnTop(Entry{.versions = {copied(text, now, options)}}, &key);
    // Copied out before the signal and the prune, because the prune can remove entries and a slot
    // may change the history too.
    Entry recorded = history().entries().front();
    Q_EMIT m_state.historyChanged();
    m_state.retention().prune(now);
    return recorded;
}

Entry HistoryRecording::record(const StoredImage& image, const std::optional<SourceApp>& app)
{
    const QDateTime now = m_state.now();
    // Images match by their file alone; the matched entry keeps its stored image and takes only
    // the new date and app.
    if (const auto match = history().index().firstWithImage(image.file)) {
        const qsizetype position = history().indexOf(*match);
        history().changeAt(position, [&](Entry& entry) { entry.touch(now, app); });
        history().moveToTop(position);
        Entry recorded = history().entries().front();
        Q_EMIT m_state.historyChanged();
        return recorded;
    }
    history().putOnTop(Entry{.versions = {EntryVersion{.date = now, .image = image, .app = app}}});
    Entry recorded = history().entries().front();
    Q_EMIT m_state.historyChanged();
    m_state.retention().prune(now);
    return recorded;
}

void HistoryRecording::update(const QUuid& id, const QString& text, const std::optional<QString>& source,
                              const std::optional<Formatting>& formatting, const std::optional<ListValue>& list)
{
    const qsizetype position = history().indexOf(id);
    // An edit of an entry that has gone meanwhile becomes an ordinary copy, so the text is not
    // lost; `record` does its own signalling.
    if (position < 0) {
        record(text, {.source = source, .formatting = formatting, .list = list});
        return;
    }
    const QDateTime now = m_state.now();
    history().changeAt(position, [&](Entry& entry) {
        EntryVersion& newest = entry.current();
        // Saving the same text and list again adds no version: the date is renewed, and formatting
        // is replaced only when some was given. The source passed in is not used here.
        if (text::canonicallyEqual(newest.value, text) && sameList(newest, list)) {
            newest.date = now;
            if (formatting)
                newest.formatting = formatting;
        } else {
            entry.addVersion(
                EntryVersion{.value = text, .date = now, .source = source, .formatting = formatting, .list = list});
        }
    });
    // Merged before the signal, so listeners do not see two entries with the same text.
    absorbTwins(id);
    Q_EMIT m_state.historyChanged();
}

void HistoryRecording::reshape(const QUuid& id, const std::optional<Formatting>& formatting)
{
    const qsizetype position = history().indexOf(id);
    if (position < 0)
        return;
    // Changes the newest version itself, so no version is added and its date stays.
    history().changeAt(position, [&](Entry& entry) { entry.current().formatting = formatting; });
    Q_EMIT m_state.historyChanged();
}

void HistoryRecording::attachRecognizedText(const QString& text, const QUuid& id)
{
    const qsizetype position = history().indexOf(id);
    if (position < 0 || !history().at(position).isImage())
        return;
    // The image check above is what makes it valid to reach into the newest version's image here.
    history().changeAt(position, [&](Entry& entry) { entry.current().image->text = text; });
    Q_EMIT m_state.historyChanged();
}

void HistoryRecording::promote(const Entry& entry)
{
    // The stored entry wins: when the id is found, the contents of the entry passed in are
    // ignored.
    if (const qsizetype position = history().indexOf(entry.id); position >= 0) {
        history().moveToTop(position);
        Q_EMIT m_state.historyChanged();
        return;
    }
    history().putOnTop(entry);
    Q_EMIT m_state.historyChanged();
    m_state.retention().prune(m_state.now());
}

std::optional<Entry> HistoryRecording::entry(const QUuid& id) const
{
    const qsizetype position = history().indexOf(id);
    if (position < 0)
        return std::nullopt;
    return history().at(position);
}

std::optional<QString> HistoryRecording::newestText() const
{
    if (history().entries().empty() || history().entries().front().isImage())
        return std::nullopt;
    return history().entries().front().value();
}

void HistoryRecording::absorbingTwins(const QUuid& id, History& entries)
{
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; });
    if (found == entries.end() || !hasTwinnableText(*found))
        return;
    // The text and pin are copied because the erasing below invalidates `found`.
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
    // Erases from the back so the remaining positions stay right: with twins at 1 and 4, erasing 4
    // first leaves 1 where it was.
    for (auto twin = twins.rbegin(); twin != twins.rend(); ++twin)
        entries.erase(entries.begin() + *twin);
    // Looked up again by id, as the entry moves up by one for each twin erased above it. An
    // unpinned entry that absorbed a pinned twin ends up pinned, with the twin's date.
    std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; })->pinnedAt = pin;
}

void HistoryRecording::absorbTwins(const QUuid& id)
{
    const qsizetype position = history().indexOf(id);
    if (position < 0 || !hasTwinnableText(history().at(position)))
        return;
    const Entry& entry = history().at(position);
    std::optional<QDateTime> pin = entry.pinnedAt;
    std::vector<qsizetype> twins;
    const TextKey* key = history().index().keyOf(id);
    if (!key)
        return;
    for (const QUuid& other : history().index().allWithText(*key)) {
        // The index lists the entry itself among those with its text; -1 makes the check below
        // skip it, or it would be removed with its twins.
        const qsizetype at = other == id ? -1 : history().indexOf(other);
        if (at >= 0 && !history().at(at).isImage()) {
            twins.push_back(at);
            pin = earlierPin(pin, history().at(at).pinnedAt);
        }
    }
    if (twins.empty())
        return;
    // The positions come in the index's order, so they are sorted to hand `removeAll` an ascending
    // list.
    std::sort(twins.begin(), twins.end());
    history().removeAll(twins);
    // The position is asked for anew: an entry at 5 with twins at 2 and 7 stands at 4 once they
    // are gone.
    history().changeAt(history().indexOf(id), [&](Entry& survivor) { survivor.pinnedAt = pin; });
}

void HistoryRecording::recordShellCommand(const QString& command)
{
    // With no list in the answer, the shell history stays as it is and `commandRun` is not
    // emitted.
    if (std::optional<QStringList> commands = ShellHistory::recording(m_state.shellHistory(), command)) {
        m_state.setShellHistory(std::move(*commands));
        Q_EMIT m_state.commandRun();
    }
}

} // namespace qb
