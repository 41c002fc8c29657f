#pragma once

#include "models/Trigger.h"

#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

/// The structural edits of the user's triggers. Filing a trigger elsewhere and removing a folder
/// leave the list in outline order (top-level triggers first, then each folder's own triggers
/// before those of its subfolders); renaming a folder and moving a trigger up or down do not
/// re-sort. An edit that cannot apply changes nothing.
namespace qb::triggerLibrary {

/// Puts the list into outline order; empty folders hold nothing, so `folders` changes no place.
void putInOutlineOrder(std::vector<Trigger>& triggers, const QStringList& folders = {});

/// Inserts a copy after its source, named with " copy", with fresh ids for it and its conditions.
std::optional<Trigger> duplicate(const QUuid& id, std::vector<Trigger>& triggers);

/// Files the trigger in the folder after the last trigger already there (or at the end of the
/// list), then puts the list into outline order.
void move(const QUuid& id, const QString& folder, std::vector<Trigger>& triggers);

/// The index of the trigger in the same folder `step` places away, or nothing.
[[nodiscard]] std::optional<std::size_t> neighbour(const std::optional<QUuid>& id, int step,
                                                   const std::vector<Trigger>& triggers);

/// Swaps the trigger with that neighbour.
void move(const std::optional<QUuid>& id, int step, std::vector<Trigger>& triggers);

/// Adds a folder under `parent`, numbering the name until it is free; answers its path.
QString addFolder(const QString& name, const QString& parent, const std::vector<Trigger>& triggers,
                  QStringList& folders);

/// Renames a folder; answers its new path, or nothing when refused.
std::optional<QString> renameFolder(const QString& folder, const QString& newName, std::vector<Trigger>& triggers,
                                    QStringList& folders);

/// Removes a folder, lifting its triggers and subfolders one level up, then puts the list into
/// outline order.
void removeFolder(const QString& folder, std::vector<Trigger>& triggers, QStringList& folders);

} // namespace qb::triggerLibrary
