#pragma once

#include "models/Outline.h"

#include <optional>
#include <vector>

namespace qb {

/// Moving folders of a tree built by `Outline`. Folders exist only as paths, so moving one
/// rewrites the items' paths and the folder list, and reordering one reorders the item list or
/// the folder list, from which the tree takes its order. A refused move changes nothing.
template <Filed T> struct OutlineMoves {
    /// Moves the folder into `target` (the empty path is the top level) and answers its new path.
    /// Refused, with nothing changed, for the top level, a folder that does not exist, a folder
    /// already in `target`, a target inside the folder, and a name already taken there (folders
    /// are never merged by a move). Items keep their places in the list.
    [[nodiscard]] static std::optional<QString> moveFolder(const QString& folder, const QString& target,
                                                           std::vector<T>& items, QStringList& folders)
    {
        const QString source = folderPath::tidied(folder);
        const QString destination = folderPath::tidied(target);
        if (source.isEmpty() || folderPath::same(folderPath::parent(source), destination)
            || folderPath::isDescendant(destination, source))
            return std::nullopt;
        const QStringList existing = Outline<T>::paths(items, folders);
        const QString moved = folderPath::child(destination, folderPath::name(source));
        if (!contains(existing, source) || contains(existing, moved))
            return std::nullopt;

        for (T& item : items)
            item.folder = folderPath::rewriting(item.folder, source, moved);
        QStringList listed;
        for (const QString& path : std::as_const(folders))
            listed.append(folderPath::rewriting(path, source, moved));
        // The moved folder is listed explicitly, also when only items or deeper paths named it.
        listed.append(moved);
        folders = folderPath::tidied(listed);
        return moved;
    }

    /// Whether any item lies in the folder or beneath it (for the top level: any item at all).
    [[nodiscard]] static bool holdsAnything(const QString& folder, const std::vector<T>& items)
    {
        return std::any_of(items.cbegin(), items.cend(),
                           [&](const T& item) { return folderPath::isDescendant(item.folder, folder); });
    }

    /// The sibling `step` places away in the tree (negative towards the head), or nothing. A
    /// folder that holds items and an empty one never trade places; a step of zero reaches nothing.
    [[nodiscard]] static std::optional<QString> neighbourFolder(const QString& folder, int step,
                                                                const std::vector<T>& items, const QStringList& folders)
    {
        const QString source = folderPath::tidied(folder);
        if (step == 0 || source.isEmpty())
            return std::nullopt;
        const QStringList siblings = Outline<T>::childFolders(folderPath::parent(source), items, folders);
        const auto found = std::find_if(siblings.cbegin(), siblings.cend(),
                                        [&](const QString& sibling) { return folderPath::same(sibling, source); });
        if (found == siblings.cend())
            return std::nullopt;
        const qsizetype index = found - siblings.cbegin();
        const qsizetype reached = index + step;
        if (reached < 0 || reached >= siblings.size())
            return std::nullopt;
        const QString& neighbour = siblings[reached];
        if (holdsAnything(source, items) != holdsAnything(neighbour, items))
            return std::nullopt;
        return neighbour;
    }

    /// Trades the folder's place with its neighbour `step` away, reordering the item list when
    /// the folder holds items and the folder list otherwise (never both). Subfolders and items
    /// travel with their folders. Answers whether anything moved.
    static bool moveFolder(const QString& folder, int step, std::vector<T>& items, QStringList& folders)
    {
        const std::optional<QString> neighbour = neighbourFolder(folder, step, items, folders);
        if (!neighbour)
            return false;
        const QString source = folderPath::tidied(folder);
        if (holdsAnything(source, items))
            items = gathered(items, source, *neighbour, step, [](const T& item) -> const QString& { return item.folder; });
        else
            folders = gathered(folders, source, *neighbour, step, [](const QString& path) -> const QString& { return path; });
        return true;
    }

private:
    static bool contains(const QStringList& paths, const QString& path)
    {
        return std::any_of(paths.cbegin(), paths.cend(), [&](const QString& p) { return folderPath::same(p, path); });
    }

    template <class List> static void append(List& list, const List& more)
    {
        for (const auto& element : more)
            list.push_back(element);
    }

    // The elements of both folders gathered as one block where the earlier of them started, in
    // the order the step asks for; every other element keeps its order around the block.
    template <class List, class PathOf>
    static List gathered(const List& list, const QString& source, const QString& neighbour, int step, PathOf pathOf)
    {
        List rest, inSource, inNeighbour;
        qsizetype first = -1;
        for (const auto& element : list) {
            const QString& path = pathOf(element);
            if (folderPath::isDescendant(path, source)) {
                inSource.push_back(element);
            } else if (folderPath::isDescendant(path, neighbour)) {
                inNeighbour.push_back(element);
            } else {
                rest.push_back(element);
                continue;
            }
            if (first < 0)
                first = qsizetype(rest.size());
        }
        const List& before = step < 0 ? inSource : inNeighbour;
        const List& after = step < 0 ? inNeighbour : inSource;
        List out;
        for (qsizetype i = 0; i <= qsizetype(rest.size()); ++i) {
            if (i == first) {
                append(out, before);
                append(out, after);
            }
            if (i < qsizetype(rest.size()))
                out.push_back(rest[i]);
        }
        return out;
    }
};

} // namespace qb
