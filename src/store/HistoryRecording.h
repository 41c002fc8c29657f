#pragma once

#include "models/Entry.h"
#include "models/StoredImage.h"
#include "store/IndexedHistory.h"
#include "store/TextKey.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace qb {

class AppState;

/// What a copy brings besides its text; each part left out is simply not known.
struct RecordOptions {
    std::optional<QString> source = std::nullopt;
    std::optional<Formatting> formatting = std::nullopt;
    std::optional<FileList> files = std::nullopt;
    std::optional<ListValue> list = std::nullopt;
    std::optional<SourceApp> app = std::nullopt;
};

/// Puts copies into the history and changes entries where they stand, keeping one entry per
/// text; also records the commands run from the overlay's search bar.
class HistoryRecording {
public:
    explicit HistoryRecording(AppState& state)
        : m_state(state)
    {
    }

    /// Refreshes and raises the entry whose newest value is the text, or puts a new one on
    /// top. A list that differs from the newest version's adds a version. An empty text is
    /// answered with an entry that is not in the history.
    Entry record(const QString& text, const RecordOptions& options = {});
    /// The same for the key's text, with the key made already: reads no text the key has
    /// judged against, so a key judged against `IndexedHistory`'s `unjudged` texts records
    /// without reading any.
    Entry record(const TextKey& key, const RecordOptions& options = {});
    /// Raises the entry already showing the same image file, or puts a new one on top.
    Entry record(const StoredImage& image, const std::optional<SourceApp>& app = std::nullopt);
    /// Gives the entry a new current value where it stands, or records the text when the
    /// entry is gone. Entries that then show the same text are merged into it.
    void update(const QUuid& id, const QString& text, const std::optional<QString>& source = std::nullopt,
                const std::optional<Formatting>& formatting = std::nullopt,
                const std::optional<ListValue>& list = std::nullopt);
    /// Replaces (or with nothing removes) the newest version's formatting.
    void reshape(const QUuid& id, const std::optional<Formatting>& formatting);
    /// Stores recognised words on the newest version's image.
    void attachRecognizedText(const QString& text, const QUuid& id);
    /// Moves the stored entry with the same identifier to the top, or puts this one there.
    void promote(const Entry& entry);

    /// The canonical texts of the history the key must be judged against before `record` can
    /// take it without reading a text (see `HistoryIndex::unjudged`).
    [[nodiscard]] std::vector<QString> unjudged(const TextKey& key) const { return history().index().unjudged(key); }

    /// The history entry with the identifier.
    [[nodiscard]] std::optional<Entry> entry(const QUuid& id) const;
    /// The entry `record` would refresh for the key's text, if any: none when it would make one.
    [[nodiscard]] std::optional<QUuid> entryWithText(const TextKey& key) const { return history().index().firstWithText(key); }
    /// The top entry's newest value, unless the history is empty or the top is an image.
    [[nodiscard]] std::optional<QString> newestText() const;

    /// Removes the other entries showing the same text as the given one (images and empty
    /// texts aside); it keeps its versions and takes the earliest of their pins.
    static void absorbingTwins(const QUuid& id, History& entries);

    /// Puts a command run from the overlay at the front of the shell history, and tells
    /// `AppState::commandRun` each time, however often the command was run before.
    void recordShellCommand(const QString& command);

private:
    /// `absorbingTwins` through the index.
    void absorbTwins(const QUuid& id);
    [[nodiscard]] IndexedHistory& history();
    [[nodiscard]] const IndexedHistory& history() const;

    AppState& m_state;
};

} // namespace qb
