#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>

namespace qb::platformChoice {

/// The Qt platform the program runs on, and what it says of the display once on standard error.
struct Choice {
    /// What QT_QPA_PLATFORM is set to before the application object is made.
    QByteArray platform = {};
    /// The line to say (without "Quillbarrow: "); empty when there is nothing to tell.
    QString line = {};
    /// Where Qt decides (the list starts with a platform the program knows nothing of, which
    /// may not start): by the name of the platform that started (Qt's lower-case name), the
    /// line to say once it has. Then `line` is empty.
    std::map<QByteArray, QString> onceStarted = {};

    bool operator==(const Choice&) const = default;
};

/// What the launch found: QT_QPA_PLATFORM and DISPLAY as the user set them, whether the session
/// is a Wayland one, and a way to ask whether an X server answers on a display.
struct Found {
    QByteArray asked = {};
    QByteArray display = {};
    bool waylandSession = false;
    std::function<bool(const QByteArray& display)> displayAnswers = nullptr;
};

/// The program is an X11 client: on X11 when a server answers on DISPLAY, and off screen when
/// none does. A platform the user names stands, except a Wayland one: as a Wayland client its
/// chords, key watching and other applications' copies would be gone. QT_QPA_PLATFORM is read
/// as Qt reads it (a ";" list tried in order, "name:arguments", names in any case), and X11 in
/// it is taken only where a server answers. DISPLAY is tried only when the list reaches X11, so
/// a platform the user named first never waits on a display.
[[nodiscard]] Choice choose(const Found& found);
/// The line for the platform Qt started (`QGuiApplication::platformName`); empty when there is
/// nothing more to tell.
[[nodiscard]] QString lineOnceStarted(const Choice& choice, const QString& started);

} // namespace qb::platformChoice
