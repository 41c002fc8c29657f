/*
 * Holds the desktop's refusals by chord, words them for the user, and signals when they change or
 * should be asked for again.
 */
#include "hotkey/RefusedChords.h"

#include "platform/HotKeys.h"

namespace qb {

std::optional<int> RefusedChords::status(const Shortcut& chord) const
{
    const auto found = m_refused.find(chord);
    return found == m_refused.end() ? std::nullopt : std::optional<int>(found->second);
}

std::optional<QString> RefusedChords::message(const Shortcut& chord) const
{
    const std::optional<int> refused = status(chord);
    if (!refused)
        return std::nullopt;
    if (*refused == HotKeys::statusTaken)
        return QStringLiteral("Another program holds %1, so it never reaches Quillbarrow — record another.")
            .arg(chord.displayString());
    return QStringLiteral("The desktop would not give %1 to Quillbarrow (status %2), so it does nothing — record another.")
        .arg(chord.displayString())
        .arg(*refused);
}

void RefusedChords::set(std::unordered_map<Shortcut, int> refused)
{
    // An unchanged set stays silent, so repeated registrations with the same outcome do not stir
    // the listeners.
    if (refused == m_refused)
        return;
    // Stored before the signal, so a slot that calls status sees the new refusals.
    m_refused = std::move(refused);
    Q_EMIT changed();
}

void RefusedChords::askAgain()
{
    if (!m_refused.empty())
        Q_EMIT askedAgain();
}

} // namespace qb
