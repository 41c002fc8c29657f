#include "ui/OverlaySearch.h"

#include "util/FuzzyQuery.h"
#include "util/Text.h"

#include <algorithm>

namespace qb {

namespace {

/// Passes shorter than this stay on the main thread: handing work over costs more than it saves.
constexpr int shortestSplitPass = 4096;

/// The query's words as the matcher reads them: lower-cased, cut at white space, each a list of
/// characters in canonical form.
std::vector<QStringList> wordsOf(const QString& query)
{
    std::vector<QStringList> words;
    const QString lowered = text::lowercased(query);
    qsizetype start = -1;
    auto close = [&](qsizetype end) {
        if (start < 0)
            return;
        QStringList characters = text::characters(QStringView(lowered).mid(start, end - start));
        for (QString& character : characters)
            character = text::canonical(character);
        words.push_back(std::move(characters));
        start = -1;
    };
    for (qsizetype i = 0; i < lowered.size();) {
        const char32_t c = text::firstCodePoint(QStringView(lowered).mid(i));
        const qsizetype width = c > 0xFFFF ? 2 : 1;
        if (text::isWhitespaceOrNewline(c))
            close(i);
        else if (start < 0)
            start = i;
        i += width;
    }
    close(lowered.size());
    return words;
}

/// Whether every text that holds `longer` also holds `shorter`: the same words, the last of
/// `shorter` a beginning of its counterpart, characters whole. Words are found in order, each at
/// its first place after the one before, so the longer query's places fit the shorter one.
bool extends(const std::vector<QStringList>& longer, const std::vector<QStringList>& shorter)
{
    if (shorter.empty() || shorter.size() > longer.size())
        return false;
    const size_t last = shorter.size() - 1;
    for (size_t i = 0; i < last; ++i)
        if (shorter[i] != longer[i])
            return false;
    const QStringList& word = shorter[last];
    const QStringList& counterpart = longer[last];
    return word.size() <= counterpart.size() && std::equal(word.begin(), word.end(), counterpart.begin());
}

} // namespace

OverlaySearch::OverlaySearch()
{
    m_pool.setMaxThreadCount(helperThreads);
    m_pool.setObjectName(QStringLiteral("overlay-search"));
}

OverlaySearch::~OverlaySearch() { m_pool.waitForDone(); }

QString OverlaySearch::searchText(const Entry& entry)
{
    if (entry.isSecret())
        return {};
    if (const auto& image = entry.current().image) {
        QString text = image->label();
        if (image->text && !image->text->isEmpty())
            text += u'\n' + *image->text;
        return text;
    }
    return entry.value();
}

bool OverlaySearch::isCurrent(const Prepared& prepared, const Entry& entry)
{
    // The prepared text holds on to the buffer it was made from, so a value that still shares it
    // is the same value; anything that changes a value makes a new buffer.
    const EntryVersion& current = entry.current();
    if (prepared.id != entry.id || prepared.secret != entry.isSecret() || prepared.image != current.image)
        return false;
    return current.image || prepared.secret || prepared.text.text().constData() == current.value.constData();
}

OverlaySearch::Prepared OverlaySearch::prepare(const Entry& entry)
{
    return Prepared{.id = entry.id,
                    .text = fuzzy::PreparedText(searchText(entry)),
                    .image = entry.current().image,
                    .kind = overlayKind(entry),
                    .secret = entry.isSecret()};
}

void OverlaySearch::update(const History& history)
{
    // Changes keep most entries in their order: one put on top, taken out or moved up. Walking
    // both lists side by side finds nearly every entry's old text; one not found is prepared anew.
    std::vector<Prepared> entries;
    entries.reserve(history.size());
    size_t old = 0;
    for (const Entry& entry : history) {
        Prepared* found = nullptr;
        for (size_t look = old; look < std::min(old + 2, m_entries.size()); ++look) {
            if (m_entries[look].id == entry.id) {
                found = &m_entries[look];
                old = look + 1;
                break;
            }
        }
        entries.push_back(found && isCurrent(*found, entry) ? std::move(*found) : prepare(entry));
    }
    m_entries = std::move(entries);
    ++m_generation;
}

template <class Test> void OverlaySearch::split(int count, Test&& test)
{
    const int parts = count < shortestSplitPass ? 1 : helperThreads + 1;
    const int size = (count + parts - 1) / parts;
    for (int part = 1; part < parts; ++part)
        m_pool.start([&test, part, size, count] { test(part * size, std::min(count, (part + 1) * size), part); });
    test(0, std::min(count, size), 0);
    m_pool.waitForDone();
}

const std::vector<int>& OverlaySearch::matches(const QString& query, std::optional<OverlayFilter> filter)
{
    std::vector<QStringList> words = wordsOf(query);
    const bool narrowing = m_hasLast && m_lastGeneration == m_generation && m_lastFilter == filter
                           && extends(words, m_lastWords);
    const FuzzyQuery prepared(query);
    std::vector<int> candidates;
    if (narrowing)
        candidates.swap(m_matches);
    const int count = narrowing ? int(candidates.size()) : int(m_entries.size());

    std::array<std::vector<int>, helperThreads + 1> found;
    split(count, [&](int first, int end, int part) {
        std::vector<int>& out = found[size_t(part)];
        for (int k = first; k < end; ++k) {
            const int position = narrowing ? candidates[size_t(k)] : k;
            const Prepared& entry = m_entries[size_t(position)];
            if (filter && entry.kind != *filter)
                continue;
            if (fuzzy::containsContent(prepared, entry.text))
                out.push_back(position);
        }
    });
    m_matches.clear();
    for (const std::vector<int>& part : found)
        m_matches.insert(m_matches.end(), part.begin(), part.end());

    m_narrowed = narrowing;
    m_lastWords = std::move(words);
    m_lastFilter = filter;
    m_lastGeneration = m_generation;
    m_hasLast = true;
    return m_matches;
}

std::array<int, 4> OverlaySearch::kindCounts(const QString& query)
{
    const FuzzyQuery prepared(query);
    std::array<std::array<int, 4>, helperThreads + 1> counts{};
    split(int(m_entries.size()), [&](int first, int end, int part) {
        for (int k = first; k < end; ++k) {
            const Prepared& entry = m_entries[size_t(k)];
            if (entry.kind != OverlayFilter::variable && fuzzy::containsContent(prepared, entry.text))
                ++counts[size_t(part)][size_t(entry.kind)];
        }
    });
    std::array<int, 4> total{};
    for (const auto& part : counts)
        for (size_t kind = 0; kind < total.size(); ++kind)
            total[kind] += part[kind];
    return total;
}

} // namespace qb
