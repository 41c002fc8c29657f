/*
 * Carries a shortcut binding to the callbacks it was given: a command goes straight to the
 * overlay, an action is looked up by keyword and run on the newest text. A callback that is not
 * set is skipped. An unknown action, or an image as the newest copy, ends in a warning instead.
 */
#include "hotkey/ShortcutRunner.h"

#include "store/AppState.h"

namespace qb {

// The state is kept by reference and must outlive the runner.
ShortcutRunner::ShortcutRunner(const AppState& state, Services services)
    : m_state(state), m_services(std::move(services))
{
}

void ShortcutRunner::run(const ShortcutBinding& binding) const
{
    if (binding.kind == ShortcutBinding::Kind::command) {
        if (m_services.showCommand)
            m_services.showCommand(binding.command);
        return;
    }
    const Action* action = Action::named(m_state.actions(), binding.keyword);
    const auto notify = [this](const QString& text, double duration) {
        if (m_services.notices)
            m_services.notices->show(text, Notices::Tone::warning, duration);
    };
    if (!action) {
        notify(QStringLiteral("No action is called %1 any more — the shortcut is in Preferences → Shortcuts.")
                   .arg(binding.keyword),
               4.0);
        return;
    }
    const History& history = m_state.history();
    // Checked before the sound and the dismissal, so a refused shortcut leaves a shown overlay
    // where it is.
    if (!history.empty() && history.front().isImage()) {
        const QString name = action->description.isEmpty() ? action->name : action->description;
        notify(QStringLiteral("The clipboard holds an image, and %1 reads text.").arg(name), 2.5);
        return;
    }
    if (m_services.playActionSound)
        m_services.playActionSound();
    const std::optional<Workspace::Application> target =
        m_services.dismissForHotKey ? m_services.dismissForHotKey() : std::nullopt;
    const QString text = input();
    if (m_services.runAction)
        m_services.runAction(*action, text, target);
}

QString ShortcutRunner::input() const
{
    // A newest text that is present but empty is still used; the clipboard is asked only when
    // there is none.
    if (std::optional<QString> newest = m_state.recording().newestText())
        return *newest;
    if (m_services.clipboardText)
        return m_services.clipboardText().value_or(QString());
    return {};
}

} // namespace qb
