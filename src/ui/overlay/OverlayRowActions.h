#pragma once

#include "engine/PipelineExpression.h"
#include "models/Action.h"
#include "models/Entry.h"
#include "models/OverlayRow.h"
#include "platform/Notices.h"
#include "platform/Workspace.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qb {

class AppState;
class ClipboardMonitor;
class ListDealer;
class OverlayModel;
class Pasteboard;
class Paster;
class ResultWriter;

/// What the overlay does with one of its rows: use it (paste it back where the user came from),
/// pin, delete and edit it, open its versions and use one, preview it, gather it into a list
/// written in the search bar, and turn it into a pipeline that stores it. Each operation takes
/// the row by its index in the model's rows; an index without a row does nothing. Owned by the
/// overlay's controller, which forwards its operations here. Main thread only.
class OverlayRowActions {
public:
    using Application = std::optional<Workspace::Application>;

    /// Where the entries and actions go to be put back on the clipboard: the copy road.
    struct Copying {
        /// Writes the entry back, raises it in the history and pastes it into the application.
        std::function<void(const Entry& entry, bool plain, const Application& into)> use;
        /// Runs the action on the text and writes, records, announces and pastes its result.
        std::function<void(const Action& action, const QString& text, const Application& into)> run;
    };

    struct Services {
        AppState& state;
        OverlayModel& model;
        ClipboardMonitor& monitor;
        /// Announces a list being dealt out.
        ResultWriter& writer;
        /// Deals a list variable out, one element per paste.
        ListDealer& lists;
        /// Read for the text an action runs on when the history has none.
        const Pasteboard& pasteboard;
        Copying copying;
        /// Sends the paste keystroke; without one nothing is pasted, the value waits on the clipboard.
        Paster* paster = nullptr;
        std::shared_ptr<Notices> notices = nullptr;
        /// The application the user came from, as the controller remembered it at showing.
        std::function<Application()> previousApp = [] { return Application(); };
        /// Hides the overlay, giving focus back to that application when asked.
        std::function<void(bool returningFocus)> hide = [](bool) {};
        /// Puts the search field's caret at the position (UTF-16 code units) once the field has
        /// taken the new query.
        std::function<void(int position)> placeCaret = [](int) {};
    };

    /// How long every notice of the row actions stays.
    static constexpr double noticeSeconds = 2.5;
    /// How many characters of a title a notice names.
    static constexpr int nameLength = 24;

    explicit OverlayRowActions(Services services);

    void activate(const OverlayRow& row);
    void togglePin(int index);
    void togglePin(const OverlayRow& row);
    void remove(int index);
    void beginEditing(int index);
    /// Saves the editor's text; only on the editing page.
    void commitEdit();
    void showHistory(int index);
    /// Uses the version at the index; only on the history page.
    void useVersion(int index);
    bool preview(int index);
    bool gather(int index);
    void redirect(int index);

    /// The row as a notice names it: “its title”, cut to 24 characters, or "an entry".
    [[nodiscard]] static QString name(const OverlayRow& row);
    /// The reference that reads the row's value in a pipeline: a history position or a variable.
    [[nodiscard]] std::optional<pipeline::Reference> reference(const OverlayRow& row) const;
    /// As `reference`, with a list variable read as a list.
    [[nodiscard]] std::optional<pipeline::Reference> rowReference(const OverlayRow& row) const;
    /// What gathering the row writes into a list; tells the user when an image cannot go in.
    [[nodiscard]] std::optional<QString> element(const OverlayRow& row) const;

private:
    void notify(const QString& text, Notices::Tone tone) const;
    /// Whether the monitor would record what the clipboard holds now as a copy.
    [[nodiscard]] bool clipboardWouldBeKept() const;
    void pasteSequence(const Application& into) const;
    /// Hides the overlay returning focus and answers the application to paste into.
    Application leave() const;
    /// Puts a version on the clipboard: its shapes, else its files while any exists, else its text.
    void write(const EntryVersion& version) const;

    Services m_services;
};

} // namespace qb
