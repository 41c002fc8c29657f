#pragma once

#include "util/Result.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qb {

/// A property list read from XML or binary bytes (never written), by a reader of our own that
/// bounds what outside bytes may cost: no recursion at any depth, nesting deeper than
/// `maxDepth` refused, and a binary list whose shared objects, counted once for every place
/// that refers to them, would grow past `expansionLimit` refused as too large. Shared objects
/// stay shared. Nodes are looked up by key and index in constant time for an index; a lookup
/// of the wrong kind answers nothing.
class PropertyList {
public:
    enum class Failure {
        /// No property list, a damaged one, one nested too deeply, or one whose top is no dictionary.
        unreadable,
        /// Its shared objects, counted once per reference, grow past `expansionLimit`.
        tooLarge,
    };

    /// Deeper than any real property list; a file that nests deeper is not read.
    static constexpr int maxDepth = 512;
    /// What one file of `fileSize` bytes may expand to, in bytes of text and data with every
    /// object costing `objectCost` more: well above what any file without shared objects
    /// reaches, so only sharing can pass it.
    [[nodiscard]] static std::uint64_t expansionLimit(std::uint64_t fileSize);
    static constexpr std::uint64_t objectCost = 16;

    /// The list in `bytes`, whose top must be a dictionary.
    [[nodiscard]] static Result<PropertyList, Failure> dictionary(const QByteArray& bytes);
    /// The regular file's bytes as `dictionary`; unreadable when it is no regular file or cannot be read.
    [[nodiscard]] static Result<PropertyList, Failure> dictionaryFile(const QString& path);

    struct Object;
    struct Storage;

    /// A node inside the list; valid while the list lives.
    class Node {
    public:
        Node() = default;
        Node(const Storage* storage, std::uint32_t index) : m_storage(storage), m_index(index) {}
        [[nodiscard]] bool isDictionary() const;
        [[nodiscard]] bool isArray() const;
        /// A dictionary's value for the key (the last one where a key repeats).
        [[nodiscard]] Node operator[](const char* key) const;
        [[nodiscard]] std::uint32_t size() const;
        [[nodiscard]] Node at(std::uint32_t index) const;
        [[nodiscard]] std::optional<QString> string() const;
        /// An integer node's value; nothing for any other kind, booleans and reals included.
        [[nodiscard]] std::optional<std::int64_t> integer() const;
        [[nodiscard]] explicit operator bool() const { return m_storage != nullptr; }

    private:
        [[nodiscard]] const Object* object() const;
        const Storage* m_storage = nullptr;
        std::uint32_t m_index = 0;
    };

    [[nodiscard]] Node root() const { return Node(m_storage.get(), m_root); }

private:
    PropertyList(std::shared_ptr<const Storage> storage, std::uint32_t root) : m_storage(std::move(storage)), m_root(root) {}
    std::shared_ptr<const Storage> m_storage;
    std::uint32_t m_root = 0;
};

} // namespace qb
