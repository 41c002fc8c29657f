#include "app/PlatformChoice.h"

#include <QList>

#include <optional>

namespace qb::platformChoice {

namespace {

/// One platform of QT_QPA_PLATFORM as Qt reads the variable: a list of platforms split at ";"
/// (empty ones skipped), tried in order until one starts; each is a name with its arguments
/// after ":", and the name is matched in lower case ("XCB" is xcb). Nothing is trimmed: Qt
/// looks " xcb" up as it stands and finds nothing.
struct Candidate {
    QByteArray spelled;
    QByteArray name;
};

QList<Candidate> candidatesIn(const QByteArray& asked)
{
    QList<Candidate> candidates;
    for (const QByteArray& part : asked.split(';')) {
        if (part.isEmpty())
            continue;
        const qsizetype colon = part.indexOf(':');
        candidates.append(Candidate{part, (colon < 0 ? part : part.first(colon)).toLower()});
    }
    return candidates;
}

bool isWayland(const Candidate& candidate)
{
    return candidate.name.startsWith("wayland");
}

/// The two that draw nowhere; another (vnc, eglfs) shows the windows where it draws.
bool drawsNowhere(const Candidate& candidate)
{
    return candidate.name == "offscreen" || candidate.name == "minimal";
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
    const QString staleDisplay =
        QStringLiteral("no X server answers on the display %1 that DISPLAY names, so nothing is shown on screen").arg(display);
    // Tried once, and only when X11 is what the walk reaches: a platform the user named first
    // never waits on a display.
    std::optional<bool> answers;
    const auto displayAnswers = [&] {
        if (!answers)
            answers = !found.display.isEmpty() && found.displayAnswers && found.displayAnswers(found.display);
        return *answers;
    };

    QList<Candidate> candidates = candidatesIn(found.asked);
    // Nothing named: the program is an X11 client.
    if (candidates.isEmpty())
        candidates.append(Candidate{"xcb", "xcb"});
    // The walk Qt makes, but for the two the program decides itself: X11 starts only where a
    // server answers (Qt would abort when no later platform starts), and a Wayland platform is
    // taken as X11, since as a Wayland client the chords, key watching and other applications'
    // copies would be gone.
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const Candidate& candidate = candidates.at(i);
        if (candidate.name == "xcb" || isWayland(candidate)) {
            if (!displayAnswers())
                continue;
            if (candidate.name == "xcb")
                return {candidate.spelled, {}};
            return {"xcb", QStringLiteral("QT_QPA_PLATFORM says %1, but Quillbarrow works through X11 only, so it runs "
                                          "on the X display %2")
                               .arg(asked, display)};
        }
        if (drawsNowhere(candidate)) {
            if (found.display.isEmpty())
                return {candidate.spelled, noDisplay};
            // X11 came first in the list and its display is gone.
            if (answers.has_value())
                return {candidate.spelled, staleDisplay};
            return {candidate.spelled,
                    QStringLiteral("QT_QPA_PLATFORM says %1, so Quillbarrow runs without an X display and nothing is "
                                   "shown on screen")
                        .arg(asked)};
        }
        // A platform the program knows nothing of stands, and may not start (no such plugin,
        // or one that fails to load): Qt falls back along the rest of the list as read here,
        // and what is said waits for the one that started.
        Choice choice{candidate.spelled, {}, {}};
        const auto thenSay = [&](const QByteArray& name, const QString& line) {
            choice.onceStarted.try_emplace(name, line);
        };
        const auto firstToStart = [&](const QString& name) {
            return QStringLiteral("QT_QPA_PLATFORM says %1, and %2 is the first of them that started, so Quillbarrow runs ")
                .arg(asked, name);
        };
        thenSay(candidate.name, QStringLiteral("QT_QPA_PLATFORM says %1, so Quillbarrow runs without an X display").arg(asked));
        for (qsizetype j = i + 1; j < candidates.size(); ++j) {
            const Candidate& later = candidates.at(j);
            if (later.name == "xcb" || isWayland(later)) {
                if (displayAnswers()) {
                    choice.platform += ';' + (later.name == "xcb" ? later.spelled : QByteArray("xcb"));
                    thenSay("xcb", firstToStart(QStringLiteral("X11")) + QStringLiteral("on the X display %1").arg(display));
                } else {
                    // Qt would abort on X11 without a server when nothing after it starts.
                    choice.platform += ";offscreen";
                    thenSay("offscreen", found.display.isEmpty() ? noDisplay : staleDisplay);
                }
                continue;
            }
            choice.platform += ';' + later.spelled;
            thenSay(later.name, firstToStart(QString::fromLocal8Bit(later.name))
                                    + (drawsNowhere(later) ? QStringLiteral("without an X display and nothing is shown on screen")
                                                           : QStringLiteral("without an X display")));
        }
        return choice;
    }
    if (found.display.isEmpty())
        return {"offscreen", noDisplay};
    return {"offscreen", staleDisplay};
}

QString lineOnceStarted(const Choice& choice, const QString& started)
{
    const auto line = choice.onceStarted.find(started.toLocal8Bit().toLower());
    return line == choice.onceStarted.end() ? QString() : line->second;
}

} // namespace qb::platformChoice
