#pragma once

#include "models/Shortcut.h"

#include <QObject>
#include <QString>

#include <optional>
#include <unordered_map>

namespace qb {

/// The global chords the desktop refused when they were last registered, with its status. Such a
/// chord is set but never reaches the program, and the place where it is set says so. Renewed
/// at every registration, kept while the chords are suspended; the program that held a chord
/// may let it go, so the refused ones are asked for again now and then and whenever a place
/// that tells of them is shown. Main thread only.
class RefusedChords : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The desktop's status for the chord; nothing when it was taken or not tried.
    [[nodiscard]] std::optional<int> status(const Shortcut& chord) const;
    /// What is said beside a chord that does not reach the program; nothing when it does.
    [[nodiscard]] std::optional<QString> message(const Shortcut& chord) const;
    /// Every refused chord with its status.
    [[nodiscard]] const std::unordered_map<Shortcut, int>& all() const { return m_refused; }
    /// The chords refused by the registration just made.
    void set(std::unordered_map<Shortcut, int> refused);
    /// Asks for the refused chords again: a place that tells of them is being shown.
    void askAgain();

Q_SIGNALS:
    void changed();
    /// `askAgain` was called; the registry that keeps these chords answers it.
    void askedAgain();

private:
    std::unordered_map<Shortcut, int> m_refused;
};

} // namespace qb
