#include "import/PropertyList.h"

#include <QFile>

#include <plist/plist.h>

#include <limits>

namespace qb {

PropertyList::PropertyList(plist_t root) : m_root(root, [](void* node) { plist_free(node); }) {}

std::optional<PropertyList> PropertyList::dictionary(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), std::uint32_t(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    PropertyList list(root);
    if (!list.root().isDictionary())
        return std::nullopt;
    return list;
}

std::optional<PropertyList> PropertyList::dictionaryFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return dictionary(file.readAll());
}

bool PropertyList::Node::isDictionary() const { return m_node && plist_get_node_type(m_node) == PLIST_DICT; }
bool PropertyList::Node::isArray() const { return m_node && plist_get_node_type(m_node) == PLIST_ARRAY; }

PropertyList::Node PropertyList::Node::operator[](const char* key) const
{
    return Node(isDictionary() ? plist_dict_get_item(m_node, key) : nullptr);
}

std::uint32_t PropertyList::Node::size() const { return isArray() ? plist_array_get_size(m_node) : 0; }

PropertyList::Node PropertyList::Node::at(std::uint32_t index) const
{
    return Node(index < size() ? plist_array_get_item(m_node, index) : nullptr);
}

std::optional<QString> PropertyList::Node::string() const
{
    if (!m_node || plist_get_node_type(m_node) != PLIST_STRING)
        return std::nullopt;
    // By pointer and length: the copying reader asserts, ending the program, on a string that
    // holds a NUL, which a damaged or hostile file can.
    std::uint64_t length = 0;
    const char* value = plist_get_string_ptr(m_node, &length);
    if (!value || length > std::uint64_t(std::numeric_limits<qsizetype>::max()))
        return std::nullopt;
    return QString::fromUtf8(value, qsizetype(length));
}

std::optional<std::int64_t> PropertyList::Node::integer() const
{
    if (!m_node || plist_get_node_type(m_node) != PLIST_UINT)
        return std::nullopt;
    std::uint64_t value = 0;
    plist_get_uint_val(m_node, &value);
    // Negative integers come back in two's complement.
    return std::int64_t(value);
}

} // namespace qb
