#include "ui/tray/StatusItemController.h"

#include "store/AppState.h"
#include "ui/windows/HelpPages.h"
#include "ui/overlay/Overlay.h"
#include "ui/windows/QuitRequest.h"
#include "ui/notices/Toast.h"
#include "ui/onboarding/TutorialController.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QShortcut>
#include <QSystemTrayIcon>

#include <algorithm>

namespace qb {

namespace {

// A menu takes a lone "&" as the mark of a mnemonic; the user's words keep theirs.
QString menuText(const QString& title)
{
    QString text = title;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

// The panel behind the icon can be of any shade, and the tray seldom says which: the glyph is
// filled in the palette's text colour and ringed in the opposite shade, so one of the two
// stands out from any panel (a dark palette's white glyph on a light panel reads by its ring).
QPixmap glyphPixmap(int size, const QColor& ink)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double ringWidth = std::max(2.0, size / 9.0);
    const double margin = size / 12.0 + ringWidth / 2;
    const QRectF box(margin, margin, size - 2 * margin, size - 2 * margin);
    const QColor ring = ink.lightnessF() > 0.5 ? QColor(0x1A, 0x1A, 0x1A) : QColor(0xF5, 0xF5, 0xF5);
    painter.setPen(QPen(ring, ringWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Toast::glyphEdges(box));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPath(Toast::glyphPath(box));
    return pixmap;
}

} // namespace

StatusItemController::StatusItemController(AppState& state, Services services, QObject* parent)
    : QObject(parent), m_state(state), m_services(std::move(services))
{
}

StatusItemController::~StatusItemController() = default;

QIcon StatusItemController::menuBarImage()
{
    QIcon icon;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
        for (int size : {16, 22, 24, 32, 48, 64})
            icon.addPixmap(glyphPixmap(size, ink));
    }
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("edit-paste"));
    return icon;
}

void StatusItemController::setVisible(bool visible)
{
    if (!visible) {
        m_trayIcon.reset();
        // The menu takes its keys with it.
        m_menuShortcuts.clear();
        m_menu.reset();
        return;
    }
    if (m_menu)
        return;
    m_menu = std::make_unique<QMenu>();
    connect(m_menu.get(), &QMenu::aboutToShow, this, &StatusItemController::rebuildMenu);
    // Off screen there is no tray to dock in; the program says once that nothing shows.
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen" || platform == u"minimal")
        return;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        static bool logged = false;
        if (!logged)
            qWarning().noquote() << QStringLiteral("Quillbarrow: no system tray yet, so the tray icon waits for one");
        logged = true;
    }
    m_trayIcon = std::make_unique<QSystemTrayIcon>();
    m_trayIcon->setContextMenu(m_menu.get());
    // A click opens the menu as a right click does: the menu is all the icon offers.
    connect(m_trayIcon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && m_menu && !m_menu->isVisible())
            m_menu->popup(QCursor::pos());
    });
    showRecording(m_state.isRecording());
    m_trayIcon->show();
}

void StatusItemController::showRecording(bool recording)
{
    if (!m_trayIcon)
        return;
    const QIcon icon = menuBarImage();
    if (recording) {
        m_trayIcon->setIcon(icon);
    } else {
        QIcon paused;
        for (const QSize& size : icon.availableSizes())
            paused.addPixmap(icon.pixmap(size, QIcon::Disabled));
        m_trayIcon->setIcon(paused.isNull() ? icon : paused);
    }
    m_trayIcon->setToolTip(recording ? tooltip : pausedTooltip);
}

void StatusItemController::rebuildMenu()
{
    if (!m_menu)
        return;
    m_menu->clear();
    qDeleteAll(m_menuShortcuts);
    m_menuShortcuts.clear();
    fill(m_menu.get(), statusMenu::build(m_state, {.tutorialShowing = m_services.tutorial
                                                                         && m_services.tutorial->isRunning()}));
}

void StatusItemController::fill(QMenu* menu, const std::vector<statusMenu::Item>& items)
{
    for (const statusMenu::Item& item : items) {
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        if (!item.submenu.empty()) {
            QMenu* submenu = menu->addMenu(menuText(item.title));
            fill(submenu, item.submenu);
            continue;
        }
        // An item's key chooses it from the open menu, a submenu's item too before its submenu
        // is opened (once it is, the submenu's own key answers). The action's own key is only
        // drawn: Qt matches it to no window while the menu belongs to no window of ours.
        if (!item.shortcut.isEmpty() && item.enabled && handles(item.command)) {
            auto* shortcut = new QShortcut(item.shortcut, m_menu.get());
            const statusMenu::Command command = item.command;
            const QUuid target = item.target;
            connect(shortcut, &QShortcut::activated, this, [this, command, target] {
                if (m_menu)
                    m_menu->hide();
                perform(command, target);
            });
            m_menuShortcuts.push_back(shortcut);
        }
        QString text = menuText(item.title);
        // A badge sits where a key would, but only tells of a chord that works elsewhere.
        if (!item.badge.isEmpty())
            text += QLatin1Char('\t') + item.badge;
        QAction* action = menu->addAction(text);
        action->setEnabled(item.enabled && handles(item.command));
        if (!item.shortcut.isEmpty()) {
            action->setShortcut(item.shortcut);
            action->setShortcutVisibleInContextMenu(true);
        }
        if (item.image)
            action->setIcon(QIcon(QPixmap::fromImage(*item.image)));
        if (item.command != statusMenu::Command::none) {
            const statusMenu::Command command = item.command;
            const QUuid target = item.target;
            connect(action, &QAction::triggered, this, [this, command, target] { perform(command, target); });
        }
    }
}

bool StatusItemController::handles(statusMenu::Command command) const
{
    using statusMenu::Command;
    switch (command) {
    case Command::none:
        return true;
    case Command::showOverlay:
        return m_services.overlay != nullptr;
    case Command::toggleRecording:
    case Command::toggleCollecting:
    case Command::useHistoryItem:
    case Command::applyAction:
        return m_services.clipboard != nullptr;
    case Command::showPreferences:
        return bool(m_services.showPreferences);
    case Command::showActions:
        return bool(m_services.showActions);
    case Command::toggleTutorial:
        return m_services.tutorial != nullptr;
    case Command::checkForUpdates:
        return bool(m_services.checkForUpdates);
    case Command::showHelp:
    case Command::clearHistory:
    case Command::quit:
        return true;
    }
    return false;
}

void StatusItemController::perform(statusMenu::Command command, const QUuid& target)
{
    using statusMenu::Command;
    if (!handles(command))
        return;
    switch (command) {
    case Command::none:
        return;
    case Command::showOverlay:
        m_services.overlay->show();
        return;
    case Command::toggleRecording:
        m_services.clipboard->toggleRecording();
        return;
    case Command::toggleCollecting:
        m_services.clipboard->toggleCollecting();
        return;
    case Command::showPreferences:
        m_services.showPreferences();
        return;
    case Command::showActions:
        m_services.showActions();
        return;
    case Command::toggleTutorial:
        if (m_services.tutorial->isRunning())
            m_services.tutorial->stop();
        else
            m_services.tutorial->start();
        return;
    case Command::showHelp:
        helpPages::open(helpPages::Page::index);
        return;
    case Command::checkForUpdates:
        m_services.checkForUpdates();
        return;
    case Command::clearHistory:
        m_state.clearing().clearHistory();
        return;
    case Command::quit:
        quitRequest::quitAsked();
        return;
    case Command::useHistoryItem:
        useHistoryItem(target);
        return;
    case Command::applyAction:
        applyAction(target);
        return;
    }
}

void StatusItemController::useHistoryItem(const QUuid& id)
{
    if (id.isNull())
        return;
    // The entry may have gone while the menu was open.
    if (const std::optional<Entry> entry = m_state.recording().entry(id))
        m_services.clipboard->use(*entry);
}

void StatusItemController::applyAction(const QUuid& id)
{
    if (id.isNull())
        return;
    const std::vector<Action>& actions = m_state.actions();
    const auto found = std::find_if(actions.begin(), actions.end(), [&](const Action& action) { return action.id == id; });
    if (found == actions.end())
        return;
    const Action action = *found;
    const QString text = m_state.recording().newestText().value_or(m_services.clipboard->text().value_or(QString()));
    m_services.clipboard->run(action, text);
}

} // namespace qb
