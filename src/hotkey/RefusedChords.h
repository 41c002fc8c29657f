#pragma once

#include "models/Shortcut.h"

#include <QObject>
#include <QString>

#include <optional>
#include <unordered_map>

namespace qb {

/// The global chords the desktop refused when they were last registered, with its status. Such a
/// chord is set but never reaches the program, and the place where it is set says so. Renewed
/// at every registration, kept while the chords are suspended. Main thread only.
class RefusedChords : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The desktop's status for the chord; nothing when it was taken or not tried.
    [[nodiscard]] std::optional<int> status(const Shortcut& chord) const;
    /// What is said beside a chord that does not reach the program; nothing when it does.
    [[nodiscard]] std::optional<QString> message(const Shortcut& chord) const;
    /// The chords refused by the registration just made.
    void set(std::unordered_map<Shortcut, int> refused);

Q_SIGNALS:
    void changed();

private:
    std::unordered_map<Shortcut, int> m_refused;
};

} // namespace qb
