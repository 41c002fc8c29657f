#pragma once

#include "api/APIFault.h"
#include "api/resources/APIResources.h"
#include "api/resources/ClipboardPayload.h"
#include "api/resources/StatusPayload.h"
#include "clipboard/ClipboardMonitor.h"
#include "platform/ListDealer.h"
#include "platform/Notices.h"
#include "store/AppState.h"
#include "store/HistorySearchForms.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qb {

/// The resources under "/v1" over the application state: history and pins, variables, the
/// clipboard, recording and status, actions, triggers and abbreviations. Main thread only;
/// changes go into the state's published collections, whose debounced save writes them.
class APIStateResources : public APIResources {
public:
    /// What the handlers work on.
    struct Services {
        AppState& state;
        /// Null where the clipboard cannot be reached: writing to it is then refused. Writes
        /// go through it so that its poll never takes them for copies.
        ClipboardMonitor* clipboard;
        /// Deals lists out to the clipboard one element per paste; null where there is no
        /// paste queue: no list is then ever being dealt out, and starting one is refused.
        ListDealer* pasteQueue;
        /// May be null.
        std::shared_ptr<Notices> notices;
        /// The application's version, as the status reports it.
        QString version;
        /// The port the server listens on, for the documentation address.
        quint16 port = 0;
        /// Flips the recording switch and says so (the copy coordinator's); when null the
        /// switch is flipped without a word.
        std::function<void()> toggleRecording = nullptr;
    };

    explicit APIStateResources(Services services);

    // status, clipboard, recording
    HTTPResponse status(const HTTPRequest& request) override;
    HTTPResponse clipboard(const HTTPRequest& request) override;
    HTTPResponse putClipboard(const HTTPRequest& request) override;
    HTTPResponse recording(const HTTPRequest& request) override;
    HTTPResponse putRecording(const HTTPRequest& request) override;

    // history and pins
    HTTPResponse history(const HTTPRequest& request) override;
    HTTPResponse deleteHistory(const HTTPRequest& request) override;
    HTTPResponse pins(const HTTPRequest& request) override;
    HTTPResponse addPin(const HTTPRequest& request) override;
    HTTPResponse historyEntry(const QString& id, const HTTPRequest& request) override;
    HTTPResponse patchHistoryEntry(const QString& id, const HTTPRequest& request) override;
    HTTPResponse deleteHistoryEntry(const QString& id, const HTTPRequest& request) override;
    HTTPResponse removePin(const QString& id, const HTTPRequest& request) override;
    HTTPResponse historyVersions(const QString& id, const HTTPRequest& request) override;

    // variables
    HTTPResponse variables(const HTTPRequest& request) override;
    HTTPResponse variable(const QString& name, const HTTPRequest& request) override;
    HTTPResponse putVariable(const QString& name, const HTTPRequest& request) override;
    HTTPResponse deleteVariable(const QString& name, const HTTPRequest& request) override;
    HTTPResponse variableHistory(const QString& name, const HTTPRequest& request) override;
    HTTPResponse deleteVariableHistory(const QString& name, const HTTPRequest& request) override;
    HTTPResponse startSequence(const QString& name, const HTTPRequest& request) override;

    // actions, triggers, abbreviations
    HTTPResponse actions(const HTTPRequest& request) override;
    HTTPResponse addAction(const HTTPRequest& request) override;
    HTTPResponse action(const QString& keyword, const HTTPRequest& request) override;
    HTTPResponse deleteAction(const QString& keyword, const HTTPRequest& request) override;
    HTTPResponse triggers(const HTTPRequest& request) override;
    HTTPResponse addTrigger(const HTTPRequest& request) override;
    HTTPResponse trigger(const QString& id, const HTTPRequest& request) override;
    HTTPResponse deleteTrigger(const QString& id, const HTTPRequest& request) override;
    HTTPResponse abbreviations(const HTTPRequest& request) override;
    HTTPResponse addAbbreviation(const HTTPRequest& request) override;
    HTTPResponse abbreviation(const QString& id, const HTTPRequest& request) override;
    HTTPResponse deleteAbbreviation(const QString& id, const HTTPRequest& request) override;

    // --- shared with the MCP endpoint: nothing here reads more than its arguments and the state

    /// The entries that pass every filter of the request's query, in the order given.
    /// Points into the history, which must stand still while they are used.
    [[nodiscard]] std::vector<const Entry*> filtered(const History& entries, const HTTPRequest& request) const;
    /// The application's history through `filtered`, as GET /v1/history lists it.
    [[nodiscard]] std::vector<const Entry*> filteredHistory(const HTTPRequest& request) const
    {
        return filtered(m_state.history(), request);
    }
    /// The history entry whose id is the text; 400 for a text that is no id, 404 for none.
    [[nodiscard]] Entry entry(const QString& id) const;
    /// The query key read as a moment; nothing when it is absent or empty; 400 otherwise.
    [[nodiscard]] static std::optional<QDateTime> date(const QString& key, const HTTPRequest& request);
    /// Pins or unpins the history entry; 404 when it is gone, 409 when every pin is taken.
    void setPinned(bool pinned, const QUuid& id);

    /// The variables the API may show: named, and not secret.
    [[nodiscard]] std::vector<Entry> visibleVariables() const;
    /// The visible variable of that name, one leading "$" or "@" dropped; 404 otherwise.
    [[nodiscard]] Entry namedVariable(const QString& name) const;
    /// The name a write will use; 422 for an empty or all-number name, 403 for a secret.
    [[nodiscard]] static QString writableName(const QString& name);

    /// Puts the text on the clipboard, ending any list being dealt out, and records it when
    /// asked and not empty; answers the entry that holds it then.
    std::optional<Entry> placeOnClipboard(const QString& text, bool record);
    [[nodiscard]] StatusPayload statusPayload() const;

    /// The first action with exactly that keyword; 404 for none.
    [[nodiscard]] Action named(const QString& keyword) const;
    /// The trigger with the id; 400 for a text that is no id, 404 for none.
    [[nodiscard]] Trigger namedTrigger(const QString& id) const;
    /// The abbreviation with the id; 400 for a text that is no id, 404 for none.
    [[nodiscard]] Abbreviation namedAbbreviation(const QString& id) const;

    /// The query value of `key`, or nothing when it is absent or empty.
    [[nodiscard]] static std::optional<QString> queryText(const HTTPRequest& request, const QString& key);

private:
    /// The clipboard, or the 503 answer when it cannot be reached.
    [[nodiscard]] ClipboardMonitor& clipboard() const;
    void notify(const QString& text, Notices::Tone tone, double duration) const;

    Services m_services;
    AppState& m_state;
    /// Kept between searches of the history, so a search folds only what changed since the last.
    mutable HistorySearchForms m_searchForms;
};

} // namespace qb
