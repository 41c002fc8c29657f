#pragma once

#include "models/Action.h"
#include "models/OverlayCommand.h"
#include "models/Settings.h"
#include "models/ShortcutBinding.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qb {

class AppState;
class RefusedChords;

/// What the Shortcuts pane shows and does: the overlay commands' chords, the user's own
/// bindings and the fixed keys. Every edit is a change of the state's settings. Main thread only.
class ShortcutsPaneModel : public QObject {
    Q_OBJECT
public:
    /// The note under a binding row.
    struct Note {
        QString text;
        /// Orange when the binding is complete or its chord does not suit its scope.
        bool warns = false;
        bool operator==(const Note&) const = default;
    };

    /// One entry of the action menu: an action, or a folder holding actions somewhere below it.
    struct ActionChoice {
        QString title;
        /// The action's keyword; empty for a folder.
        QString keyword;
        std::vector<ActionChoice> children;
        [[nodiscard]] bool isFolder() const { return keyword.isEmpty(); }
        bool operator==(const ActionChoice&) const = default;
    };

    struct FixedKey {
        QString keys;
        QString what;
    };

    /// `refusedChords`, the global chords the desktop refused, may be null.
    ShortcutsPaneModel(AppState& state, std::function<void()> showGeneral, RefusedChords* refusedChords = nullptr,
                       QObject* parent = nullptr);

    [[nodiscard]] const Settings& settings() const;

    // --- overlay commands ---
    [[nodiscard]] static QString whereNote(OverlayCommand command);
    [[nodiscard]] Shortcut chord(OverlayCommand command) const;
    [[nodiscard]] std::optional<QString> rejection(const Shortcut& chord, OverlayCommand command) const;
    /// Stores the chord as the command's own, also when it is the default; answers a refusal.
    std::optional<QString> record(OverlayCommand command, const Shortcut& chord);
    /// Whether the user's chord differs from the default.
    [[nodiscard]] bool canRevert(OverlayCommand command) const;
    [[nodiscard]] static QString revertHelp(OverlayCommand command);
    void revert(OverlayCommand command);

    // --- the user's bindings ---
    [[nodiscard]] const std::vector<ShortcutBinding>& bindings() const;
    [[nodiscard]] std::optional<ShortcutBinding> binding(const QUuid& id) const;
    /// Appends a binding with no chord, working everywhere, of the kind; answers its id.
    QUuid add(ShortcutBinding::Kind kind);
    void remove(const QUuid& id);
    [[nodiscard]] std::optional<QString> rejection(const Shortcut& chord, const QUuid& id) const;
    std::optional<QString> record(const QUuid& id, const Shortcut& chord);
    void setScope(const QUuid& id, ShortcutBinding::Scope scope);
    void setKind(const QUuid& id, ShortcutBinding::Kind kind);
    void setKeyword(const QUuid& id, const QString& keyword);
    void setCommand(const QUuid& id, const QString& command);
    [[nodiscard]] std::optional<Note> note(const ShortcutBinding& binding) const;
    /// The action menu's label for the binding.
    [[nodiscard]] QString actionLabel(const ShortcutBinding& binding) const;
    /// The folder tree of the actions, folders without actions left out.
    [[nodiscard]] std::vector<ActionChoice> actionChoices() const;
    [[nodiscard]] static QString choiceTitle(const Action& action);

    // --- the rest ---
    [[nodiscard]] static const std::vector<FixedKey>& fixedKeys();
    [[nodiscard]] QString overlayChord() const;
    /// "Change in General…".
    void showGeneral();
    /// Each time the pane is shown: the chords the desktop refused are asked for again, since
    /// the program that held one may have let it go.
    void appeared();

Q_SIGNALS:
    /// The settings or the actions changed.
    void changed();

private:
    void editBinding(const QUuid& id, const std::function<void(ShortcutBinding&)>& change);
    void edit(const std::function<void(Settings&)>& change);

    AppState& m_state;
    std::function<void()> m_showGeneral;
    RefusedChords* m_refusedChords;
};

} // namespace qb
