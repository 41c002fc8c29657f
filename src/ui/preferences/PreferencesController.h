#pragma once

#include "ui/preferences/PreferencesTab.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QMainWindow;
class QToolBar;
class QWidget;

namespace qb {

class AppState;

/// The preferences window: made on first use and kept for the run, with a toolbar of the nine
/// tabs and the pane of the selected tab beneath it. Only that pane exists; switching tabs
/// builds the new one and deletes the old. The selected tab survives closing the window, and
/// closing writes everything at once. Main thread only.
class PreferencesController : public QObject {
    Q_OBJECT
public:
    /// Builds a tab's pane; the window owns what it answers.
    using PaneFactory = std::function<QWidget*(AppState& state)>;

    static constexpr int width = 900;
    static constexpr int height = 620;
    static constexpr int minimumWidth = 760;
    static constexpr int minimumHeight = 520;

    explicit PreferencesController(AppState& state, QObject* parent = nullptr);
    ~PreferencesController() override;

    /// The instance set up at start-up, or one over the shared state made on first use.
    [[nodiscard]] static PreferencesController& shared();
    static void setShared(std::unique_ptr<PreferencesController> controller);

    /// The pane a tab builds; a tab without one shows an empty page.
    void setPane(PreferencesTab tab, PaneFactory factory);

    /// Selects the tab when one is given (else the one shown last), makes the window on first
    /// use, and brings it to the front, centred on its screen.
    void show(std::optional<PreferencesTab> tab = std::nullopt);
    /// What a toolbar item does: selects the tab its identifier names; anything else is ignored.
    void selectTab(const QString& identifier);

    [[nodiscard]] PreferencesTab tab() const { return m_tab; }
    [[nodiscard]] QMainWindow* window() const;
    [[nodiscard]] QToolBar* toolbar() const { return m_toolbar; }
    /// Where the tabs and then the whole window stand on screen; nothing while it is hidden.
    [[nodiscard]] QList<QRect> screenAreas() const;
    /// Moves the shown window straight down or up, on its screen, until it stands clear of
    /// `area`, and makes it shorter (not below its least height) where it is too tall for the
    /// room under the area; leaves it where it is when the screen has no such room or it already
    /// stepped aside since it was last shown. Says whether it moved. The next `show` gives it its
    /// height back.
    bool moveClearOf(const QRect& area);
    /// The selected tab's pane; null before the window exists.
    [[nodiscard]] QWidget* pane() const;
    /// The toolbar item with the identifier; null for one that names no tab.
    [[nodiscard]] QAction* toolbarItem(const QString& identifier) const;

Q_SIGNALS:
    void tabChanged(qb::PreferencesTab tab);
    /// The window moved or changed size, the desktop's placing of a new window included.
    void placed();

private:
    /// Makes the tab items' titles small enough for all nine to fit `width`.
    void fitToolbar(int width);
    void makeWindow();
    void setTab(PreferencesTab tab);
    /// Title, toolbar selection and pane as the selected tab has them.
    void follow();

    AppState& m_state;
    std::map<PreferencesTab, PaneFactory> m_factories;
    PreferencesTab m_tab = PreferencesTab::general;
    QPointer<QMainWindow> m_window;
    bool m_movedAside = false;
    /// Where the frame was put to stand clear of the card.
    QPoint m_putAt;
    bool m_makingRoom = false;
    /// The window's size before it was made shorter to stand clear of an area.
    std::optional<QSize> m_sizeBeforeShortened;
    QToolBar* m_toolbar = nullptr;
    QActionGroup* m_tabs = nullptr;
    QWidget* m_holder = nullptr;
    QPointer<QWidget> m_pane;
    std::optional<PreferencesTab> m_paneTab;
};

} // namespace qb
