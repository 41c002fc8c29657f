#pragma once

#include "models/Outline.h"

#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace qb {

/// The folder and ordering edits that actions and triggers share. `Editable` says which items an
/// edit may touch: every trigger, but only the user's own actions.
template <Filed T> struct LibraryEdits {
    using Editable = std::function<bool(const T&)>;

    /// The index of the first item with the id.
    [[nodiscard]] static std::optional<std::size_t> indexOf(const std::vector<T>& items, const std::optional<QUuid>& id)
    {
        if (!id)
            return std::nullopt;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].id == *id)
                return i;
        return std::nullopt;
    }

    /// A copy of the first item with the id.
    [[nodiscard]] static std::optional<T> find(const std::vector<T>& items, const std::optional<QUuid>& id)
    {
        if (const std::optional<std::size_t> index = indexOf(items, id))
            return items[*index];
        return std::nullopt;
    }

    /// The index of the editable sibling (same folder) `step` places away from the item at `index`.
    [[nodiscard]] static std::optional<std::size_t> neighbour(const std::vector<T>& items, std::size_t index, int step,
                                                              const Editable& editable)
    {
        std::vector<std::size_t> siblings;
        std::optional<std::size_t> place;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!editable(items[i]) || !text::canonicallyEqual(items[i].folder, items[index].folder))
                continue;
            if (i == index)
                place = siblings.size();
            siblings.push_back(i);
        }
        if (!place)
            return std::nullopt;
        const auto reached = qsizetype(*place) + step;
        if (reached < 0 || reached >= qsizetype(siblings.size()))
            return std::nullopt;
        return siblings[std::size_t(reached)];
    }

    /// Swaps the item with its sibling `step` away; items of other folders between them stay put.
    static void moveBy(std::vector<T>& items, const std::optional<QUuid>& id, int step, const Editable& editable)
    {
        const std::optional<std::size_t> index = indexOf(items, id);
        if (!index || !editable(items[*index]))
            return;
        if (const std::optional<std::size_t> other = neighbour(items, *index, step, editable))
            std::swap(items[*index], items[*other]);
    }

    /// Whether a folder of that path exists.
    [[nodiscard]] static bool isTaken(const QString& path, const std::vector<T>& items, const QStringList& folders)
    {
        const QStringList existing = Outline<T>::paths(items, folders);
        return std::any_of(existing.cbegin(), existing.cend(), [&](const QString& p) { return folderPath::same(p, path); });
    }

    /// Appends a new folder `name` under `parent` to the folder list, numbering the name ("New
    /// Folder 2", "New Folder 3", …) until it is free; answers its path.
    static QString addFolder(const QString& name, const QString& parent, const std::vector<T>& items, QStringList& folders)
    {
        QString candidate = folderPath::child(parent, name);
        for (int n = 2; isTaken(candidate, items, folders); ++n)
            candidate = folderPath::child(parent, name + QLatin1Char(' ') + QString::number(n));
        folders.append(candidate);
        return candidate;
    }

    /// Renames the folder within its parent; its subfolders and items follow. A "/" in the name
    /// never makes a level. Refused (nothing) for the top level, an empty name or a taken path.
    static std::optional<QString> renameFolder(const QString& folder, const QString& newName, std::vector<T>& items,
                                               QStringList& folders, const Editable& editable)
    {
        const QString name = folderPath::components(newName).join(QLatin1Char(' '));
        if (name.isEmpty() || folderPath::components(folder).isEmpty())
            return std::nullopt;
        const QString target = folderPath::child(folderPath::parent(folder), name);
        if (folderPath::same(target, folder))
            return target;
        if (isTaken(target, items, folders))
            return std::nullopt;
        for (T& item : items)
            if (editable(item))
                item.folder = folderPath::rewriting(item.folder, folder, target);
        QStringList renamed;
        for (const QString& path : std::as_const(folders))
            renamed.append(folderPath::rewriting(path, folder, target));
        folders = folderPath::tidied(renamed);
        return target;
    }

    /// Removes the folder without deleting anything: its items and subfolders move up one level,
    /// merging with folders of the same name there. Nothing happens for the top level. Answers
    /// whether the lists were rebuilt.
    static bool removeFolder(const QString& folder, std::vector<T>& items, QStringList& folders, const Editable& editable)
    {
        const qsizetype depth = folderPath::components(folder).size();
        if (depth == 0)
            return false;
        const QString parent = folderPath::parent(folder);
        const auto lifted = [&](const QString& path) {
            QStringList parts = folderPath::components(parent);
            parts.append(folderPath::components(path).mid(depth));
            return folderPath::tidied(parts.join(QLatin1Char('/')));
        };
        for (T& item : items)
            if (editable(item) && folderPath::isDescendant(item.folder, folder))
                item.folder = lifted(item.folder);
        QStringList rebuilt;
        for (const QString& path : std::as_const(folders)) {
            if (!folderPath::isDescendant(path, folder))
                rebuilt.append(path);
            else if (path != folder)
                rebuilt.append(lifted(path));
        }
        folders = folderPath::tidied(rebuilt);
        return true;
    }
};

} // namespace qb
