#include "app/PlatformChoice.h"

#include <QList>

namespace qb::platformChoice {

namespace {

/// Whether Qt's list of platforms ("wayland", "wayland-egl", "xcb;wayland") names a Wayland one:
/// Qt falls back along the list, and a fallback to Wayland is a Wayland client all the same.
bool namesWayland(const QByteArray& asked)
{
    for (const QByteArray& name : asked.split(';'))
        if (name.trimmed().startsWith("wayland"))
            return true;
    return false;
}

} // namespace

Choice choose(const Found& found)
{
    const QString asked = QString::fromLocal8Bit(found.asked);
    const QString display = QString::fromLocal8Bit(found.display);
    const QString noDisplay = found.waylandSession ? QStringLiteral("no X11 display, so nothing is shown on screen: in a "
                                                                    "Wayland session Quillbarrow works through XWayland "
                                                                    "only, and DISPLAY is unset")
                                                   : QStringLiteral("no X11 display, so nothing is shown on screen");
    if (!found.asked.isEmpty() && found.asked != "xcb" && !namesWayland(found.asked)) {
        // The two that draw nowhere; another (vnc, eglfs) shows the windows where it draws.
        const bool drawsNowhere = found.asked == "offscreen" || found.asked == "minimal";
        if (found.display.isEmpty() && drawsNowhere)
            return {found.asked, noDisplay};
        return {found.asked, QStringLiteral("QT_QPA_PLATFORM says %1, so Quillbarrow runs without an X display%2")
                                 .arg(asked, drawsNowhere ? QStringLiteral(" and nothing is shown on screen") : QString())};
    }
    if (found.display.isEmpty())
        return {"offscreen", noDisplay};
    if (!found.displayAnswers || !found.displayAnswers(found.display))
        return {"offscreen",
                QStringLiteral("no X server answers on the display %1 that DISPLAY names, so nothing is shown on screen")
                    .arg(display)};
    if (namesWayland(found.asked))
        return {"xcb", QStringLiteral("QT_QPA_PLATFORM says %1, but Quillbarrow works through X11 only, so it runs "
                                      "on the X display %2")
                           .arg(asked, display)};
    return {"xcb", {}};
}

} // namespace qb::platformChoice
