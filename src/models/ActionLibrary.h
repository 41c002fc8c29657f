#pragma once

#include "models/Action.h"

#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

/// The structural edits of the user's action library. The list keeps every user action before
/// every shipped one, and the shipped actions and the "Standard Library" folder beneath which
/// they are filed are never renamed, removed or moved: a user action or folder sent there lands
/// at the top level instead. An edit that cannot apply changes nothing.
namespace qb::actionLibrary {

/// Whether the path is "Standard Library" or a folder beneath it, compared name by name.
[[nodiscard]] bool isStandardLibraryPath(QStringView path);

/// The keyword derived from `text`, numbered ("-2", "-3", …) until no action bears it.
[[nodiscard]] QString uniqueKeyword(QStringView text, const std::vector<Action>& actions);

/// The index of the first shipped action, or the list's length.
[[nodiscard]] std::size_t userActionCount(const std::vector<Action>& actions);

/// Inserts a copy under a fresh id and a free keyword ending in "-copy": after its source for a
/// user action; at the top level, switched on, after the last user action for a shipped one.
std::optional<Action> duplicate(const QUuid& id, std::vector<Action>& actions);

/// Removes a user action; shipped actions are switched off, never removed.
void remove(const QUuid& id, std::vector<Action>& actions);

/// Files a user action in the folder, after the last user action already there, or at the end
/// of the user actions when none is.
void move(const QUuid& id, const QString& folder, std::vector<Action>& actions);

/// The index of the user action in the same folder `step` places away, or nothing.
[[nodiscard]] std::optional<std::size_t> neighbour(const std::optional<QUuid>& id, int step,
                                                   const std::vector<Action>& actions);

/// Swaps a user action with that neighbour.
void move(const std::optional<QUuid>& id, int step, std::vector<Action>& actions);

/// Adds a folder under `parent` (at the top level for a library parent); answers its path.
QString addFolder(const QString& name, const QString& parent, const std::vector<Action>& actions,
                  QStringList& folders);

/// Renames a user folder; answers its new path, or nothing when refused.
std::optional<QString> renameFolder(const QString& folder, const QString& newName, std::vector<Action>& actions,
                                    QStringList& folders);

/// Removes a user folder, lifting its actions and subfolders one level up.
void removeFolder(const QString& folder, std::vector<Action>& actions, QStringList& folders);

} // namespace qb::actionLibrary
