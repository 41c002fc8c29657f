#include "ui/overlay/OverlayController.h"

#include "store/AppState.h"
#include "ui/overlay/OverlayFrame.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/qml/QmlModule.h"
#include "ui/overlay/RowImages.h"
#include "ui/preferences/ShortcutRecorder.h"
#include "ui/overlay/WindowShape.h"
#include "util/Logging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <utility>

namespace qb {

namespace {

// The digit row by its X key codes (evdev: 10 is the key left of 2, …, 19 the key before
// minus), so Ctrl+1–9 find their row on layouts whose digit row types other characters.
std::optional<std::uint32_t> digitRowKey(quint32 scanCode)
{
    static constexpr std::uint32_t byPlace[] = {18, 19, 20, 21, 23, 22, 26, 28, 25, 29};
    if (scanCode < 10 || scanCode > 19)
        return std::nullopt;
    return byPlace[scanCode - 10];
}

qint64 steadyMs()
{
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

} // namespace

OverlayController::OverlayController(AppState& state, Services services, QObject* parent)
    : Overlay(parent), m_state(state), m_services(std::move(services)),
      m_model(std::make_unique<OverlayModel>(state))
{
    m_frame = std::make_unique<OverlayFrame>(state, *m_model, m_services.appearance, [this] {
        return !m_services.workspace || m_services.workspace->isCompositing();
    });
    connect(m_model.get(), &OverlayModel::queryChanged, this, &Overlay::queryChanged);
    // A hidden list makes no row: a change to the history costs the views nothing until shown.
    m_model->rows()->setShown(false);
    // A theme with other corners needs another outline.
    connect(m_frame.get(), &OverlayFrame::themeChanged, this, &OverlayController::fitMask);
    m_refocusWait = new QTimer(this);
    m_refocusWait->setSingleShot(true);
    m_refocusWait->setInterval(refocusWaitMs);
    connect(m_refocusWait, &QTimer::timeout, this, [this] {
        if (m_panel && isVisible() && !m_panel->isActive() && !m_state.settings().stickyOverlay)
            hide(false);
    });
    m_releaseCheck = new QTimer(this);
    m_releaseCheck->setInterval(releaseCheckMs);
    connect(m_releaseCheck, &QTimer::timeout, this, &OverlayController::releaseLost);
    if (m_services.hotKeys)
        // A turn later, when a repeat's press has followed its release.
        m_services.hotKeys->onReleased = [this] { QTimer::singleShot(0, this, &OverlayController::chordReleased); };
}

OverlayController::~OverlayController()
{
    if (m_services.hotKeys)
        m_services.hotKeys->onReleased = nullptr;
    // The view reaches the model and the frame, so it goes first.
    destroyPanel();
}

void OverlayController::destroyPanel()
{
    // Cleared and cut off first: a dying window still sends signals and events, and by then it
    // is no longer a QQuickView for the slots that would look at it.
    QQuickView* panel = m_panel;
    m_panel.clear();
    if (!panel)
        return;
    panel->removeEventFilter(this);
    disconnect(panel, nullptr, this, nullptr);
    m_keyMonitor = false;
    delete panel;
}

qint64 OverlayController::now() const { return m_services.clock ? m_services.clock() : steadyMs(); }

bool OverlayController::isVisible() const { return m_panel && m_panel->isVisible(); }

QString OverlayController::query() const { return m_model->query(); }

QRect OverlayController::searchArea() const
{
    if (!m_panel || !m_panel->isVisible() || !m_panel->rootObject())
        return {};
    const auto* field = m_panel->rootObject()->findChild<QQuickItem*>(QStringLiteral("searchField"));
    if (!field || !field->isVisible())
        return {};
    return field->mapRectToScene(QRectF(0, 0, field->width(), field->height()))
        .translated(m_panel->position())
        .toAlignedRect();
}

bool OverlayController::isOurs(const Workspace::Application& application) const
{
    return application.pid && *application.pid == QCoreApplication::applicationPid();
}

bool OverlayController::makePanel()
{
    if (m_panel)
        return true;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !QGuiApplication::primaryScreen()) {
        qWarning().noquote() << QStringLiteral("Quillbarrow: no display to show the overlay on");
        return false;
    }
    auto* view = new QQuickView();
    view->setTitle(QStringLiteral("Quillbarrow"));
    view->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QSurfaceFormat format = view->format();
    format.setAlphaBufferSize(8);
    view->setFormat(format);
    view->setColor(Qt::transparent);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    // The rows' thumbnails, application and file icons, and their types.
    rowImages::install(*view->engine(), &m_state.imageStore());
    QVariantMap properties{
        {QStringLiteral("overlayModel"), QVariant::fromValue(m_model.get())},
        {QStringLiteral("overlayFrame"), QVariant::fromValue(m_frame.get())},
    };
    if (preparePanel)
        properties.insert(preparePanel(*view->engine()));
    view->setInitialProperties(properties);
    view->setSource(qmlModule::file(QStringLiteral("OverlayView.qml")));
    if (!view->rootObject()) {
        for (const QQmlError& error : view->errors())
            qCWarning(logUI).noquote() << QStringLiteral("the overlay did not load: %1").arg(error.toString());
        delete view;
        return false;
    }
    view->resize(720, 420);
    // Everything the desktop is told about the window is set before it is first mapped.
    view->create();
    if (m_services.workspace)
        m_services.workspace->dressPanel(view->winId());
    connect(view, &QWindow::activeChanged, this, &OverlayController::activeChanged);
    // Coalesced: a move comes as x then y; the frame is compared once both have landed.
    auto moved = [this] { QTimer::singleShot(0, this, &OverlayController::panelMoved); };
    connect(view, &QWindow::xChanged, this, moved);
    connect(view, &QWindow::yChanged, this, moved);
    connect(view, &QWindow::widthChanged, this, &OverlayController::fitMask);
    connect(view, &QWindow::heightChanged, this, &OverlayController::fitMask);
    m_panel = view;
    return true;
}

void OverlayController::fitMask()
{
    if (!m_panel)
        return;
    // Without a compositor the transparent corners would be drawn black: the shape keeps them out.
    const bool compositing = !m_services.workspace || m_services.workspace->isCompositing();
    if (windowShape::isNeeded() && !compositing) {
        const double radius = m_frame->theme().cornerRadius;
        m_panel->setMask(windowShape::rounded(m_panel->size(), radius));
        m_masked = true;
    } else if (m_masked) {
        m_panel->setMask(QRegion());
        m_masked = false;
    }
}

void OverlayController::show()
{
    if (!makePanel())
        return;
    if (m_services.workspace)
        if (std::optional<Workspace::Application> active = m_services.workspace->activeApplication();
            active && !isOurs(*active))
            m_previousApp = std::move(active);
    m_model->reset();
    position();
    removeKeyMonitor();
    installKeyMonitor();
    watchFrontmostApp();
    m_frame->refreshTheme();
    fitMask();
    m_shownAt = now();
    m_model->rows()->setShown(true);
    m_panel->show();
    m_panel->raise();
    m_panel->requestActivate();
    Q_EMIT shown();
    m_model->requestFocus();
}

void OverlayController::hide(bool returningFocus)
{
    const bool wasVisible = isVisible();
    // Asked before the panel goes, which takes the keyboard from this program.
    const bool weAreActive = QGuiApplication::focusWindow() != nullptr;
    m_refocusOnRelease = false;
    m_lent = false;
    m_refocusWait->stop();
    m_releaseCheck->stop();
    removeKeyMonitor();
    stopWatchingFrontmostApp();
    m_carry.reset();
    if (m_panel)
        m_panel->hide();
    m_model->rows()->setShown(false);
    m_model->reset();
    if (wasVisible)
        Q_EMIT hidden();
    if (!returningFocus || !wasVisible || !weAreActive || !m_previousApp || !m_services.workspace)
        return;
    if (isOurs(*m_previousApp) || !m_services.workspace->isRunning(*m_previousApp) || anotherWindowCanTakeFocus())
        return;
    m_services.workspace->activate(*m_previousApp);
}

void OverlayController::lendKeyboard()
{
    if (m_panel && isVisible() && m_panel->isActive())
        m_lent = true;
}

void OverlayController::endLend()
{
    if (!std::exchange(m_lent, false) || !m_panel || !isVisible() || m_panel->isActive())
        return;
    // Asked back by the card, the keyboard is on its way; taken elsewhere by the user, it is
    // not coming, and the panel goes as after any loss.
    m_refocusWait->start();
}

bool OverlayController::anotherWindowCanTakeFocus() const
{
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window == m_panel.data() || !window->isVisible())
            continue;
        const Qt::WindowType type = window->type();
        if (type != Qt::Window && type != Qt::Dialog)
            continue;
        if (window->flags() & (Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint))
            continue;
        return true;
    }
    return false;
}

void OverlayController::showCommand(const QString& command)
{
    if (isVisible()) {
        m_model->setMode(OverlayModel::Mode::browse());
        m_model->requestFocus();
    } else {
        show();
    }
    m_model->setQuery(command);
    m_model->setSelection(0);
    placeCaret(int(command.size()), command, 8);
}

void OverlayController::deletePanel()
{
    if (isVisible())
        hide(false);
    destroyPanel();
}

void OverlayController::placeCaret(int position)
{
    placeCaret(position, m_model->query(), 8);
}

void OverlayController::placeCaret(int caret, const QString& text, int attemptsLeft)
{
    if (attemptsLeft <= 0 || text.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, caret, text, attemptsLeft] {
        if (!isVisible() || m_model->query() != text)
            return;
        QQuickItem* focused = m_panel->activeFocusItem();
        if (focused && focused->property("text").toString() == text) {
            focused->setProperty("cursorPosition", std::min(caret, int(text.size())));
            return;
        }
        placeCaret(caret, text, attemptsLeft - 1);
    });
}

std::optional<Workspace::Application> OverlayController::dismissForHotKey()
{
    if (isVisible()) {
        std::optional<Workspace::Application> target = m_previousApp;
        hide(true);
        return target;
    }
    if (!m_services.workspace)
        return std::nullopt;
    return m_services.workspace->activeApplication();
}

void OverlayController::draggingOutEnded(bool delivered)
{
    m_draggingOut = false;
    if (delivered)
        QTimer::singleShot(0, this, [this] { hide(true); });
}

void OverlayController::position()
{
    const std::optional<QRectF> frame =
        overlayPlacement::place(m_state.settings().overlayPosition, m_services.display());
    if (!frame)
        return;
    m_placedFrame = frame->toRect();
    m_carriedThrough.clear();
    m_panel->setGeometry(*m_placedFrame);
}

void OverlayController::panelMoved()
{
    if (!isVisible() || m_carry)
        return;
    const QRect now = m_panel->geometry();
    if ((m_placedFrame && now.topLeft() == m_placedFrame->topLeft()) || m_carriedThrough.contains(now.topLeft()))
        return;
    remember(now);
}

void OverlayController::remember(const QRect& frame)
{
    const overlayPlacement::ScreenLayout display = m_services.display();
    if (display.screens.empty())
        return;
    Settings settings = m_state.settings();
    settings.overlayPosition = overlayPlacement::stored(QRectF(frame), display.screens.at(size_t(display.primary)).frame);
    m_state.setSettings(std::move(settings));
}

void OverlayController::installKeyMonitor()
{
    if (m_keyMonitor || !m_panel)
        return;
    m_panel->installEventFilter(this);
    m_keyMonitor = true;
}

void OverlayController::removeKeyMonitor()
{
    if (!m_keyMonitor)
        return;
    if (m_panel)
        m_panel->removeEventFilter(this);
    m_keyMonitor = false;
}

void OverlayController::watchFrontmostApp()
{
    if (m_activationObserver || !m_services.workspace)
        return;
    m_activationObserver = connect(m_services.workspace, &Workspace::activeApplicationChanged, this, [this] {
        if (std::optional<Workspace::Application> active = m_services.workspace->activeApplication();
            active && !isOurs(*active))
            m_previousApp = std::move(active);
    });
}

void OverlayController::stopWatchingFrontmostApp()
{
    disconnect(m_activationObserver);
    m_activationObserver = {};
}

void OverlayController::activeChanged()
{
    if (!m_panel)
        return;
    const bool sticky = m_state.settings().stickyOverlay;
    if (m_panel->isActive()) {
        m_refocusOnRelease = false;
        m_lent = false;
        m_refocusWait->stop();
        m_releaseCheck->stop();
        if (sticky)
            m_model->requestFocus();
        return;
    }
    if (sticky || !isVisible() || m_draggingOut || m_lent)
        return;
    // The chord's grab of the keyboard: under XWayland the window manager hands the focus back
    // to the application while the key repeats. The panel asks for it again once the key is up.
    // A key the server has up was let go where no release reached us: the loss is the user's.
    const bool releaseLost = m_services.hotKeys && m_services.hotKeys->findLostRelease();
    // A loss this soon after showing is forgiven, but the chord's release is still awaited: a
    // Wayland window can take the keyboard in these first moments, and the key then goes up where
    // no release reaches us. Unawaited, the panel would stay on screen without the keyboard until
    // the next chord.
    if (!releaseLost && m_services.hotKeys && m_services.hotKeys->isHeld()) {
        m_refocusOnRelease = true;
        m_releaseCheck->start();
        return;
    }
    const qint64 shownFor = now() - m_shownAt;
    if (shownFor <= resignGraceMs) {
        // The key went up where the keyboard went: that loss was the user's, and only waits out
        // the grace.
        if (releaseLost)
            QTimer::singleShot(int(resignGraceMs - shownFor) + 1, this, [this, shownAt = m_shownAt] {
                if (shownAt == m_shownAt && isVisible() && !m_panel->isActive() && !m_draggingOut
                    && !m_state.settings().stickyOverlay)
                    hide(false);
            });
        return;
    }
    hide(false);
}

void OverlayController::releaseLost()
{
    if (!m_refocusOnRelease) {
        m_releaseCheck->stop();
        return;
    }
    // A Wayland window took the keyboard while the chord was held and the key went up there:
    // the release the panel waits for to take the keyboard back never comes, and the keyboard
    // is where the user put it. A release on its way to us (the server had it first) takes the
    // keyboard back meanwhile.
    if (m_services.hotKeys && m_services.hotKeys->findLostRelease())
        QTimer::singleShot(lateReleaseMs, this, [this] {
            if (m_refocusOnRelease && isVisible() && !m_panel->isActive())
                hide(false);
        });
}

void OverlayController::chordReleased()
{
    if (!m_refocusOnRelease || (m_services.hotKeys && m_services.hotKeys->isHeld()))
        return;
    m_refocusOnRelease = false;
    m_releaseCheck->stop();
    if (!m_panel || !isVisible() || m_panel->isActive())
        return;
    m_panel->requestActivate();
    // Refused, the focus is where the user put it: the panel goes as after any loss.
    m_refocusWait->start();
}

bool OverlayController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_panel.data())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return handleKey(event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return carry(event);
    default:
        return false;
    }
}

bool OverlayController::handleKey(QEvent* event)
{
    if (!keyHandler || !isVisible() || !m_panel->isActive())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    std::optional<Shortcut> chord = ShortcutRecorder::chordFor(key->key(), key->modifiers());
    if (const std::optional<std::uint32_t> digit = digitRowKey(key->nativeScanCode());
        digit && !(key->modifiers() & Qt::KeypadModifier)) {
        if (!chord)
            chord = ShortcutRecorder::chordFor(Qt::Key_0, key->modifiers());
        chord->keyCode = *digit;
    }
    if (!chord)
        return false;
    return keyHandler(OverlayKeyPress{*chord, key->text()});
}

bool OverlayController::carry(QEvent* event)
{
    const auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Ctrl stands for the key that carries the panel; any other press is the page's.
        if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ControlModifier))
            return false;
        m_carry = Carry{mouse->position(), m_panel->position()};
        m_carriedThrough = {m_carry->startedAt};
        return true;
    case QEvent::MouseMove: {
        if (!m_carry)
            return false;
        const QPoint to = (mouse->globalPosition() - m_carry->grabbed).toPoint();
        m_carriedThrough.append(to);
        m_panel->setPosition(to);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_carry || mouse->button() != Qt::LeftButton)
            return false;
        const QPoint startedAt = m_carry->startedAt;
        m_carry.reset();
        // Where the carry last asked the panel to go; the window system may confirm it later.
        const QPoint endedAt = m_carriedThrough.last();
        if (endedAt != startedAt) {
            // Written once, at the end of the carry.
            m_placedFrame = QRect(endedAt, m_panel->size());
            remember(*m_placedFrame);
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace qb
