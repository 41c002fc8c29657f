#include "store/HistoryFile.h"

#include "util/Slices.h"
#include "util/Text.h"

#include <QHash>

#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <cstring>
#include <exception>

namespace qb {

namespace {

/// Below this many elements a second thread costs more than it saves.
constexpr std::size_t elementsPerThread = 1024;
constexpr std::size_t maxDecodeThreads = 4;
/// What one element's parsed form starts in before it takes more from the heap: room for nearly
/// every entry, so a long history is parsed without an allocation per element.
constexpr std::size_t elementArenaBytes = 64 * 1024;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/// Every element is one level inside the array: the whole file may nest `json::maxDepth` deep.
boost::json::parse_options elementParseOptions()
{
    boost::json::parse_options options = json::parseOptions();
    options.max_depth -= 1;
    return options;
}

/// Parses elements one at a time, each into an arena that is let go before the next, and decodes
/// each on its own as `ConfigFile::decodeEach` does: one that fails to decode is dropped.
class ElementDecoder {
public:
    ElementDecoder()
        : m_scratch(elementArenaBytes)
        , m_parser(boost::json::storage_ptr(), elementParseOptions())
    {
    }

    enum class Outcome { entry, dropped, noJson };

    /// Appends the entry the element holds; answers `noJson` when the bytes are not exactly one
    /// JSON value, and `dropped` when they are one that is no entry.
    Outcome decode(std::string_view element, std::vector<Entry>& into)
    {
        boost::json::monotonic_resource arena(m_scratch.data(), m_scratch.size());
        m_parser.reset(&arena);
        boost::system::error_code error;
        m_parser.write(element.data(), element.size(), error);
        if (error) {
            m_parser.reset();
            return Outcome::noJson;
        }
        Outcome outcome = Outcome::entry;
        {
            const json::Value value = m_parser.release();
            try {
                into.push_back(Entry::fromJson(value));
            } catch (const std::exception&) {
                outcome = Outcome::dropped;
            }
        }
        m_parser.reset();
        return outcome;
    }

private:

    std::vector<unsigned char> m_scratch;
    boost::json::parser m_parser;
};

/// Follows the bytes of an element not yet whole with a parser that builds nothing, so that what
/// the scan took for an element and is no JSON shows as soon as its bytes do: a file damaged part
/// way (a quote too many) would otherwise gather all the rest of itself as one element.
class ElementCheck {
public:
    ElementCheck()
        : m_parser(elementParseOptions())
    {
    }

    /// A new element begins.
    void reset() { m_parser.reset(); }
    /// Answers false once the bytes so far can begin no JSON value.
    bool follow(std::string_view more)
    {
        boost::system::error_code error;
        m_parser.write_some(true, more.data(), more.size(), error);
        return !error;
    }

private:
    struct Nothing {
        static constexpr std::size_t max_array_size = std::size_t(-1);
        static constexpr std::size_t max_object_size = std::size_t(-1);
        static constexpr std::size_t max_string_size = std::size_t(-1);
        static constexpr std::size_t max_key_size = std::size_t(-1);
        bool on_document_begin(boost::system::error_code&) { return true; }
        bool on_document_end(boost::system::error_code&) { return true; }
        bool on_array_begin(boost::system::error_code&) { return true; }
        bool on_array_end(std::size_t, boost::system::error_code&) { return true; }
        bool on_object_begin(boost::system::error_code&) { return true; }
        bool on_object_end(std::size_t, boost::system::error_code&) { return true; }
        bool on_string_part(boost::json::string_view, std::size_t, boost::system::error_code&) { return true; }
        bool on_string(boost::json::string_view, std::size_t, boost::system::error_code&) { return true; }
        bool on_key_part(boost::json::string_view, std::size_t, boost::system::error_code&) { return true; }
        bool on_key(boost::json::string_view, std::size_t, boost::system::error_code&) { return true; }
        bool on_number_part(boost::json::string_view, boost::system::error_code&) { return true; }
        bool on_int64(std::int64_t, boost::json::string_view, boost::system::error_code&) { return true; }
        bool on_uint64(std::uint64_t, boost::json::string_view, boost::system::error_code&) { return true; }
        bool on_double(double, boost::json::string_view, boost::system::error_code&) { return true; }
        bool on_bool(bool, boost::system::error_code&) { return true; }
        bool on_null(boost::system::error_code&) { return true; }
        bool on_comment_part(boost::json::string_view, boost::system::error_code&) { return true; }
        bool on_comment(boost::json::string_view, boost::system::error_code&) { return true; }
    };

    boost::json::basic_parser<Nothing> m_parser;
};

} // namespace

struct HistoryFile::Reader::Check : ElementCheck {};

HistoryFile::Reader::Reader()
    : m_check(std::make_unique<Check>())
{
}

HistoryFile::Reader::~Reader() = default;
HistoryFile::Reader::Reader(Reader&&) noexcept = default;
HistoryFile::Reader& HistoryFile::Reader::operator=(Reader&&) noexcept = default;

bool HistoryFile::Reader::feed(QByteArrayView bytes)
{
    if (m_stage == Stage::failed || m_broken)
        return false;
    std::size_t kept = 0;
    // How much of the element still open was followed by the check already.
    std::size_t checked = 0;
    if (m_pending.isEmpty()) {
        // The usual case for a whole file: its elements are read where they lie.
        const std::string_view window(bytes.data(), std::size_t(bytes.size()));
        kept = scan(window);
        decodeSpans(window);
        if (m_stage != Stage::failed)
            m_pending = QByteArray(bytes.data() + kept, bytes.size() - qsizetype(kept));
    } else {
        checked = std::size_t(m_pending.size());
        m_pending.append(bytes);
        const std::string_view window(m_pending.constData(), std::size_t(m_pending.size()));
        kept = scan(window);
        decodeSpans(window);
        m_pending.remove(0, qsizetype(kept));
        // The element open before these bytes ended in them: another is open now.
        if (kept > 0)
            checked = 0;
    }
    if (m_stage == Stage::inElement && !m_broken) {
        if (checked == 0)
            m_check->reset();
        if (!m_check->follow(std::string_view(m_pending.constData() + checked, std::size_t(m_pending.size()) - checked)))
            m_broken = true;
    }
    if (m_stage == Stage::failed || m_broken) {
        m_pending = QByteArray();
        return false;
    }
    m_scanned -= kept;
    m_elementStart -= std::min(m_elementStart, kept);
    return true;
}

std::optional<HistoryFile::Reading> HistoryFile::Reader::finish()
{
    // A file cut right after an element's last bracket holds that element whole.
    if (m_stage == Stage::inElement && m_depth == 0 && !m_inString && !m_broken) {
        const std::string_view element(m_pending.constData(), std::size_t(m_pending.size()));
        if (ElementDecoder().decode(element, m_entries) == ElementDecoder::Outcome::dropped)
            ++m_dropped;
    }
    m_pending = QByteArray();
    if (!m_arrayStarted)
        return std::nullopt;
    Reading reading;
    reading.read = m_entries.size();
    reading.dropped = m_dropped;
    reading.complete = m_stage == Stage::afterArray && !m_broken;
    reading.entries = collapsingDuplicates(std::move(m_entries));
    return reading;
}

std::size_t HistoryFile::Reader::scan(std::string_view window)
{
    // Only as much of JSON as tells where one element of the array ends and the next begins:
    // strings, escapes and nesting. Each element is then parsed whole by the JSON parser, so
    // anything amiss inside one fails there, and the bytes between elements are checked here.
    m_spans.clear();
    const std::size_t size = window.size();
    const char* const data = window.data();
    std::size_t i = m_scanned;
    // Where the next quote is, found once for all the backslashes before it: a string full
    // of escapes is still read once.
    std::size_t quote = 0;
    const auto skipSpaces = [&] {
        while (i < size && isSpace(data[i]))
            ++i;
    };
    // Set while the bytes at hand end part way into a byte-order mark: the rest is to come.
    bool awaitingMark = false;
    while (i < size && m_stage != Stage::failed && !awaitingMark) {
        switch (m_stage) {
        case Stage::start: {
            // A byte-order mark may begin the file, as some editors write one.
            const std::string_view mark = json::byteOrderMark;
            const std::size_t seen = std::min(size - i, mark.size());
            if (std::string_view(data + i, seen) != mark.substr(0, seen)) {
                m_stage = Stage::beforeArray;
            } else if (seen < mark.size()) {
                awaitingMark = true;
            } else {
                i += seen;
                m_stage = Stage::beforeArray;
            }
            break;
        }
        case Stage::beforeArray:
            skipSpaces();
            if (i < size) {
                m_arrayStarted = data[i] == '[';
                m_stage = m_arrayStarted ? Stage::firstElement : Stage::failed;
                ++i;
            }
            break;
        case Stage::firstElement:
        case Stage::nextElement:
            skipSpaces();
            if (i == size)
                break;
            if (data[i] == ']' && m_stage == Stage::firstElement) {
                m_stage = Stage::afterArray;
                ++i;
            } else if (data[i] == ']' || data[i] == ',') {
                m_stage = Stage::failed;
            } else {
                m_stage = Stage::inElement;
                m_elementStart = i;
                m_depth = 0;
                m_inString = false;
                m_escaped = false;
            }
            break;
        case Stage::inElement:
            while (i < size) {
                if (m_inString) {
                    if (m_escaped) {
                        m_escaped = false;
                        ++i;
                        continue;
                    }
                    if (quote <= i) {
                        const void* found = std::memchr(data + i, '"', size - i);
                        quote = found ? std::size_t(static_cast<const char*>(found) - data) : size;
                    }
                    const void* backslash = std::memchr(data + i, '\\', quote - i);
                    if (backslash) {
                        i = std::size_t(static_cast<const char*>(backslash) - data) + 1;
                        m_escaped = true;
                    } else if (quote < size) {
                        i = quote + 1;
                        m_inString = false;
                    } else {
                        i = size;
                    }
                    continue;
                }
                const char c = data[i];
                if (c == '"') {
                    m_inString = true;
                } else if (c == '[' || c == '{') {
                    ++m_depth;
                } else if (c == ']' || c == '}') {
                    // At the outermost level a closing bracket ends the element (and should be the
                    // array's own); a mismatched one is the parser's to refuse, or the array's.
                    if (m_depth == 0) {
                        m_spans.emplace_back(m_elementStart, i);
                        m_stage = Stage::afterElement;
                        break;
                    }
                    --m_depth;
                } else if (c == ',' && m_depth == 0) {
                    m_spans.emplace_back(m_elementStart, i);
                    m_stage = Stage::afterElement;
                    break;
                }
                ++i;
            }
            break;
        case Stage::afterElement:
            m_stage = data[i] == ',' ? Stage::nextElement : data[i] == ']' ? Stage::afterArray : Stage::failed;
            ++i;
            break;
        case Stage::afterArray:
            skipSpaces();
            if (i < size)
                m_stage = Stage::failed;
            break;
        case Stage::failed:
            break;
        }
    }
    m_scanned = i;
    return m_stage == Stage::inElement ? m_elementStart : i;
}

void HistoryFile::Reader::decodeSpans(std::string_view window)
{
    // The elements found whole before the scan failed, if it did, are read all the same: a file
    // damaged part way keeps every entry before the damage.
    if (m_spans.empty())
        return;
    const std::size_t threads = slices::countFor(m_spans.size(), elementsPerThread, maxDecodeThreads);
    std::vector<std::vector<Entry>> parts(threads);
    std::vector<std::size_t> dropped(threads, 0);
    std::vector<char> broken(threads, 0);
    std::vector<std::exception_ptr> errors(threads);
    slices::run(m_spans.size(), threads, [&](std::size_t k, std::size_t from, std::size_t to) {
        // Nothing may leave a helper thread: what went wrong is rethrown on the caller's.
        try {
            ElementDecoder decoder;
            parts[k].reserve(to - from);
            for (std::size_t i = from; i < to; ++i) {
                const auto [begin, end] = m_spans[i];
                switch (decoder.decode(window.substr(begin, end - begin), parts[k])) {
                case ElementDecoder::Outcome::entry:
                    break;
                case ElementDecoder::Outcome::dropped:
                    ++dropped[k];
                    break;
                case ElementDecoder::Outcome::noJson:
                    // What the scan took for one element is no JSON: where the next begins
                    // is anyone's guess, so reading ends here.
                    broken[k] = 1;
                    return;
                }
            }
        } catch (...) {
            errors[k] = std::current_exception();
        }
    });
    m_spans.clear();
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
    // Slices after the first that broke read what lies past the damage: they are let go.
    const auto firstBroken = std::find(broken.begin(), broken.end(), 1);
    const std::size_t kept = firstBroken == broken.end() ? threads : std::size_t(firstBroken - broken.begin()) + 1;
    if (firstBroken != broken.end())
        m_broken = true;
    std::size_t total = m_entries.size();
    for (std::size_t k = 0; k < kept; ++k)
        total += parts[k].size();
    if (total > m_entries.capacity())
        m_entries.reserve(std::max(total, m_entries.capacity() + m_entries.capacity() / 2));
    for (std::size_t k = 0; k < kept; ++k) {
        m_dropped += dropped[k];
        std::move(parts[k].begin(), parts[k].end(), std::back_inserter(m_entries));
        std::vector<Entry>().swap(parts[k]);
    }
}

std::optional<HistoryFile::Reading> HistoryFile::read(QByteArrayView bytes)
{
    Reader reader;
    reader.feed(bytes);
    return reader.finish();
}

std::optional<std::vector<Entry>> HistoryFile::decode(QByteArrayView bytes)
{
    std::optional<Reading> reading = read(bytes);
    if (!reading || !reading->complete)
        return std::nullopt;
    return std::move(reading->entries);
}

std::vector<Entry> HistoryFile::collapsingDuplicates(std::vector<Entry> entries)
{
    // Kept entries are moved forward in place: a long history is not held twice.
    QHash<QString, std::size_t> positions;
    positions.reserve(qsizetype(entries.size()));
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& entry = entries[i];
        if (!entry.isImage() && !entry.value().isEmpty()) {
            // One lookup whether the text is new or not: the table grows exactly when it is.
            const qsizetype before = positions.size();
            std::size_t& position = positions[text::canonical(entry.value())];
            if (positions.size() == before) {
                Entry& first = entries[position];
                if (entry.pinnedAt && (!first.pinnedAt || *entry.pinnedAt < *first.pinnedAt))
                    first.pinnedAt = entry.pinnedAt;
                continue;
            }
            position = kept;
        }
        if (kept != i)
            entries[kept] = std::move(entry);
        ++kept;
    }
    entries.erase(entries.begin() + std::ptrdiff_t(kept), entries.end());
    return entries;
}

} // namespace qb
