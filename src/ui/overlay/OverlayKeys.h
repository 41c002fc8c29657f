#pragma once

#include "models/OverlayCommand.h"
#include "models/OverlayRow.h"
#include "models/Shortcut.h"
#include "models/ShortcutBinding.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

namespace qb {

class AppState;
class OverlayModel;

/// The operations the overlay's keys lead to beyond the model: the row actions, the pipeline's
/// completions and runs, and what the controller itself does. Rows are taken by their index in
/// the model's rows; an index without a row does nothing. Main thread only.
class OverlayKeyTarget {
public:
    virtual ~OverlayKeyTarget() = default;

    // The row actions.
    virtual void activate(const OverlayRow& row) = 0;
    virtual void togglePin(int index) = 0;
    virtual void remove(int index) = 0;
    virtual void beginEditing(int index) = 0;
    virtual void commitEdit() = 0;
    virtual void showHistory(int index) = 0;
    virtual void useVersion(int index) = 0;
    virtual bool preview(int index) = 0;
    virtual bool gather(int index) = 0;
    virtual void redirect(int index) = 0;

    // The pipeline's side of the rows and the run.
    /// A click or Ctrl+digit on a row: activates it, or completes the pipeline with it.
    virtual void use(int index) = 0;
    virtual bool completeDestination(int index) = 0;
    virtual bool completeReference(int index) = 0;
    virtual bool startShellEntry(int index) = 0;
    virtual void insertReference(int index) = 0;
    virtual bool chooseFilter(int index) = 0;
    /// A destination is being typed at the end of the query and has no name yet.
    [[nodiscard]] virtual bool isNamingEmptyDestination() const = 0;
    /// Runs the query as it stands.
    virtual void runPipeline() = 0;

    // The controller.
    virtual void hide(bool returningFocus) = 0;
    /// Puts the history entry back as plain text and pastes it where the user came from.
    virtual void usePlain(const Entry& entry) = 0;
    virtual void toggleRecording() = 0;
    /// Hides the overlay without returning focus and opens the preferences window.
    virtual void openPreferences() = 0;
    virtual void runBinding(const ShortcutBinding& binding) = 0;
};

/// The overlay's keyboard: every key pressed while the overlay has the keyboard comes here as
/// its stored chord, and is either consumed or left to the focused field. The user's command
/// chords come first, then the overlay bindings (on the browse page), then the fixed keys of
/// the page. Keeps no state; main thread only.
class OverlayKeys {
public:
    OverlayKeys(AppState& state, OverlayModel& model, OverlayKeyTarget& target);

    /// The digit of each key of the number row and the keypad by its stored key code, so a
    /// digit is found by the key's place whatever the layout and modifiers.
    [[nodiscard]] static const QHash<std::uint32_t, int>& digitsByKeyCode();
    /// The digit of a key: by its place, else the one digit character it typed.
    [[nodiscard]] static std::optional<int> digit(const Shortcut& chord, const QString& text);

    /// Whether the key is consumed. `text` is what the key typed, modifiers ignored.
    bool handle(const Shortcut& chord, const QString& text = {});
    /// Carries out an overlay command; false when it does not apply here, so the key goes on.
    bool perform(OverlayCommand command);

private:
    bool handleEditing(const Shortcut& chord);
    bool handlePreviewing(const Shortcut& chord);
    bool handleList(const Shortcut& chord, const QString& text);
    bool returnInBrowse();
    bool tabInBrowse();
    bool digitChord(const Shortcut& chord, int digit);
    [[nodiscard]] bool isPlainBrowse() const;

    AppState& m_state;
    OverlayModel& m_model;
    OverlayKeyTarget& m_target;
};

} // namespace qb
