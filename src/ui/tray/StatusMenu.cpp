/*
 * Describes the tray menu as plain data, read from the state at the moment of the call. build()
 * lays out the top level and nests the history and action submenus in it; StatusItemController
 * turns the items into a QMenu and carries out their commands. Items that stand for one entry or
 * action carry its id in target, which is looked up again when the item is chosen, so nothing here
 * has to outlive the state it was read from.
 */
#include "ui/tray/StatusMenu.h"

#include "models/KeyCodes.h"
#include "models/Outline.h"
#include "store/AppState.h"
#include "ui/overlay/RowValues.h"
#include "util/Text.h"

namespace qb::statusMenu {

namespace {

Item commandItem(const QString& title, Command command, const QString& badge = {}, const QKeySequence& key = {})
{
    Item item;
    item.title = title;
    item.command = command;
    item.badge = badge;
    item.shortcut = key;
    return item;
}

Item disabledItem(const QString& title)
{
    Item item;
    item.title = title;
    item.enabled = false;
    return item;
}

Item submenuItem(const QString& title, std::vector<Item> submenu)
{
    Item item;
    item.title = title;
    item.submenu = std::move(submenu);
    return item;
}

// Calls itself for each folder, so the submenus nest as deeply as the outline does.
std::vector<Item> outlineMenu(const std::vector<Outline<Action>::Node>& nodes, const Settings& settings)
{
    std::vector<Item> items;
    for (const Outline<Action>::Node& node : nodes) {
        if (node.isFolder()) {
            const QStringList components = folderPath::components(node.folder().path);
            // Only the last part of the path is shown, since the parent menus already give the
            // rest; a path without parts yields an empty title.
            items.push_back(submenuItem(components.isEmpty() ? QString() : components.last(),
                                        outlineMenu(node.folder().children, settings)));
            continue;
        }
        const Action& action = node.item();
        Item item = commandItem(action.description.isEmpty() ? action.name : action.description, Command::applyAction);
        item.target = action.id;
        // Bindings are found by the action's name, while the command finds the action by id. Only
        // a chord that works everywhere is shown, as one with a narrower scope would not answer
        // from the tray.
        const std::optional<ShortcutBinding> binding = settings.binding(action.name);
        if (binding && binding->scope == ShortcutBinding::Scope::everywhere && binding->shortcut)
            item.badge = keyCodes::displayString(*binding->shortcut);
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace

// A preview of exactly maxTitleLength characters is kept whole; a longer one is cut to that length
// before the ellipsis is added, so it ends up one character over.
QString shortened(const QString& preview)
{
    if (text::characterCount(preview) <= maxTitleLength)
        return preview;
    return text::prefixCharacters(preview, maxTitleLength) + QStringLiteral("…");
}

// One command serves three situations, and the title tells which applies: no gathering, one still
// empty, or one with items, where three items give "Paste 3 Gathered".
QString gatheringTitle(const AppState& state)
{
    const std::optional<Gathering>& gathering = state.collected();
    if (!gathering)
        return QStringLiteral("Gather Copies");
    if (gathering->items.isEmpty())
        return QStringLiteral("Stop Gathering");
    return QStringLiteral("Paste %1 Gathered").arg(gathering->items.size());
}

std::vector<Item> historyMenu(const AppState& state)
{
    const History& history = state.history();
    if (history.empty())
        return {disabledItem(QStringLiteral("Nothing copied yet"))};
    std::vector<Item> items;
    const int count = std::min<int>(int(history.size()), maxRecentItems);
    for (int i = 0; i < count; ++i) {
        const Entry& entry = history[std::size_t(i)];
        // The key is counted up from Key_1, so row 0 gets Ctrl+1 and row 8 gets Ctrl+9. The digits
        // end there, which limits how far maxRecentItems can be raised.
        Item item = commandItem(shortened(rowValues::title(entry)), Command::useHistoryItem, {},
                                QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
        item.target = entry.id;
        if (entry.isImage())
            item.image = state.imageStore().thumbnail(*entry.current().image, QSizeF(32, 16));
        items.push_back(std::move(item));
    }
    items.push_back(Item::separatorItem());
    items.push_back(commandItem(QStringLiteral("Clear History"), Command::clearHistory));
    return items;
}

std::vector<Item> actionsMenu(const AppState& state)
{
    std::vector<Action> kept;
    for (const Action& action : state.actions()) {
        // Filtered before the outline is built, so the check for an empty list below also covers
        // the case where every action is disabled or of the ocr kind.
        if (action.enabled && action.kind != ActionKind::ocr)
            kept.push_back(action);
    }
    if (kept.empty())
        return {disabledItem(QStringLiteral("No actions defined"))};
    // Only the first history entry decides; an image further down leaves the actions available.
    if (!state.history().empty() && state.history().front().isImage())
        return {disabledItem(QStringLiteral("The clipboard holds an image"))};
    std::vector<Item> items = outlineMenu(Outline<Action>::nodes(kept, {}), state.settings());
    items.push_back(Item::separatorItem());
    items.push_back(commandItem(QStringLiteral("Edit Actions…"), Command::showActions));
    return items;
}

std::vector<Item> build(const AppState& state, const Context& context)
{
    const Settings& settings = state.settings();
    std::vector<Item> items;
    // The chord is passed as a badge, which is merely drawn beside the title; Preferences and Quit
    // below pass a real key that works while the menu is open.
    items.push_back(commandItem(QStringLiteral("Show Overlay"), Command::showOverlay,
                                keyCodes::displayString(settings.overlayShortcut)));
    items.push_back(commandItem(state.isRecording() ? QStringLiteral("Pause Recording")
                                                    : QStringLiteral("Resume Recording"),
                                Command::toggleRecording,
                                keyCodes::displayString(settings.effectiveShortcut(OverlayCommand::pauseRecording))));
    items.push_back(commandItem(gatheringTitle(state), Command::toggleCollecting,
                                keyCodes::displayString(settings.collectShortcut)));
    items.push_back(Item::separatorItem());
    // Both submenus hold at least one item even when there is nothing to list.
    // StatusItemController::fill() depends on that, because it treats an item with an empty
    // submenu as an ordinary command.
    items.push_back(submenuItem(QStringLiteral("Recent Items"), historyMenu(state)));
    items.push_back(submenuItem(QStringLiteral("Apply Action"), actionsMenu(state)));
    items.push_back(Item::separatorItem());
    items.push_back(commandItem(QStringLiteral("Preferences…"), Command::showPreferences, {},
                                QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    items.push_back(commandItem(context.tutorialShowing ? QStringLiteral("End Tutorial") : QStringLiteral("Tutorial"),
                                Command::toggleTutorial));
    items.push_back(commandItem(QStringLiteral("Quillbarrow Help"), Command::showHelp));
    items.push_back(commandItem(QStringLiteral("Check for Updates…"), Command::checkForUpdates));
    items.push_back(Item::separatorItem());
    items.push_back(commandItem(QStringLiteral("Quit Quillbarrow"), Command::quit, {}, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    return items;
}

} // namespace qb::statusMenu
