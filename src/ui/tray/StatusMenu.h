#pragma once

#include <QImage>
#include <QKeySequence>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace qb {

class AppState;
class ImageStore;

/// The tray menu as plain data, rebuilt each time it opens so its titles tell the current
/// state. A thin adapter turns it into a `QMenu`; everything the menu says is decided here.
namespace statusMenu {

/// What choosing an item does.
enum class Command {
    none,
    showOverlay,
    toggleRecording,
    toggleCollecting,
    showPreferences,
    showActions,
    toggleTutorial,
    showHelp,
    checkForUpdates,
    clearHistory,
    quit,
    useHistoryItem,
    applyAction,
};

struct Item {
    /// The user's own words stay as they are: the adapter keeps "&" from becoming a mnemonic.
    QString title;
    /// A chord that works elsewhere, shown beside the title; not a key of the menu.
    QString badge;
    /// A key that chooses the item while the menu is open.
    QKeySequence shortcut;
    Command command = Command::none;
    /// The entry or action the command works on.
    QUuid target;
    std::optional<QImage> image;
    bool enabled = true;
    bool separator = false;
    std::vector<Item> submenu;

    [[nodiscard]] static Item separatorItem()
    {
        Item item;
        item.separator = true;
        return item;
    }
};

/// What the menu shows besides the state.
struct Context {
    /// Whether the tutorial's card is on screen.
    bool tutorialShowing = false;
};

/// Recent items list at most this many entries, the newest first.
constexpr int maxRecentItems = 9;
/// A longer preview is cut to this many characters and "…".
constexpr int maxTitleLength = 60;

/// The whole menu, top to bottom.
[[nodiscard]] std::vector<Item> build(const AppState& state, const Context& context);
/// The recent items: the newest entries with Ctrl+1 to Ctrl+9, then "Clear History".
[[nodiscard]] std::vector<Item> historyMenu(const AppState& state);
/// The switched-on actions in their folders, then "Edit Actions…".
[[nodiscard]] std::vector<Item> actionsMenu(const AppState& state);
/// The title of the gathering item: "Gather Copies", "Stop Gathering" or "Paste n Gathered".
[[nodiscard]] QString gatheringTitle(const AppState& state);
/// The preview shortened to `maxTitleLength` characters.
[[nodiscard]] QString shortened(const QString& preview);

} // namespace statusMenu

} // namespace qb
