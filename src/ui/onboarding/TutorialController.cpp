#include "ui/onboarding/TutorialController.h"

#include "engine/PipelineParser.h"
#include "platform/DesktopAppearance.h"
#include "store/AppState.h"
#include "ui/overlay/Overlay.h"
#include "ui/qml/QmlModule.h"
#include "ui/overlay/Spoken.h"
#include "ui/overlay/WindowShape.h"
#include "util/Text.h"
#include "util/Logging.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QDebug>
#include <QMessageBox>
#include <QPushButton>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace qb {

TutorialController::TutorialController(AppState& state, Services services, QObject* parent)
    : QObject(parent), m_state(state), m_services(std::move(services))
{
    if (!m_services.ask)
        m_services.ask = &TutorialController::askWithDialog;
    m_advance.setSingleShot(true);
    m_advance.setInterval(confirmationMs);
    connect(&m_advance, &QTimer::timeout, this, &TutorialController::endConfirmation);
}

TutorialController::~TutorialController()
{
    stop();
}

bool TutorialController::askWithDialog()
{
    QMessageBox box;
    box.setIcon(QMessageBox::Question);
    box.setText(QStringLiteral("Show you how it works?"));
    box.setInformativeText(QStringLiteral(
        "Six short things to do — copy something, find it again, run a filter over it, keep one under a name. A card "
        "sits at the top of the screen and waits for each one.\n\nYou can leave it at any point, and it is in the "
        "tray menu under Tutorial whenever you want it."));
    QPushButton* start = box.addButton(QStringLiteral("Start Tutorial"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    box.setDefaultButton(start);
    // The program has no window of its own in front: the question comes forward by itself.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
    return box.clickedButton() == start;
}

void TutorialController::offer(const std::function<void()>& then)
{
    Settings settings = m_state.settings();
    settings.hasOfferedTutorial = true;
    m_state.setSettings(std::move(settings));
    const bool accepted = m_services.ask();
    if (then)
        then();
    if (accepted)
        start();
}

void TutorialController::start()
{
    if (m_model) {
        if (m_panel)
            m_panel->raise();
        return;
    }
    const bool armed = tutorial::isTrackingTriggerArmed(m_state.triggers());
    TutorialRun run{tutorial::steps({.trackingTriggerArmed = armed}), 0, 0};
    tutorial::Naming naming{m_state.settings(), tutorial::trackingTriggerName(m_state.triggers())};
    m_model = new TutorialModel(std::move(run), std::move(naming), this);
    QPointer<TutorialController> self(this);
    m_model->onSkipStep = [self] {
        if (self)
            self->skipStep();
    };
    m_model->onEnd = [self] {
        // The button that asked sits in the card about to go: end once its click is done.
        if (self)
            QMetaObject::invokeMethod(self, &TutorialController::stop, Qt::QueuedConnection);
    };
    refreshLook();
    beginWatching();
    m_panel = makePanel();
    if (m_panel) {
        position(m_panel);
        m_panel->show();
        m_panel->raise();
    }
    announce();
}

void TutorialController::stop()
{
    m_advance.stop();
    m_pending.clear();
    endWatching();
    // The keyboard goes back to where it was before the card took it.
    if (m_panel)
        giveKeyboardBack();
    m_announced.reset();
    // The card goes before the model it draws. Its own button reaches here through a queued
    // call, so no click is in the middle of being handled.
    delete m_panel;
    m_panel = nullptr;
    delete m_model;
    m_model = nullptr;
}

void TutorialController::skipStep()
{
    m_advance.stop();
    m_pending.clear();
    if (!m_model)
        return;
    TutorialRun run = m_model->run();
    const TutorialRun::Change change = run.skip();
    m_model->setRun(std::move(run));
    apply(change, false);
}

void TutorialController::beginWatching()
{
    endWatching();
    QCoreApplication::instance()->installEventFilter(this);
    m_known.clear();
    for (const Entry& entry : m_state.history())
        m_known.insert(entry.id);
    m_storedVariables = qsizetype(m_state.variables().size());
    m_trackingArmed = tutorial::isTrackingTriggerArmed(m_state.triggers());

    m_bag.push_back(connect(&m_state, &AppState::historyChanged, this, [this] {
        bool fresh = false;
        for (const Entry& entry : m_state.history()) {
            if (!m_known.contains(entry.id)) {
                m_known.insert(entry.id);
                fresh = true;
            }
        }
        if (fresh)
            record(TutorialEvent::copied);
    }));
    m_bag.push_back(connect(&m_state, &AppState::triggersChanged, this, [this] {
        refreshNaming();
        const bool armed = tutorial::isTrackingTriggerArmed(m_state.triggers());
        const bool newlyArmed = armed && !m_trackingArmed;
        m_trackingArmed = armed;
        if (newlyArmed)
            record(TutorialEvent::triggerArmed);
    }));
    m_bag.push_back(connect(&m_state, &AppState::variablesChanged, this, [this] {
        const qsizetype count = qsizetype(m_state.variables().size());
        const bool stored = m_storedVariables < count;
        m_storedVariables = count;
        if (stored)
            record(TutorialEvent::variableStored);
    }));
    // Each run counts, also of a command the shell history already keeps (it keeps each once,
    // so the same filter as in an earlier tutorial would not grow it).
    m_bag.push_back(connect(&m_state, &AppState::commandRun, this, [this] { record(TutorialEvent::commandRun); }));
    m_bag.push_back(connect(&m_state, &AppState::settingsChanged, this, [this] {
        refreshNaming();
        refreshLook();
    }));
    m_bag.push_back(connect(&m_state, &AppState::themesChanged, this, &TutorialController::refreshLook));
    if (Overlay* overlay = m_services.overlay) {
        m_bag.push_back(connect(overlay, &Overlay::shown, this, [this] {
            if (m_panel)
                position(m_panel);
            record(TutorialEvent::overlayShown);
        }));
        m_bag.push_back(connect(overlay, &Overlay::queryChanged, this, [this, overlay] {
            const QString query = overlay->query();
            if (text::characterCount(text::trimmedSpaces(query)) >= 2 && !pipeline::looksLikePipeline(query))
                record(TutorialEvent::searched);
        }));
    }
    if (m_services.appearance)
        m_bag.push_back(connect(m_services.appearance, &DesktopAppearance::schemeChanged, this,
                                &TutorialController::refreshLook));
    // The overlay floats above other windows as the card does, and the desktop stacks a window
    // that takes the keyboard over the others of its layer: the overlay came up over the card
    // and hid the lesson and its links. The card goes back on top each time one of our windows
    // takes the keyboard, which is after the desktop has raised it.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        m_bag.push_back(connect(gui, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            // On its way from the window it came from to the card, the keyboard may be nowhere
            // for a moment; once on the card, or anywhere else, it is where the user put it.
            if (window == m_panel && m_panel)
                m_cardHasHadKeyboard = true;
            else if (window || m_cardHasHadKeyboard)
                keyboardLeft();
            if (window && m_panel && window != m_panel && m_panel->isVisible()) {
                // Off what just came up, when the card is over it.
                position(m_panel);
                m_panel->raise();
            }
        }));
}

void TutorialController::endWatching()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    for (const QMetaObject::Connection& connection : m_bag)
        disconnect(connection);
    m_bag.clear();
}

void TutorialController::record(TutorialEvent event)
{
    if (!m_model)
        return;
    if (m_advance.isActive()) {
        m_pending.push_back(event);
        return;
    }
    TutorialRun run = m_model->run();
    const TutorialRun::Change change = run.record(event);
    m_model->setRun(std::move(run));
    apply(change, true);
}

void TutorialController::apply(TutorialRun::Change change, bool confirming)
{
    if (!m_model || change == TutorialRun::Change::ignored || change == TutorialRun::Change::counted) {
        // A counted copy still moves the card's sub-count.
        resize();
        return;
    }
    if (!confirming) {
        m_model->setFace(TutorialFace::current(m_model->run()));
        resize();
        announce();
        return;
    }
    const TutorialRun& run = m_model->run();
    const int completed = std::max(run.index - 1, 0);
    m_model->setFace(TutorialFace::confirming(run.steps[std::size_t(completed)]));
    resize();
    announce();
    m_advance.start();
}

void TutorialController::endConfirmation()
{
    m_advance.stop();
    showCurrentLesson();
    std::vector<TutorialEvent> waiting;
    waiting.swap(m_pending);
    for (TutorialEvent event : waiting) {
        if (!m_model)
            return;
        if (m_advance.isActive()) {
            m_pending.push_back(event);
            continue;
        }
        TutorialRun run = m_model->run();
        const TutorialRun::Change change = run.record(event);
        m_model->setRun(std::move(run));
        apply(change, true);
    }
}

void TutorialController::showCurrentLesson()
{
    if (!m_model)
        return;
    m_model->setFace(TutorialFace::current(m_model->run()));
    resize();
    announce();
}

void TutorialController::announce()
{
    if (!m_model || !m_panel || !m_panel->rootObject() || m_announced == m_model->face())
        return;
    m_announced = m_model->face();
    // The card's window is already shown: the new face is said as a new alert, as a notice's is.
    Spoken::sayShown(m_panel->rootObject());
    // A link the keyboard was on may have gone with the face ("Skip step" on a confirmation).
    // The card never takes the keyboard by itself, the last one included: the user may be typing
    // in a field of ours as the face changes, and what they type stays there. F6 brings it.
    if (m_panel->isActive())
        QMetaObject::invokeMethod(m_panel->rootObject(), "keepKeyboard");
}

void TutorialController::takeKeyboard()
{
    if (!m_panel || !m_panel->isVisible())
        return;
    if (QWindow* from = QGuiApplication::focusWindow(); from && from != m_panel)
        m_keyboardFrom = from;
    // The overlay goes when it loses the keyboard; to its own card it only lends it.
    if (m_services.overlay)
        m_services.overlay->lendKeyboard();
    m_panel->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    m_cardHasHadKeyboard = false;
    m_panel->requestActivate();
    if (QQuickItem* root = m_panel->rootObject())
        QMetaObject::invokeMethod(root, "keepKeyboard");
    // A desktop that refuses the card the keyboard leaves it where it was, and nothing is lent.
    QTimer::singleShot(keyboardWaitMs, this, [this, asked = ++m_keyboardAsks] {
        if (asked == m_keyboardAsks && !m_cardHasHadKeyboard)
            keyboardLeft();
    });
}

void TutorialController::giveKeyboardBack()
{
    // Clicks on the card again leave the keyboard where it is.
    if (m_panel)
        m_panel->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    const QPointer<QWindow> from = std::exchange(m_keyboardFrom, nullptr);
    if (from && from->isVisible()) {
        from->requestActivate();
    } else if (m_panel && m_panel->isVisible() && QGuiApplication::focusWindow() == m_panel) {
        // The window it came from went meanwhile: the card steps off the screen for a moment,
        // and the desktop hands the keyboard to the window that had it before, which takes typing.
        m_panel->hide();
        m_panel->show();
        m_panel->raise();
    }
    if (m_services.overlay)
        m_services.overlay->endLend();
}

void TutorialController::keyboardLeft()
{
    // The user took the keyboard from the card elsewhere (a click, another window's chord): it
    // is theirs where they put it, and nothing is owed back.
    if (!m_keyboardFrom)
        return;
    m_keyboardFrom = nullptr;
    if (m_panel)
        m_panel->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    if (m_services.overlay)
        m_services.overlay->endLend();
}

bool TutorialController::claimedByFocus(const QKeyEvent& key)
{
    // A control that takes every key for itself (the shortcut recorder) claims it as a shortcut
    // would be claimed: F6 is then what it records, not a move to the card.
    QObject* focus = QGuiApplication::focusObject();
    if (!focus)
        return false;
    QKeyEvent ask(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                  key.nativeModifiers(), key.text(), key.isAutoRepeat(), quint16(key.count()));
    ask.ignore();
    QCoreApplication::sendEvent(focus, &ask);
    return ask.isAccepted();
}

bool TutorialController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_panel || !m_panel->isVisible())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    const bool onCard = QGuiApplication::focusWindow() == m_panel;
    switch (key->key()) {
    case Qt::Key_F6:
        // F6 goes to the next part of what is on screen; here, between the card and the window
        // of ours the keyboard came from.
        if (onCard)
            giveKeyboardBack();
        else if (claimedByFocus(*key))
            return false;
        else
            takeKeyboard();
        return true;
    case Qt::Key_Escape:
        if (!onCard)
            return false;
        if (m_model && m_model->face().kind == TutorialFace::Kind::finished)
            m_model->end();
        else
            giveKeyboardBack();
        return true;
    default:
        return false;
    }
}

void TutorialController::resize()
{
    if (!m_panel || !m_panel->rootObject())
        return;
    // The top edge stays put: the card grows and shrinks downwards.
    const int height = int(std::ceil(m_panel->rootObject()->implicitHeight()));
    if (height > 0 && height != m_panel->height())
        m_panel->setHeight(height);
    // A taller card may reach what it must leave clear.
    position(m_panel);
    if (windowShape::isNeeded())
        m_panel->setMask(windowShape::rounded(m_panel->size(), m_model ? m_model->cornerRadius() : 12));
}

void TutorialController::refreshNaming()
{
    if (m_model)
        m_model->setNaming({m_state.settings(), tutorial::trackingTriggerName(m_state.triggers())});
}

void TutorialController::refreshLook()
{
    if (!m_model)
        return;
    const ThemeSelection& selection = m_state.settings().theme;
    const std::vector<CustomTheme>& custom = m_state.themes();
    const ThemeAppearance scheme = drawnScheme(selection, custom, m_services.appearance);
    const QColor desktopAccent = QGuiApplication::palette().color(QPalette::Highlight);
    m_model->setLook(selection.resolved(scheme, custom), scheme, desktopAccent);
    if (m_panel)
        resize();
}

QQuickView* TutorialController::makePanel()
{
    static bool noDisplayLogged = false;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !QGuiApplication::primaryScreen()) {
        if (!noDisplayLogged)
            qWarning().noquote() << QStringLiteral("Quillbarrow: no display to show the tutorial's card on");
        noDisplayLogged = true;
        return nullptr;
    }
    auto* view = new QQuickView();
    view->setTitle(QStringLiteral("Quillbarrow tutorial"));
    // Keyboard focus stays in the application the user is working in; clicks still reach the
    // card's buttons at once.
    view->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    QSurfaceFormat format = view->format();
    format.setAlphaBufferSize(8);
    view->setFormat(format);
    view->setColor(Qt::transparent);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlEngine::setObjectOwnership(m_model, QQmlEngine::CppOwnership);
    qmlModule::prepare(*view->engine());
    view->setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(m_model.data())}});
    view->setSource(qmlModule::file(QStringLiteral("TutorialCard.qml")));
    if (!view->rootObject()) {
        for (const QQmlError& error : view->errors())
            qCWarning(logUI).noquote() << QStringLiteral("the tutorial's card did not load: %1").arg(error.toString());
        delete view;
        return nullptr;
    }
    view->resize(int(TutorialModel::width), std::max(1, int(std::ceil(view->rootObject()->implicitHeight()))));
    if (windowShape::isNeeded())
        view->setMask(windowShape::rounded(view->size(), m_model->cornerRadius()));
    // The card's height follows its text, which is laid out after each change of face.
    connect(view->rootObject(), &QQuickItem::implicitHeightChanged, this, &TutorialController::resize);
    return view;
}

QPoint TutorialController::placeCard(const QRect& area, QSize card, const QList<QRect>& keepClear)
{
    const int centre = area.x() + int(std::lround(area.width() / 2.0 - card.width() / 2.0));
    const int left = area.x() + topMargin;
    const int right = area.x() + area.width() - topMargin - card.width();
    const int top = area.y() + topMargin;
    const int bottom = area.y() + area.height() - topMargin - card.height();
    // The top centre first, then the top corners, then the bottom; where every place covers
    // something, the one that covers the least of what matters most.
    const std::array<QPoint, 6> places{QPoint(centre, top),    QPoint(right, top),   QPoint(left, top),
                                       QPoint(centre, bottom), QPoint(right, bottom), QPoint(left, bottom)};
    QPoint best = places.front();
    std::optional<std::vector<qint64>> bestCover;
    for (const QPoint& place : places) {
        std::vector<qint64> cover;
        const QRect rect(place, card);
        for (const QRect& clear : keepClear) {
            const QRect overlap = rect.intersected(clear);
            cover.push_back(overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height());
        }
        if (!bestCover || cover < *bestCover) {
            best = place;
            bestCover = std::move(cover);
        }
    }
    return best;
}

void TutorialController::reposition()
{
    if (m_panel && m_panel->isVisible())
        position(m_panel);
}

void TutorialController::position(QQuickView* panel)
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const auto keepClear = [this] {
        QList<QRect> areas;
        if (m_services.overlay)
            areas << m_services.overlay->searchArea();
        if (m_services.keepClear)
            areas << m_services.keepClear();
        areas.removeIf([](const QRect& rect) { return rect.isEmpty(); });
        return areas;
    };
    const QRect area = screen->availableGeometry();
    QList<QRect> clear = keepClear();
    QPoint place = placeCard(area, panel->size(), clear);
    const QRect card(place, panel->size());
    const bool covers = std::any_of(clear.cbegin(), clear.cend(), [&](const QRect& rect) { return rect.intersects(card); });
    // On a screen too small for the card beside Preferences, any place of the card's covers part
    // of the window the last step works in; the window steps down below the card's home instead.
    if (covers && m_services.makeRoom && m_services.makeRoom(QRect(placeCard(area, panel->size(), {}), panel->size())))
        place = placeCard(area, panel->size(), keepClear());
    if (place != panel->position())
        panel->setPosition(place);
}

} // namespace qb
