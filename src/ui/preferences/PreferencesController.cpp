#include "ui/preferences/PreferencesController.h"

#include "store/AppState.h"
#include "ui/preferences/PaneKit.h"
#include "ui/preferences/PreferencesTabKeys.h"
#include "ui/preferences/MainMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace qb {

namespace {

std::unique_ptr<PreferencesController>& sharedInstance()
{
    static std::unique_ptr<PreferencesController> instance;
    return instance;
}

/// Closing only hides the window, and first writes everything the panes changed.
class PreferencesWindow : public QMainWindow {
public:
    PreferencesWindow(std::function<void()> closing, std::function<void()> placed)
        : m_closing(std::move(closing)), m_placed(std::move(placed))
    {
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        m_closing();
        QMainWindow::closeEvent(event);
    }
    void moveEvent(QMoveEvent* event) override
    {
        QMainWindow::moveEvent(event);
        m_placed();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QMainWindow::resizeEvent(event);
        m_placed();
    }

private:
    std::function<void()> m_closing;
    std::function<void()> m_placed;
};

// Abbreviations and Variables sit in a margin; the other panes reach the window's edges.
int margin(PreferencesTab tab)
{
    return tab == PreferencesTab::abbreviations || tab == PreferencesTab::variables ? 16 : 0;
}

} // namespace

PreferencesController::PreferencesController(AppState& state, QObject* parent) : QObject(parent), m_state(state) {}

PreferencesController::~PreferencesController()
{
    delete m_window;
}

PreferencesController& PreferencesController::shared()
{
    if (!sharedInstance())
        sharedInstance() = std::make_unique<PreferencesController>(AppState::shared());
    return *sharedInstance();
}

void PreferencesController::setShared(std::unique_ptr<PreferencesController> controller)
{
    sharedInstance() = std::move(controller);
}

QMainWindow* PreferencesController::window() const
{
    return m_window;
}

QList<QRect> PreferencesController::screenAreas() const
{
    if (!m_window || !m_window->isVisible())
        return {};
    QList<QRect> areas;
    if (m_toolbar && m_toolbar->isVisible())
        areas << QRect(m_toolbar->mapToGlobal(QPoint(0, 0)), m_toolbar->size());
    areas << m_window->frameGeometry();
    return areas;
}

bool PreferencesController::moveClearOf(const QRect& area)
{
    // Once for each showing, and again only while the window stands where it was put (the card
    // grew as a lesson followed its confirmation): a desktop that puts the window back is not
    // fought, and a window the user moves afterwards stays where they put it. The window's own
    // move and resize ask again from inside this; that asking is this one.
    if (m_makingRoom || !m_window || !m_window->isVisible() || !m_window->frameGeometry().intersects(area))
        return false;
    if (m_movedAside && m_window->frameGeometry().topLeft() != m_putAt)
        return false;
    const QScopedValueRollback<bool> making(m_makingRoom, true);
    QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QRect room = screen->availableGeometry();
    constexpr int gap = 8;
    QRect below = m_window->frameGeometry();
    below.moveTop(area.bottom() + 1 + gap);
    QRect above = m_window->frameGeometry();
    above.moveBottom(area.top() - 1 - gap);
    // Until the desktop has framed the window its title bar is not counted, and the move lands
    // short by it: only a move made with the frame known is the one move.
    const auto moved = [this](const QRect& frame) {
        const QWindow* handle = m_window->windowHandle();
        if (!handle || !handle->frameMargins().isNull())
            m_movedAside = true;
        m_putAt = frame.topLeft();
        m_window->move(frame.topLeft());
        return true;
    };
    for (const QRect& frame : {below, above})
        if (room.contains(frame))
            return moved(frame);
    // Too tall for the room under the area (a screen 768 pixels high): shorter, down to its least
    // height, it stands there whole.
    const int frameExtra = m_window->frameGeometry().height() - m_window->height();
    const int fits = room.bottom() - below.top() + 1 - frameExtra;
    below.setHeight(fits + frameExtra);
    if (fits < m_window->minimumHeight() || !room.contains(below))
        return false;
    if (!m_sizeBeforeShortened)
        m_sizeBeforeShortened = m_window->size();
    m_window->resize(m_window->width(), fits);
    return moved(below);
}

QWidget* PreferencesController::pane() const
{
    return m_pane;
}

void PreferencesController::setPane(PreferencesTab tab, PaneFactory factory)
{
    m_factories[tab] = std::move(factory);
}

void PreferencesController::show(std::optional<PreferencesTab> tab)
{
    if (tab)
        setTab(*tab);
    if (!m_window)
        makeWindow();
    // Made shorter to stand clear of the tutorial's card, it opens again at its own size.
    if (m_sizeBeforeShortened)
        m_window->resize(*std::exchange(m_sizeBeforeShortened, std::nullopt));
    m_movedAside = false;
    // Centred on every call, also when the user had moved it; before it is shown, so that the
    // desktop maps it where it was put and does not place it by its own rule (at the screen's
    // left edge, beside the tutorial's card), from where stepping clear of the card went on.
    QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = m_window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void PreferencesController::selectTab(const QString& identifier)
{
    if (const std::optional<PreferencesTab> tab = preferencesTab::fromRawValue(identifier))
        setTab(*tab);
}

QAction* PreferencesController::toolbarItem(const QString& identifier) const
{
    if (!m_tabs)
        return nullptr;
    for (QAction* action : m_tabs->actions())
        if (action->objectName() == identifier)
            return action;
    return nullptr;
}

void PreferencesController::setTab(PreferencesTab tab)
{
    const bool changed = tab != m_tab;
    m_tab = tab;
    follow();
    if (changed)
        Q_EMIT tabChanged(tab);
}

void PreferencesController::fitToolbar(int width)
{
    // With a large desktop font the nine titles are wider than the narrowest window, and the
    // last tabs would go behind the toolbar's "»": their titles are set smaller until all fit.
    QFont font = m_toolbar->font();
    const auto needed = [this] {
        int sum = 0;
        for (QAction* item : m_tabs->actions())
            if (QWidget* button = m_toolbar->widgetForAction(item))
                sum += button->sizeHint().width() + m_toolbar->layout()->spacing();
        const QMargins margins = m_toolbar->contentsMargins() + m_toolbar->layout()->contentsMargins();
        return sum + margins.left() + margins.right()
            + m_toolbar->style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, m_toolbar) + 8;
    };
    while (needed() > width && font.pointSizeF() > 6) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        m_toolbar->setFont(font);
    }
}

void PreferencesController::makeWindow()
{
    auto* window = new PreferencesWindow([this] { m_state.files().saveAll(); }, [this] { Q_EMIT placed(); });
    window->resize(width, height);
    window->setMinimumSize(minimumWidth, minimumHeight);
    m_window = window;
    mainMenu::install(*window, {.showPreferences = [this] { show(); }, .quit = {}});

    m_toolbar = new QToolBar(QStringLiteral("Preferences"), window);
    m_toolbar->setObjectName(QStringLiteral("Preferences"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->toggleViewAction()->setEnabled(false);
    window->setContextMenuPolicy(Qt::NoContextMenu);
    m_tabs = new QActionGroup(m_toolbar);
    m_tabs->setExclusive(true);
    for (PreferencesTab tab : preferencesTab::all) {
        const QString identifier = preferencesTab::rawValue(tab);
        QAction* item = m_toolbar->addAction(paneKit::symbol(preferencesTab::symbol(tab)), preferencesTab::title(tab));
        item->setObjectName(identifier);
        item->setCheckable(true);
        item->setToolTip(preferencesTab::title(tab));
        m_tabs->addAction(item);
        connect(item, &QAction::triggered, this, [this, identifier] { selectTab(identifier); });
    }
    window->addToolBar(Qt::TopToolBarArea, m_toolbar);
    fitToolbar(minimumWidth);
    new PreferencesTabKeys(window, m_toolbar, m_tabs);

    m_holder = new QWidget(window);
    auto* layout = new QVBoxLayout(m_holder);
    layout->setSpacing(0);
    window->setCentralWidget(m_holder);
    follow();
}

void PreferencesController::follow()
{
    if (!m_window)
        return;
    m_window->setWindowTitle(preferencesTab::title(m_tab));
    if (QAction* item = toolbarItem(preferencesTab::rawValue(m_tab)))
        item->setChecked(true);
    if (m_paneTab == m_tab && m_pane)
        return;
    delete m_pane;
    const auto factory = m_factories.find(m_tab);
    QWidget* pane = factory != m_factories.end() ? factory->second(m_state) : new QWidget;
    auto* layout = static_cast<QVBoxLayout*>(m_holder->layout());
    const int edge = margin(m_tab);
    layout->setContentsMargins(edge, edge, edge, edge);
    layout->addWidget(pane);
    m_pane = pane;
    m_paneTab = m_tab;
}

} // namespace qb
