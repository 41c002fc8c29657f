#pragma once

#include "platform/KeyWatcher.h"

#include <QMetaObject>

#include <functional>

namespace qb {

/// Notices the user pasting into another application: Ctrl+V pressed (Shift or Alt may be held,
/// Super not) while none of this program's windows is active. The program's own synthetic
/// pastes count too. Main thread only.
class PasteWatcher {
public:
    /// `ownApplicationActive` answers whether one of this program's windows is active; by
    /// default Qt's application state.
    explicit PasteWatcher(KeyWatcher& keys, std::function<bool()> ownApplicationActive = nullptr);
    ~PasteWatcher();

    /// Calls `onPaste` for each paste from now on, in place of any earlier callback; false
    /// (logged) when the keyboard cannot be watched.
    [[nodiscard]] bool arm(std::function<void()> onPaste);
    /// Stops watching.
    void disarm();
    [[nodiscard]] bool isArmed() const { return bool(m_connection); }

    /// Whether the key event is a paste, wherever it went.
    [[nodiscard]] static bool isPaste(const KeyWatcher::Event& event);

private:
    KeyWatcher& m_keys;
    std::function<bool()> m_ownApplicationActive;
    std::function<void()> m_onPaste;
    QMetaObject::Connection m_connection;
};

} // namespace qb
