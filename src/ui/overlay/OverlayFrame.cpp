/*
 * Turns the overlay's mode, the app state and the desktop's scheme into properties and signals for
 * the view. The constructor connects the sources. From then on refreshTheme and modeChanged
 * compare the theme and the page name with the copy held here and announce them only when they
 * differ, while the banner getters read the app state afresh on each call. Keyboard focus is asked
 * for by signals: a request for a text field waits one turn of the event loop and checks the page
 * again before it goes out, while a request to drop focus goes out at once.
 */
#include "ui/overlay/OverlayFrame.h"

#include "models/OverlayCommand.h"
#include "platform/DesktopAppearance.h"
#include "store/AppState.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/theme/ThemeValues.h"
#include "util/Subscribe.h"
#include "util/Text.h"

#include <QFile>
#include <QTimer>

namespace qb {

namespace {

// The view compares pages by these strings, so they have to stay as its code spells them. Browse
// leaves the switch for the shared return, which also answers for a value outside the enum; with
// no default label, a compiler can warn when a new page is not handled.
QString pageName(OverlayModel::Mode::Page page)
{
    switch (page) {
    case OverlayModel::Mode::Page::history:
        return QStringLiteral("history");
    case OverlayModel::Mode::Page::previewing:
        return QStringLiteral("previewing");
    case OverlayModel::Mode::Page::editing:
        return QStringLiteral("editing");
    case OverlayModel::Mode::Page::filtering:
        return QStringLiteral("filtering");
    case OverlayModel::Mode::Page::browse:
        break;
    }
    return QStringLiteral("browse");
}

} // namespace

OverlayFrame::OverlayFrame(AppState& state, OverlayModel& model, DesktopAppearance* appearance,
                           std::function<bool()> compositing, QObject* parent)
    : QObject(parent), m_state(state), m_model(model), m_appearance(appearance), m_compositing(std::move(compositing)),
      m_page(pageName(model.mode().page))
{
    // Fills m_theme before the view can read it. A themeChanged emitted here reaches nobody, as
    // nothing can be connected to this object yet.
    refreshTheme();
    // Settings hold the shortcuts as well as the theme, and the banner hints spell those shortcuts
    // out, so the banners are announced again along with the theme.
    subscribe(&m_state, &AppState::settingsChanged, this, [this] {
        refreshTheme();
        Q_EMIT bannersChanged();
    });
    subscribe(&m_state, &AppState::themesChanged, this, [this] { refreshTheme(); });
    subscribe(&m_state, &AppState::isRecordingChanged, this, [this] { Q_EMIT bannersChanged(); });
    subscribe(&m_state, &AppState::collectedChanged, this, [this] { Q_EMIT bannersChanged(); });
    if (m_appearance)
        connect(m_appearance, &DesktopAppearance::schemeChanged, this, [this] { refreshTheme(); });
    connect(&m_model, &OverlayModel::modeChanged, this, &OverlayFrame::modeChanged);
    connect(&m_model, &OverlayModel::focusRequestsChanged, this, &OverlayFrame::focusInput);
}

const Settings& OverlayFrame::settings() const { return m_state.settings(); }

ThemeAppearance OverlayFrame::scheme() const
{
    return drawnScheme(settings().theme, m_state.themes(), m_appearance);
}

Theme OverlayFrame::resolvedTheme() const { return settings().theme.resolved(scheme(), m_state.themes()); }

// Builds the values for the current scheme and keeps them only if something drawn has changed. An
// empty m_compositing counts as having a compositor. When it answers false, a ground with alpha
// 128 becomes 255, but one with alpha 0 stays fully transparent.
void OverlayFrame::refreshTheme()
{
    const ThemeAppearance s = scheme();
    ThemeValues values = themeValues::of(resolvedTheme(), s, themeValues::desktopAccent());
    // Without a compositor nothing shows through the window: a translucent ground would be
    // blended with black, so it is drawn at full strength.
    if (m_compositing && !m_compositing() && values.groundColor.alpha() > 0)
        values.groundColor.setAlpha(255);
    // Compared after the alpha is adjusted, since m_theme holds adjusted values; comparing earlier
    // would report a change on each refresh of a translucent theme drawn without a compositor.
    if (values == m_theme)
        return;
    m_theme = std::move(values);
    Q_EMIT themeChanged();
}

bool OverlayFrame::paused() const { return !m_state.isRecording(); }

QString OverlayFrame::pausedMessage() { return QStringLiteral("Recording paused — copies are not being kept."); }

QString OverlayFrame::pausedHint(const Settings& settings)
{
    return settings.effectiveShortcut(OverlayCommand::pauseRecording).displayString() + QStringLiteral(" to resume");
}

bool OverlayFrame::gathering() const { return m_state.collected().has_value(); }

QString OverlayFrame::gatheringMessage() const
{
    const std::optional<Gathering>& collected = m_state.collected();
    // The count shown stops at Gathering::maxItems even if more items are held, and reads 0 when
    // no gathering is under way.
    return gatheringMessage(collected ? std::min(collected->items.size(), Gathering::maxItems) : 0);
}

QString OverlayFrame::gatheringMessage(qsizetype count)
{
    if (count == 1)
        return QStringLiteral("Gathering — 1 copy so far.");
    return QStringLiteral("Gathering — %1 copies so far.").arg(count);
}

QString OverlayFrame::gatheringHint(const Settings& settings)
{
    return settings.collectShortcut.displayString() + QStringLiteral(" to paste them back");
}

QString OverlayFrame::page() const { return m_page; }

QString OverlayFrame::measure(const QString& text) { return measure(text::characterCount(text), lineCount(text)); }

// The line count is left out below 2, so it needs no singular: 1 and 1 give "1 character", 12 and
// 3 give "12 characters, 3 lines".
QString OverlayFrame::measure(qsizetype characters, qsizetype lines)
{
    QString out = characters == 1 ? QStringLiteral("1 character") : QStringLiteral("%1 characters").arg(characters);
    if (lines >= 2)
        out += QStringLiteral(", %1 lines").arg(lines);
    return out;
}

// Counts from 1, so an empty text is one line and a trailing line feed opens another: "a\nb\n"
// gives 3, while "a\r\nb" gives 1.
qsizetype OverlayFrame::lineCount(QStringView text)
{
    // A CR LF pair is one character and no line feed, so only bare line feeds split.
    qsizetype lines = 1;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == u'\n' && !(i > 0 && text.at(i - 1) == u'\r'))
            ++lines;
    return lines;
}

void OverlayFrame::focusInput()
{
    if (m_model.mode().page != OverlayModel::Mode::Page::browse)
        return;
    // After the current update, so a page that is being loaded has its field by then.
    QTimer::singleShot(0, this, [this] {
        // The page is checked a second time because the mode may have changed between the request
        // and this call; focus would then go to the field of a page no longer shown.
        if (m_model.mode().page == OverlayModel::Mode::Page::browse)
            Q_EMIT focusQueryRequested();
    });
}

// The model's mode carries more than its page, so this can run with the page unchanged.
// pageChanged is then held back, but the focus signals still go out. The page is announced first,
// so the view can switch before it is asked to move focus.
void OverlayFrame::modeChanged()
{
    const QString page = pageName(m_model.mode().page);
    if (page != m_page) {
        m_page = page;
        Q_EMIT pageChanged();
    }
    switch (m_model.mode().page) {
    case OverlayModel::Mode::Page::editing:
        // Focus leaves the present field at once and reaches the draft a turn later, when the
        // editor page has had time to load.
        Q_EMIT unfocusRequested();
        QTimer::singleShot(0, this, [this] {
            if (m_model.mode().page == OverlayModel::Mode::Page::editing)
                Q_EMIT focusDraftRequested();
        });
        break;
    case OverlayModel::Mode::Page::browse:
        focusInput();
        break;
    case OverlayModel::Mode::Page::history:
    case OverlayModel::Mode::Page::previewing:
    case OverlayModel::Mode::Page::filtering:
        Q_EMIT unfocusRequested();
        break;
    }
}

} // namespace qb
