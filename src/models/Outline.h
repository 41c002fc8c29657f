#pragma once

#include "models/Filed.h"
#include "models/FolderPath.h"
#include "util/Text.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace qb {

/// An item's identifier as the tree's ids write it: a UUID in its canonical upper-case form.
[[nodiscard]] QString outlineIdText(const QUuid& id);
[[nodiscard]] inline QString outlineIdText(const QString& id) { return id; }

/// The folder tree that the user sees, built from a flat item list and an explicit list of folder
/// paths (which lets empty folders exist). It is never stored: every call rebuilds it from the
/// lists, so the order of the lists is the order of the tree. Nothing is sorted: at each level
/// come the items filed there, in list order, then the subfolders that hold items, in the order of
/// their first item, then the empty ones, in the order of the folder list.
template <Filed T> struct Outline {
    struct Node;

    struct Folder {
        /// The folder's tidied path; also its id.
        QString path;
        /// The items filed directly here, in list order, then the subfolders.
        std::vector<Node> children;

        [[nodiscard]] const QString& id() const { return path; }
        /// Every item in the folder and beneath it, in outline order.
        [[nodiscard]] std::vector<T> items() const
        {
            std::vector<T> out;
            collect(children, out);
            return out;
        }
        // Defined below, once `Node` is complete: comparing the children needs it whole.
        bool operator==(const Folder& other) const;
    };

    /// A folder or an item.
    struct Node {
        std::variant<Folder, T> value;

        [[nodiscard]] bool isFolder() const { return value.index() == 0; }
        [[nodiscard]] const Folder& folder() const { return std::get<Folder>(value); }
        [[nodiscard]] const T& item() const { return std::get<T>(value); }
        /// "folder:" and the path, or "item:" and the item's identifier.
        [[nodiscard]] QString id() const
        {
            return isFolder() ? QStringLiteral("folder:") + folder().path : QStringLiteral("item:") + outlineIdText(item().id);
        }
        bool operator==(const Node&) const = default;
    };

    /// One line of an outline view.
    struct Row {
        Node node;
        /// 0 for the top level.
        int depth = 0;

        [[nodiscard]] QString id() const { return node.id(); }
        bool operator==(const Row&) const = default;
    };

    /// A score of the query for an item, or nothing when it does not match.
    using Scorer = std::function<std::optional<int>(QStringView query, const T& item)>;

    /// One level of the tree: the items filed at `depth` under `prefix`, then its subfolders.
    /// Callers outside the tree pass depth 0 and the empty prefix.
    [[nodiscard]] static std::vector<Node> nodes(const std::vector<T>& items, const QStringList& folders,
                                                 int depth = 0, const QString& prefix = QString())
    {
        std::vector<Node> level;
        QStringList names;
        auto addName = [&](const QString& name) {
            if (std::none_of(names.cbegin(), names.cend(), [&](const QString& n) { return text::canonicallyEqual(n, name); }))
                names.append(name);
        };
        for (const T& item : items) {
            const QStringList parts = folderPath::components(item.folder);
            if (parts.size() > depth)
                addName(parts[depth]);
            else
                level.push_back(Node{item});
        }
        for (const QString& path : folders) {
            if (!prefix.isEmpty() && !folderPath::isDescendant(path, prefix))
                continue;
            const QStringList parts = folderPath::components(path);
            if (parts.size() > depth)
                addName(parts[depth]);
        }
        for (const QString& name : names) {
            const QString childPath = prefix.isEmpty() ? name : folderPath::child(prefix, name);
            std::vector<T> childItems;
            for (const T& item : items) {
                const QStringList parts = folderPath::components(item.folder);
                if (parts.size() > depth && text::canonicallyEqual(parts[depth], name))
                    childItems.push_back(item);
            }
            level.push_back(Node{Folder{childPath, nodes(childItems, folders, depth + 1, childPath)}});
        }
        return level;
    }

    /// Every folder path of the tree, in tree order, depth first.
    [[nodiscard]] static QStringList paths(const std::vector<T>& items, const QStringList& folders)
    {
        QStringList out;
        collectPaths(nodes(items, folders), out);
        return out;
    }

    /// The items in outline order: the top-level items, then each folder's, folder by folder.
    [[nodiscard]] static std::vector<T> flattened(const std::vector<T>& items, const QStringList& folders)
    {
        std::vector<T> out;
        collect(nodes(items, folders), out);
        return out;
    }

    /// The folder at exactly that path, or nothing.
    [[nodiscard]] static std::optional<Folder> folder(const QString& path, const std::vector<T>& items,
                                                      const QStringList& folders)
    {
        return find(nodes(items, folders), path);
    }

    /// The paths of the folder's immediate subfolders, in tree order (the top level's for a path
    /// without components; none for a folder that does not exist).
    [[nodiscard]] static QStringList childFolders(const QString& path, const std::vector<T>& items,
                                                  const QStringList& folders)
    {
        std::vector<Node> candidates;
        if (folderPath::components(path).isEmpty()) {
            candidates = nodes(items, folders);
        } else if (auto found = folder(path, items, folders)) {
            candidates = std::move(found->children);
        }
        QStringList out;
        for (const Node& node : candidates)
            if (node.isFolder())
                out.append(node.folder().path);
        return out;
    }

    /// The rows an outline view shows: each node, and under an expanded folder its children.
    [[nodiscard]] static std::vector<Row> rows(const std::vector<Node>& level, const QSet<QString>& expanded,
                                               int depth = 0)
    {
        std::vector<Row> out;
        appendRows(level, expanded, depth, out);
        return out;
    }

    /// The items that score, best first; equal scores keep their list order. The query is trimmed
    /// of spaces and tabs first, and an empty query finds nothing.
    [[nodiscard]] static std::vector<T> ranked(QStringView query, const std::vector<T>& items, const Scorer& scorer)
    {
        const QString trimmed = text::trimmedSpaces(query);
        if (trimmed.isEmpty())
            return {};
        std::vector<std::pair<int, const T*>> scored;
        for (const T& item : items)
            if (const std::optional<int> score = scorer(trimmed, item))
                scored.emplace_back(*score, &item);
        std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<T> out;
        out.reserve(scored.size());
        for (const auto& entry : scored)
            out.push_back(*entry.second);
        return out;
    }

    /// `ranked` with the item type's own scorer, `outlineSearchScore(query, item)`.
    [[nodiscard]] static std::vector<T> search(QStringView query, const std::vector<T>& items)
    {
        return ranked(query, items, [](QStringView q, const T& item) { return outlineSearchScore(q, item); });
    }

private:
    static void collect(const std::vector<Node>& level, std::vector<T>& out)
    {
        for (const Node& node : level) {
            if (node.isFolder())
                collect(node.folder().children, out);
            else
                out.push_back(node.item());
        }
    }

    static void collectPaths(const std::vector<Node>& level, QStringList& out)
    {
        for (const Node& node : level) {
            if (!node.isFolder())
                continue;
            out.append(node.folder().path);
            collectPaths(node.folder().children, out);
        }
    }

    static std::optional<Folder> find(const std::vector<Node>& level, const QString& path)
    {
        for (const Node& node : level) {
            if (!node.isFolder())
                continue;
            const Folder& candidate = node.folder();
            if (text::canonicallyEqual(candidate.path, path))
                return candidate;
            // Only the ancestors of the path are entered.
            if (folderPath::isDescendant(path, candidate.path))
                return find(candidate.children, path);
        }
        return std::nullopt;
    }

    static void appendRows(const std::vector<Node>& level, const QSet<QString>& expanded, int depth,
                           std::vector<Row>& out)
    {
        for (const Node& node : level) {
            out.push_back(Row{node, depth});
            if (node.isFolder() && expanded.contains(node.folder().path))
                appendRows(node.folder().children, expanded, depth + 1, out);
        }
    }
};

template <Filed T> bool Outline<T>::Folder::operator==(const Folder& other) const
{
    return path == other.path && children == other.children;
}

} // namespace qb
