#pragma once

#include <QByteArray>

#include <cstdint>
#include <utility>
#include <vector>

namespace qbtest::plists {

/// A binary property list written by hand, so that it may hold what no library writes:
/// shared references, cycles, any depth. Every reference is 4 bytes wide, every offset 8.
class Binary {
public:
    std::uint32_t string(const QByteArray& ascii) { return add(header(0x5, std::uint64_t(ascii.size())) + ascii); }
    std::uint32_t integer(std::int64_t value) { return add(QByteArray(1, char(0x13)) + bigEndian(std::uint64_t(value), 8)); }
    std::uint32_t array(const std::vector<std::uint32_t>& items)
    {
        QByteArray bytes = header(0xa, items.size());
        for (std::uint32_t item : items)
            bytes += bigEndian(item, 4);
        return add(bytes);
    }
    /// Keys given as texts are made as strings of their own.
    std::uint32_t dictionary(const std::vector<std::pair<QByteArray, std::uint32_t>>& items)
    {
        std::vector<std::uint32_t> keys;
        for (const auto& item : items)
            keys.push_back(string(item.first));
        QByteArray bytes = header(0xd, items.size());
        for (std::uint32_t key : keys)
            bytes += bigEndian(key, 4);
        for (const auto& item : items)
            bytes += bigEndian(item.second, 4);
        return add(bytes);
    }
    /// An array of fewer than 15 elements filled in later (for a cycle).
    std::uint32_t reserveArray(std::size_t count) { return array(std::vector<std::uint32_t>(count, 0)); }
    void setElement(std::uint32_t array, std::size_t index, std::uint32_t item)
    {
        m_objects[array].replace(qsizetype(1 + 4 * index), 4, bigEndian(item, 4));
    }

    [[nodiscard]] QByteArray bytes(std::uint32_t top) const
    {
        QByteArray out("bplist00");
        std::vector<std::uint64_t> offsets;
        for (const QByteArray& object : m_objects) {
            offsets.push_back(std::uint64_t(out.size()));
            out += object;
        }
        const std::uint64_t table = std::uint64_t(out.size());
        for (std::uint64_t offset : offsets)
            out += bigEndian(offset, 8);
        out += QByteArray(6, '\0');
        out += char(8);
        out += char(4);
        out += bigEndian(m_objects.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
        return out;
    }

private:
    static QByteArray bigEndian(std::uint64_t value, int width)
    {
        QByteArray bytes(width, '\0');
        for (int i = width - 1; i >= 0; --i, value >>= 8)
            bytes[i] = char(value & 0xff);
        return bytes;
    }
    static QByteArray header(int type, std::uint64_t count)
    {
        if (count < 15)
            return QByteArray(1, char(type << 4 | int(count)));
        return QByteArray(1, char(type << 4 | 0xf)) + char(0x13) + bigEndian(count, 8);
    }
    std::uint32_t add(const QByteArray& object)
    {
        m_objects.push_back(object);
        return std::uint32_t(m_objects.size() - 1);
    }
    std::vector<QByteArray> m_objects;
};

/// Flycut's shape, { store: { jcList: [...] } }, around `depth` containers in all: the list
/// holds a list that holds a list... down to one text.
inline QByteArray nestedXml(int depth)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>store</key><dict>"
                     "<key>jcList</key>";
    out += QByteArray("<array>").repeated(depth - 2) + "<string>deep</string>" + QByteArray("</array>").repeated(depth - 2);
    return out + "</dict></dict></plist>\n";
}

/// The same in the binary form: a chain of one-element arrays.
inline QByteArray nestedBinary(int depth)
{
    Binary list;
    std::uint32_t inner = list.string("deep");
    for (int i = 0; i < depth - 2; ++i)
        inner = list.array({inner});
    const std::uint32_t store = list.dictionary({{"jcList", inner}});
    return list.bytes(list.dictionary({{"store", store}}));
}

/// Flycut's clippings, `references` of them all one clipping whose text is `textBytes` long.
inline QByteArray sharedBinary(int references, int textBytes)
{
    Binary list;
    const std::uint32_t clipping = list.dictionary({{"Contents", list.string(QByteArray(textBytes, 'x'))}});
    const std::uint32_t clippings = list.array(std::vector<std::uint32_t>(std::size_t(references), clipping));
    return list.bytes(list.dictionary({{"store", list.dictionary({{"jcList", clippings}})}}));
}

/// A list that holds itself.
inline QByteArray cyclicBinary()
{
    Binary list;
    const std::uint32_t loop = list.reserveArray(1);
    list.setElement(loop, 0, loop);
    return list.bytes(list.dictionary({{"store", list.dictionary({{"jcList", loop}})}}));
}

} // namespace qbtest::plists
