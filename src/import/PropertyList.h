#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

using plist_t = void*;

namespace qb {

/// A property list read from XML or binary bytes (never written). Nodes are looked up by key
/// and index; a lookup of the wrong kind answers nothing.
class PropertyList {
public:
    /// Nothing for bytes that are no property list, or whose top is not a dictionary.
    [[nodiscard]] static std::optional<PropertyList> dictionary(const QByteArray& bytes);
    /// The file's bytes as `dictionary`; nothing when the file cannot be read.
    [[nodiscard]] static std::optional<PropertyList> dictionaryFile(const QString& path);

    /// A node inside the list; valid while the list lives.
    class Node {
    public:
        explicit Node(plist_t node = nullptr) : m_node(node) {}
        [[nodiscard]] bool isDictionary() const;
        [[nodiscard]] bool isArray() const;
        [[nodiscard]] Node operator[](const char* key) const;
        [[nodiscard]] std::uint32_t size() const;
        [[nodiscard]] Node at(std::uint32_t index) const;
        [[nodiscard]] std::optional<QString> string() const;
        /// An integer node's value; nothing for any other kind, booleans and reals included.
        [[nodiscard]] std::optional<std::int64_t> integer() const;
        [[nodiscard]] explicit operator bool() const { return m_node != nullptr; }

    private:
        plist_t m_node;
    };

    [[nodiscard]] Node root() const { return Node(m_root.get()); }

private:
    explicit PropertyList(plist_t root);
    std::shared_ptr<void> m_root;
};

} // namespace qb
