#pragma once

#include "ui/tray/StatusMenu.h"

#include <QIcon>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QSystemTrayIcon;

namespace qb {

class AppState;
class Overlay;
class TutorialController;
struct Action;
struct Entry;

/// The tray icon and its menu: the program's one permanent presence on the desktop. The menu
/// is rebuilt each time it opens; every command is handed to the service that does the work,
/// and an item whose service is missing is greyed out. Main thread only.
class StatusItemController : public QObject {
    Q_OBJECT
public:
    /// What the copy coordinator does for the menu.
    class Clipboard {
    public:
        virtual ~Clipboard() = default;
        virtual void toggleRecording() = 0;
        virtual void toggleCollecting() = 0;
        /// Puts the entry back on the clipboard, and pastes it where the user is working when
        /// automatic pasting is on.
        virtual void use(const Entry& entry) = 0;
        /// Runs the action on the text into the application the user is working in.
        virtual void run(const Action& action, const QString& text) = 0;
        /// The plain text on the clipboard, or nothing.
        [[nodiscard]] virtual std::optional<QString> text() const = 0;
    };

    struct Services {
        Overlay* overlay = nullptr;
        Clipboard* clipboard = nullptr;
        TutorialController* tutorial = nullptr;
        std::function<void()> showPreferences = nullptr;
        std::function<void()> showActions = nullptr;
        std::function<void()> checkForUpdates = nullptr;
    };

    static inline const QString tooltip = QStringLiteral("Quillbarrow");
    static inline const QString pausedTooltip = QStringLiteral("Quillbarrow — recording paused");

    StatusItemController(AppState& state, Services services, QObject* parent = nullptr);
    ~StatusItemController() override;

    /// Shows or removes the tray icon; showing it again keeps the icon there is.
    void setVisible(bool visible);
    /// Greys the icon while recording is paused, and says so in its tooltip.
    void showRecording(bool recording);

    /// Whether the item is meant to show (off screen it has a menu but no icon).
    [[nodiscard]] bool isVisible() const { return m_menu != nullptr; }
    /// The icon while it shows; null when hidden or off screen.
    [[nodiscard]] QSystemTrayIcon* trayIcon() const { return m_trayIcon.get(); }
    /// The menu of the icon; null when hidden.
    [[nodiscard]] QMenu* menu() const { return m_menu.get(); }
    /// Fills the menu afresh from the state, as just before it opens.
    void rebuildMenu();
    /// Whether an item with the command can do anything in this build.
    [[nodiscard]] bool handles(statusMenu::Command command) const;
    /// Does what the item stands for.
    void perform(statusMenu::Command command, const QUuid& target = {});

    /// The program's own icon: its glyph, drawn in one colour.
    [[nodiscard]] static QIcon menuBarImage();

private:
    void fill(QMenu* menu, const std::vector<statusMenu::Item>& items);
    void useHistoryItem(const QUuid& id);
    void applyAction(const QUuid& id);

    AppState& m_state;
    Services m_services;
    std::unique_ptr<QMenu> m_menu;
    /// The keys of submenu items, answered by the open menu itself.
    std::vector<QObject*> m_menuShortcuts;
    std::unique_ptr<QSystemTrayIcon> m_trayIcon;
};

} // namespace qb
