#include "import/PropertyList.h"

#include "import/RegularFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qb {

// Both readers build the same flat table: every object in one vector, and the elements of
// arrays and the keys and values of dictionaries as indexes in one more. Nothing is nested in
// memory, so neither reading nor freeing recurses, and an object that several places refer to
// is held once.
struct PropertyList::Object {
    enum class Kind : std::uint8_t { unparsed, other, string, integer, array, dictionary };
    Kind kind = Kind::unparsed;
    /// Into `Storage::refs`: an array's elements, or a dictionary's keys then its values.
    std::uint32_t first = 0;
    /// Elements of an array, pairs of a dictionary.
    std::uint32_t count = 0;
    std::int64_t integer = 0;
    QString string;
};

struct PropertyList::Storage {
    std::vector<Object> objects;
    std::vector<std::uint32_t> refs;
};

namespace {

using Failure = PropertyList::Failure;
using Object = PropertyList::Object;
using Storage = PropertyList::Storage;
using Kind = Object::Kind;

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

bool appendRefs(Storage& storage, std::uint64_t count)
{
    return storage.refs.size() + count <= std::numeric_limits<std::uint32_t>::max();
}

// --- binary ("bplist00") ------------------------------------------------------------------

class BinaryReader {
public:
    explicit BinaryReader(const QByteArray& bytes)
        : m_data(reinterpret_cast<const std::uint8_t*>(bytes.constData())), m_size(std::uint64_t(bytes.size()))
    {
    }

    Result<std::pair<std::shared_ptr<const Storage>, std::uint32_t>, Failure> read()
    {
        if (!readTrailer())
            return Failure::unreadable;
        auto storage = std::make_shared<Storage>();
        m_storage = storage.get();
        m_storage->objects.resize(std::size_t(m_count));
        if (const auto failure = walk())
            return *failure;
        return std::pair<std::shared_ptr<const Storage>, std::uint32_t>{std::move(storage), std::uint32_t(m_top)};
    }

private:
    enum class Mark : std::uint8_t { unseen, open, done };

    [[nodiscard]] std::uint64_t bigEndian(std::uint64_t at, unsigned width) const
    {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i)
            value = (value << 8) | m_data[at + i];
        return value;
    }

    bool readTrailer()
    {
        constexpr std::uint64_t trailer = 32;
        if (m_size < 8 + 1 + trailer || std::memcmp(m_data, "bplist00", 8) != 0)
            return false;
        const std::uint64_t t = m_size - trailer;
        m_offsetWidth = m_data[t + 6];
        m_refWidth = m_data[t + 7];
        m_count = bigEndian(t + 8, 8);
        m_top = bigEndian(t + 16, 8);
        m_offsetTable = bigEndian(t + 24, 8);
        if (m_offsetWidth < 1 || m_offsetWidth > 8 || m_refWidth < 1 || m_refWidth > 8)
            return false;
        // The offset table lies between the objects and the trailer.
        if (m_count < 1 || m_top >= m_count || m_offsetTable < 9 || m_offsetTable > t
            || m_count > (t - m_offsetTable) / m_offsetWidth || m_count > std::numeric_limits<std::uint32_t>::max())
            return false;
        return true;
    }

    /// Where an object's own bytes may lie: after the header, before the offset table.
    [[nodiscard]] bool fits(std::uint64_t at, std::uint64_t length) const
    {
        return at <= m_offsetTable && length <= m_offsetTable - at;
    }

    /// The count of an object whose marker is at `at`, and where its contents start.
    [[nodiscard]] std::optional<std::pair<std::uint64_t, std::uint64_t>> lengthOf(std::uint64_t at) const
    {
        const unsigned info = m_data[at] & 0x0f;
        if (info != 0x0f)
            return std::pair{std::uint64_t(info), at + 1};
        if (!fits(at + 1, 1))
            return std::nullopt;
        const std::uint8_t marker = m_data[at + 1];
        const unsigned width = 1u << (marker & 0x0f);
        if ((marker & 0xf0) != 0x10 || width > 8 || !fits(at + 2, width))
            return std::nullopt;
        return std::pair{bigEndian(at + 2, width), at + 2 + width};
    }

    /// Parses object `index` into the table: its kind, value and the indexes it refers to.
    /// Its own size in text or data goes to `bytes`.
    bool parse(std::uint32_t index, std::uint64_t& bytes)
    {
        const std::uint64_t at = bigEndian(m_offsetTable + std::uint64_t(index) * m_offsetWidth, m_offsetWidth);
        if (at < 8 || !fits(at, 1))
            return false;
        Object& object = m_storage->objects[index];
        object.kind = Kind::other;
        bytes = 0;
        const std::uint8_t marker = m_data[at];
        const unsigned info = marker & 0x0f;
        switch (marker >> 4) {
        case 0x0: // null, booleans, fill
            return info == 0x0 || info == 0x8 || info == 0x9 || info == 0xf;
        case 0x1: { // integer of 1, 2, 4, 8 or 16 bytes; of 16, the low 8 hold what we keep
            if (info > 4 || !fits(at + 1, 1u << info))
                return false;
            const unsigned width = 1u << info;
            object.kind = Kind::integer;
            object.integer = std::int64_t(bigEndian(at + 1 + (width > 8 ? width - 8 : 0), std::min(width, 8u)));
            return true;
        }
        case 0x2: // real
            return info <= 3 && fits(at + 1, 1u << info);
        case 0x3: // date
            return info == 3 && fits(at + 1, 8);
        case 0x8: // UID
            return fits(at + 1, info + 1);
        case 0x4:   // data
        case 0x5:   // ASCII text
        case 0x6: { // UTF-16 text, big-endian
            const auto length = lengthOf(at);
            if (!length)
                return false;
            const auto [count, start] = *length;
            const std::uint64_t unit = (marker >> 4) == 0x6 ? 2 : 1;
            if (count > m_size / unit || !fits(start, count * unit))
                return false;
            bytes = count * unit;
            if ((marker >> 4) == 0x4)
                return true;
            object.kind = Kind::string;
            const char* text = reinterpret_cast<const char*>(m_data + start);
            if (unit == 1) {
                object.string = QString::fromUtf8(text, qsizetype(count));
            } else {
                object.string.resize(qsizetype(count));
                for (std::uint64_t i = 0; i < count; ++i)
                    object.string[qsizetype(i)] = QChar(char16_t(bigEndian(start + 2 * i, 2)));
            }
            return true;
        }
        case 0xa:   // array
        case 0xb:   // ordered set
        case 0xc:   // set
        case 0xd: { // dictionary: the keys' references, then the values'
            const auto length = lengthOf(at);
            if (!length)
                return false;
            const auto [count, start] = *length;
            const std::uint64_t refs = (marker >> 4) == 0xd ? 2 : 1;
            if (count > m_size / (refs * m_refWidth) || !fits(start, count * refs * m_refWidth)
                || !appendRefs(*m_storage, count * refs))
                return false;
            object.kind = (marker >> 4) == 0xd ? Kind::dictionary : Kind::array;
            object.first = std::uint32_t(m_storage->refs.size());
            object.count = std::uint32_t(count);
            for (std::uint64_t i = 0; i < count * refs; ++i) {
                const std::uint64_t ref = bigEndian(start + i * m_refWidth, m_refWidth);
                if (ref >= m_count)
                    return false;
                m_storage->refs.push_back(std::uint32_t(ref));
            }
            return true;
        }
        default:
            return false;
        }
    }

    /// Parses every object the top reaches, depth first without recursion. A cycle, a path
    /// deeper than the limit, a key that is no text, or an expansion past the limit ends it.
    std::optional<Failure> walk()
    {
        struct Frame {
            std::uint32_t object;
            std::uint32_t next = 0;
        };
        std::vector<Mark> marks(std::size_t(m_count), Mark::unseen);
        // Per object: the bytes and objects it stands for with every reference counted, and
        // the depth below it.
        std::vector<std::uint64_t> expansion(std::size_t(m_count), 0);
        std::vector<std::uint16_t> depth(std::size_t(m_count), 0);
        const std::uint64_t limit = PropertyList::expansionLimit(m_size);
        std::vector<Frame> stack;

        const auto open = [&](std::uint32_t index) -> bool {
            std::uint64_t bytes = 0;
            // The path holds at most the deepest containers allowed and one more object.
            if (stack.size() > std::size_t(PropertyList::maxDepth) || !parse(index, bytes))
                return false;
            marks[index] = Mark::open;
            expansion[index] = PropertyList::objectCost + bytes;
            stack.push_back({index});
            return true;
        };
        if (!open(std::uint32_t(m_top)))
            return Failure::unreadable;
        while (!stack.empty()) {
            const Frame frame = stack.back();
            const Object& object = m_storage->objects[frame.object];
            const std::uint32_t children =
                object.kind == Kind::dictionary ? 2 * object.count : object.kind == Kind::array ? object.count : 0;
            if (frame.next < children) {
                ++stack.back().next;
                const std::uint32_t child = m_storage->refs[object.first + frame.next];
                if (marks[child] == Mark::open)
                    return Failure::unreadable;
                if (marks[child] == Mark::unseen && !open(child))
                    return Failure::unreadable;
                continue;
            }
            std::uint64_t total = expansion[frame.object];
            int below = 0;
            for (std::uint32_t i = 0; i < children; ++i) {
                const std::uint32_t child = m_storage->refs[object.first + i];
                if (object.kind == Kind::dictionary && i < object.count
                    && m_storage->objects[child].kind != Kind::string)
                    return Failure::unreadable;
                total = saturatingAdd(total, expansion[child]);
                below = std::max(below, int(depth[child]));
            }
            if (total > limit)
                return Failure::tooLarge;
            // Depth counts the containers on the deepest path below, this one included.
            const int own = children > 0 || object.kind == Kind::array || object.kind == Kind::dictionary ? 1 : 0;
            if (below + own > PropertyList::maxDepth)
                return Failure::unreadable;
            expansion[frame.object] = total;
            depth[frame.object] = std::uint16_t(below + own);
            marks[frame.object] = Mark::done;
            stack.pop_back();
        }
        return std::nullopt;
    }

    const std::uint8_t* m_data;
    std::uint64_t m_size;
    unsigned m_offsetWidth = 0;
    unsigned m_refWidth = 0;
    std::uint64_t m_count = 0;
    std::uint64_t m_top = 0;
    std::uint64_t m_offsetTable = 0;
    Storage* m_storage = nullptr;
};

// --- XML ----------------------------------------------------------------------------------

/// A forgiving reader of the XML form: the text of strings may hold any bytes, control
/// characters and NULs included, as other writers put them there; comments, processing
/// instructions, a document type and CDATA sections are understood; nothing is fetched and no
/// entity but the predefined and numeric ones is expanded.
class XmlReader {
public:
    explicit XmlReader(const QByteArray& bytes)
        : m_at(bytes.constData()), m_end(bytes.constData() + bytes.size()), m_limit(PropertyList::expansionLimit(std::uint64_t(bytes.size())))
    {
    }

    Result<std::pair<std::shared_ptr<const Storage>, std::uint32_t>, Failure> read()
    {
        auto storage = std::make_shared<Storage>();
        m_storage = storage.get();
        if (startsWith("\xEF\xBB\xBF"))
            m_at += 3;
        if (const auto failure = parse())
            return *failure;
        if (!m_root)
            return Failure::unreadable;
        return std::pair<std::shared_ptr<const Storage>, std::uint32_t>{std::move(storage), *m_root};
    }

private:
    struct Open {
        std::uint32_t object;
        bool dictionary;
        std::vector<std::uint32_t> keys;
        std::vector<std::uint32_t> values;
    };
    struct Tag {
        QByteArray name;
        bool closing = false;
        bool empty = false;
    };

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool endsName(char c) { return isSpace(c) || c == '>' || c == '/'; }

    /// Moves past `end`, which must follow; false when the bytes end first.
    bool skipPast(const char* end)
    {
        const std::size_t length = std::strlen(end);
        const auto* found = std::search(m_at, m_end, end, end + length);
        if (found == m_end)
            return false;
        m_at = found + length;
        return true;
    }

    bool startsWith(const char* text) const
    {
        const std::size_t length = std::strlen(text);
        return std::size_t(m_end - m_at) >= length && std::memcmp(m_at, text, length) == 0;
    }

    /// Moves to the `>` that ends the markup at hand, passing over quoted texts (which may hold
    /// `>`) and, where `brackets`, a bracketed internal subset; false when the bytes end first.
    bool scanToMarkupEnd(bool brackets)
    {
        int depth = 0;
        char quote = 0;
        for (; m_at < m_end; ++m_at) {
            const char c = *m_at;
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (brackets && c == '[') {
                ++depth;
            } else if (brackets && c == ']') {
                --depth;
            } else if (c == '>' && depth <= 0) {
                return true;
            }
        }
        return false;
    }

    /// A document type, with an internal subset that may hold brackets and quoted texts.
    bool skipDocumentType()
    {
        if (!scanToMarkupEnd(true))
            return false;
        ++m_at;
        return true;
    }

    /// Skips what is no element or text: comments, instructions, a document type. False at a
    /// broken one; true with nothing moved when something else is next.
    bool skipMarkup(bool& skipped)
    {
        skipped = true;
        if (startsWith("<!--"))
            return skipPast("-->");
        if (startsWith("<?"))
            return skipPast("?>");
        if (startsWith("<!DOCTYPE"))
            return skipDocumentType();
        skipped = false;
        return true;
    }

    /// The tag at `<`, its attributes passed over.
    std::optional<Tag> readTag()
    {
        Tag tag;
        ++m_at;
        if (m_at < m_end && *m_at == '/') {
            tag.closing = true;
            ++m_at;
        }
        const char* name = m_at;
        while (m_at < m_end && !endsName(*m_at))
            ++m_at;
        tag.name = QByteArray(name, m_at - name);
        if (!scanToMarkupEnd(false))
            return std::nullopt;
        tag.empty = m_at > name && m_at[-1] == '/';
        ++m_at;
        if (tag.name.isEmpty() || (tag.closing && tag.empty))
            return std::nullopt;
        return tag;
    }

    /// The code point of a character reference's digits; nothing when it names none.
    static std::optional<char32_t> codePoint(QByteArrayView digits)
    {
        bool ok = false;
        const bool hex = digits.startsWith('x') || digits.startsWith('X');
        const QByteArrayView number = hex ? digits.sliced(1) : digits;
        if (number.isEmpty() || number.size() > 8)
            return std::nullopt;
        const uint value = number.toUInt(&ok, hex ? 16 : 10);
        if (!ok || value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return std::nullopt;
        return char32_t(value);
    }

    /// Appends text with its entities replaced; one that names nothing stays as written.
    static void appendText(QByteArray& into, const char* from, const char* to)
    {
        while (from < to) {
            const char* amp = std::find(from, to, '&');
            into.append(from, amp - from);
            if (amp == to)
                return;
            const char* window = to - amp > 12 ? amp + 12 : to;
            const char* semi = std::find(amp, window, ';');
            const QByteArrayView name(amp + 1, semi - amp - 1);
            std::optional<char32_t> replaced;
            if (semi != window) {
                if (name == "lt")
                    replaced = U'<';
                else if (name == "gt")
                    replaced = U'>';
                else if (name == "amp")
                    replaced = U'&';
                else if (name == "quot")
                    replaced = U'"';
                else if (name == "apos")
                    replaced = U'\'';
                else if (name.startsWith('#'))
                    replaced = codePoint(name.sliced(1));
            }
            if (!replaced) {
                into.append('&');
                from = amp + 1;
                continue;
            }
            into.append(QString::fromUcs4(&*replaced, 1).toUtf8());
            from = semi + 1;
        }
    }

    /// The text of a value element up to its end tag: text, entities and CDATA, comments passed
    /// over. Nothing when an element opens inside or the end tag is missing or another's.
    std::optional<QByteArray> readContent(const QByteArray& name)
    {
        QByteArray text;
        for (;;) {
            const char* lt = std::find(m_at, m_end, '<');
            appendText(text, m_at, lt);
            m_at = lt;
            if (m_at == m_end)
                return std::nullopt;
            if (startsWith("<![CDATA[")) {
                const char* start = m_at + 9;
                m_at = start;
                if (!skipPast("]]>"))
                    return std::nullopt;
                text.append(start, m_at - 3 - start);
                continue;
            }
            if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return std::nullopt;
                continue;
            }
            const auto tag = readTag();
            if (!tag || !tag->closing || tag->name != name)
                return std::nullopt;
            return text;
        }
    }

    static std::optional<std::int64_t> parseInteger(QByteArrayView text)
    {
        text = text.trimmed();
        bool negative = false;
        if (text.startsWith('-') || text.startsWith('+')) {
            negative = text.startsWith('-');
            text = text.sliced(1);
        }
        const bool hex = text.startsWith("0x") || text.startsWith("0X");
        if (hex)
            text = text.sliced(2);
        bool ok = false;
        const qulonglong magnitude = text.toULongLong(&ok, hex ? 16 : 10);
        if (!ok || text.isEmpty() || text.startsWith('+') || text.startsWith('-'))
            return std::nullopt;
        // Unsigned values beyond the signed range come back in two's complement, as the binary form keeps them.
        return negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
    }

    std::uint32_t add(Object object, std::uint64_t bytes)
    {
        m_expansion = saturatingAdd(m_expansion, saturatingAdd(PropertyList::objectCost, bytes));
        m_storage->objects.push_back(std::move(object));
        return std::uint32_t(m_storage->objects.size() - 1);
    }

    /// Places a finished value in the open container, or as the root.
    bool place(std::uint32_t value)
    {
        if (m_stack.empty()) {
            if (m_root)
                return false;
            m_root = value;
            return true;
        }
        Open& parent = m_stack.back();
        if (parent.dictionary) {
            if (parent.keys.size() != parent.values.size() + 1)
                return false;
        }
        parent.values.push_back(value);
        return true;
    }

    bool close(const QByteArray& name)
    {
        if (m_stack.empty())
            return false;
        Open open = std::move(m_stack.back());
        m_stack.pop_back();
        if (name != (open.dictionary ? "dict" : "array") || open.keys.size() != (open.dictionary ? open.values.size() : 0))
            return false;
        if (!appendRefs(*m_storage, open.keys.size() + open.values.size()))
            return false;
        Object& object = m_storage->objects[open.object];
        object.first = std::uint32_t(m_storage->refs.size());
        object.count = std::uint32_t(open.values.size());
        m_storage->refs.insert(m_storage->refs.end(), open.keys.begin(), open.keys.end());
        m_storage->refs.insert(m_storage->refs.end(), open.values.begin(), open.values.end());
        return place(open.object);
    }

    std::optional<Failure> parse()
    {
        while (m_at < m_end) {
            if (m_expansion > m_limit)
                return Failure::tooLarge;
            const char* lt = std::find(m_at, m_end, '<');
            // Text between elements is layout.
            m_at = lt;
            if (m_at == m_end)
                break;
            bool skipped = false;
            if (!skipMarkup(skipped))
                return Failure::unreadable;
            if (skipped)
                continue;
            const auto tag = readTag();
            if (!tag)
                return Failure::unreadable;
            const QByteArray& name = tag->name;
            if (tag->closing) {
                if (name == "plist") {
                    if (!m_insidePlist || !m_stack.empty())
                        return Failure::unreadable;
                    m_insidePlist = false;
                    m_plistClosed = true;
                } else if (!close(name)) {
                    return Failure::unreadable;
                }
                continue;
            }
            if (m_plistClosed)
                return Failure::unreadable;
            if (name == "plist") {
                if (m_insidePlist || m_root || !m_stack.empty())
                    return Failure::unreadable;
                m_insidePlist = !tag->empty;
                continue;
            }
            if (!m_insidePlist)
                return Failure::unreadable;
            if (name == "dict" || name == "array") {
                if (m_stack.size() >= std::size_t(PropertyList::maxDepth))
                    return Failure::unreadable;
                Object container;
                container.kind = name == "dict" ? Kind::dictionary : Kind::array;
                const std::uint32_t index = add(std::move(container), 0);
                m_stack.push_back(Open{index, name == "dict", {}, {}});
                if (tag->empty && !close(name))
                    return Failure::unreadable;
                continue;
            }
            if (!leaf(*tag))
                return Failure::unreadable;
        }
        if (!m_stack.empty() || m_insidePlist)
            return Failure::unreadable;
        return m_expansion > m_limit ? std::optional(Failure::tooLarge) : std::nullopt;
    }

    /// A value that holds no other: key, string, integer, real, date, data, true, false.
    bool leaf(const Tag& tag)
    {
        const QByteArray& name = tag.name;
        const bool known = name == "key" || name == "string" || name == "integer" || name == "real" || name == "date"
            || name == "data" || name == "true" || name == "false";
        if (!known)
            return false;
        QByteArray text;
        if (!tag.empty) {
            auto content = readContent(name);
            if (!content)
                return false;
            text = std::move(*content);
        }
        if (name == "key") {
            if (m_stack.empty() || !m_stack.back().dictionary
                || m_stack.back().keys.size() != m_stack.back().values.size())
                return false;
            Object key;
            key.kind = Kind::string;
            key.string = QString::fromUtf8(text);
            m_stack.back().keys.push_back(add(std::move(key), std::uint64_t(text.size())));
            return true;
        }
        Object object;
        object.kind = Kind::other;
        if (name == "string") {
            object.kind = Kind::string;
            object.string = QString::fromUtf8(text);
        } else if (name == "integer") {
            if (const auto value = parseInteger(text)) {
                object.kind = Kind::integer;
                object.integer = *value;
            }
        }
        return place(add(std::move(object), std::uint64_t(text.size())));
    }

    const char* m_at;
    const char* m_end;
    std::uint64_t m_limit;
    std::uint64_t m_expansion = 0;
    Storage* m_storage = nullptr;
    std::vector<Open> m_stack;
    std::optional<std::uint32_t> m_root;
    bool m_insidePlist = false;
    bool m_plistClosed = false;
};

} // namespace

std::uint64_t PropertyList::expansionLimit(std::uint64_t fileSize)
{
    return saturatingAdd(std::uint64_t(64) << 20, fileSize > (std::uint64_t(1) << 58) ? (std::uint64_t(1) << 62) : 16 * fileSize);
}

Result<PropertyList, PropertyList::Failure> PropertyList::dictionary(const QByteArray& bytes)
{
    auto read = bytes.startsWith("bplist00") ? BinaryReader(bytes).read() : XmlReader(bytes).read();
    if (!read)
        return read.error();
    auto [storage, root] = std::move(read).value();
    if (storage->objects[root].kind != Kind::dictionary)
        return Failure::unreadable;
    return PropertyList(std::move(storage), root);
}

Result<PropertyList, PropertyList::Failure> PropertyList::dictionaryFile(const QString& path)
{
    const auto bytes = importing::readRegularFile(path);
    if (!bytes)
        return Failure::unreadable;
    return dictionary(*bytes);
}

const PropertyList::Object* PropertyList::Node::object() const
{
    return m_storage ? &m_storage->objects[m_index] : nullptr;
}

bool PropertyList::Node::isDictionary() const { return m_storage && object()->kind == Kind::dictionary; }
bool PropertyList::Node::isArray() const { return m_storage && object()->kind == Kind::array; }

PropertyList::Node PropertyList::Node::operator[](const char* key) const
{
    if (!isDictionary())
        return {};
    const Object& dictionary = *object();
    const QLatin1StringView wanted(key);
    for (std::uint32_t i = dictionary.count; i-- > 0;)
        if (m_storage->objects[m_storage->refs[dictionary.first + i]].string == wanted)
            return Node(m_storage, m_storage->refs[dictionary.first + dictionary.count + i]);
    return {};
}

std::uint32_t PropertyList::Node::size() const { return isArray() ? object()->count : 0; }

PropertyList::Node PropertyList::Node::at(std::uint32_t index) const
{
    if (index >= size())
        return {};
    return Node(m_storage, m_storage->refs[object()->first + index]);
}

std::optional<QString> PropertyList::Node::string() const
{
    if (!m_storage || object()->kind != Kind::string)
        return std::nullopt;
    return object()->string;
}

std::optional<std::int64_t> PropertyList::Node::integer() const
{
    if (!m_storage || object()->kind != Kind::integer)
        return std::nullopt;
    return object()->integer;
}

} // namespace qb
