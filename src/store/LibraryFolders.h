#pragma once

#include "models/Action.h"
#include "models/Trigger.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>

#include <cstddef>
#include <optional>

namespace qb {

class AppState;

/// Finds actions and triggers and moves the folders they are filed in. No folder in the
/// shipped "Standard Library" moves, nothing moves into it or past it, and the trigger list
/// is always left in outline order.
class LibraryFolders {
public:
    explicit LibraryFolders(AppState& state)
        : m_state(state)
    {
    }

    /// Whether the path is "Standard Library" or lies beneath it.
    [[nodiscard]] static bool isStandardLibraryPath(QStringView path);

    /// The index of the first action with the id.
    [[nodiscard]] std::optional<std::size_t> indexOfAction(const QUuid& id) const;
    /// The first action with the id; nothing also for no id.
    [[nodiscard]] std::optional<Action> action(const std::optional<QUuid>& id) const;
    /// Every action folder, in tree order.
    [[nodiscard]] QStringList allActionFolderPaths() const;
    /// The action folders a user action may be filed in or a folder moved into: all but the library's.
    [[nodiscard]] QStringList writableActionFolderPaths() const;
    /// Moves a user folder into another (the empty path is the top level); answers its new path.
    std::optional<QString> moveActionFolder(const QString& folder, const QString& target);
    /// Whether `moveActionFolder(folder, step)` would move the folder.
    [[nodiscard]] bool canMoveActionFolder(const QString& folder, int step) const;
    /// Trades a user folder's place with its sibling `step` away (negative: towards the head).
    void moveActionFolder(const QString& folder, int step);

    /// The index of the first trigger with the id.
    [[nodiscard]] std::optional<std::size_t> indexOfTrigger(const QUuid& id) const;
    /// The first trigger with the id; nothing also for no id.
    [[nodiscard]] std::optional<Trigger> trigger(const std::optional<QUuid>& id) const;
    /// Every trigger folder, in tree order.
    [[nodiscard]] QStringList allTriggerFolderPaths() const;
    /// Adds an enabled trigger with one empty pattern condition to the folder, right after the
    /// trigger `after` when that one is filed in the same folder, else last in the folder.
    Trigger addTrigger(const QString& name, const QString& folder, const std::optional<QUuid>& after = std::nullopt);
    /// Moves a trigger folder into another; answers its new path.
    std::optional<QString> moveTriggerFolder(const QString& folder, const QString& target);
    /// Whether the folder has a sibling `step` away to trade places with.
    [[nodiscard]] bool canMoveTriggerFolder(const QString& folder, int step) const;
    /// Trades a trigger folder's place with its sibling `step` away.
    void moveTriggerFolder(const QString& folder, int step);

private:
    AppState& m_state;
};

} // namespace qb
