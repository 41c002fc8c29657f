#include "store/HistoryFile.h"

#include "util/Slices.h"
#include "util/Text.h"

#include <QHash>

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

/// Parses elements one at a time, each into an arena that is let go before the next, and decodes
/// each on its own as `ConfigFile::decodeEach` does: one that fails to decode is dropped.
class ElementDecoder {
public:
    ElementDecoder()
        : m_scratch(elementArenaBytes)
        , m_parser(boost::json::storage_ptr(), options())
    {
    }

    /// Answers false when the bytes are not exactly one JSON value.
    bool decode(std::string_view element, std::vector<Entry>& into)
    {
        boost::json::monotonic_resource arena(m_scratch.data(), m_scratch.size());
        m_parser.reset(&arena);
        boost::system::error_code error;
        m_parser.write(element.data(), element.size(), error);
        if (error) {
            m_parser.reset();
            return false;
        }
        {
            const json::Value value = m_parser.release();
            try {
                into.push_back(Entry::fromJson(value));
            } catch (const std::exception&) {
            }
        }
        m_parser.reset();
        return true;
    }

private:
    /// Every element is one level inside the array: the whole file may nest `json::maxDepth` deep.
    static boost::json::parse_options options()
    {
        boost::json::parse_options options = json::parseOptions();
        options.max_depth -= 1;
        return options;
    }

    std::vector<unsigned char> m_scratch;
    boost::json::parser m_parser;
};

} // namespace

bool HistoryFile::Reader::feed(QByteArrayView bytes)
{
    if (m_stage == Stage::failed)
        return false;
    std::size_t kept = 0;
    if (m_pending.isEmpty()) {
        // The usual case for a whole file: its elements are read where they lie.
        const std::string_view window(bytes.data(), std::size_t(bytes.size()));
        kept = scan(window);
        decodeSpans(window);
        if (m_stage != Stage::failed)
            m_pending = QByteArray(bytes.data() + kept, bytes.size() - qsizetype(kept));
    } else {
        m_pending.append(bytes);
        const std::string_view window(m_pending.constData(), std::size_t(m_pending.size()));
        kept = scan(window);
        decodeSpans(window);
        m_pending.remove(0, qsizetype(kept));
    }
    if (m_stage == Stage::failed) {
        m_pending = QByteArray();
        return false;
    }
    m_scanned -= kept;
    m_elementStart -= std::min(m_elementStart, kept);
    return true;
}

std::optional<std::vector<Entry>> HistoryFile::Reader::finish()
{
    if (m_stage != Stage::afterArray)
        return std::nullopt;
    m_pending = QByteArray();
    return collapsingDuplicates(std::move(m_entries));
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
    while (i < size && m_stage != Stage::failed) {
        switch (m_stage) {
        case Stage::beforeArray:
            skipSpaces();
            if (i < size) {
                m_stage = data[i] == '[' ? Stage::firstElement : Stage::failed;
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
    if (m_spans.empty() || m_stage == Stage::failed)
        return;
    const std::size_t threads = slices::countFor(m_spans.size(), elementsPerThread, maxDecodeThreads);
    std::vector<std::vector<Entry>> parts(threads);
    std::vector<char> unparsed(threads, 0);
    std::vector<std::exception_ptr> errors(threads);
    slices::run(m_spans.size(), threads, [&](std::size_t k, std::size_t from, std::size_t to) {
        // Nothing may leave a helper thread: what went wrong is rethrown on the caller's.
        try {
            ElementDecoder decoder;
            parts[k].reserve(to - from);
            for (std::size_t i = from; i < to; ++i) {
                const auto [begin, end] = m_spans[i];
                if (!decoder.decode(window.substr(begin, end - begin), parts[k])) {
                    unparsed[k] = 1;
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
    if (std::find(unparsed.begin(), unparsed.end(), 1) != unparsed.end()) {
        m_stage = Stage::failed;
        m_entries = {};
        return;
    }
    std::size_t total = m_entries.size();
    for (const auto& part : parts)
        total += part.size();
    if (total > m_entries.capacity())
        m_entries.reserve(std::max(total, m_entries.capacity() + m_entries.capacity() / 2));
    for (auto& part : parts) {
        std::move(part.begin(), part.end(), std::back_inserter(m_entries));
        std::vector<Entry>().swap(part);
    }
}

std::optional<std::vector<Entry>> HistoryFile::decode(QByteArrayView bytes)
{
    Reader reader;
    reader.feed(bytes);
    return reader.finish();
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
