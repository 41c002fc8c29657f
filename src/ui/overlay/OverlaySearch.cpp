#include "ui/overlay/OverlaySearch.h"

#include "util/FuzzyQuery.h"
#include "util/Text.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace qb {

namespace {

/// One pass cut into parts. Shared with the helpers, since one the system wakes late may still
/// come looking for a part after the pass is over; it finds none and touches nothing else.
struct Pass {
    explicit Pass(int parts) : parts(parts) {}
    const int parts;
    std::atomic<int> next{0};
    int done = 0;
    std::mutex mutex;
    std::condition_variable finished;
    /// Valid until every part is done.
    const std::function<void(int)>* run = nullptr;

    /// Runs parts until none is left.
    void work()
    {
        for (int part = next.fetch_add(1); part < parts; part = next.fetch_add(1)) {
            (*run)(part);
            const std::lock_guard lock(mutex);
            if (++done == parts)
                finished.notify_all();
        }
    }
};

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
    // Kept for the run, so no keystroke waits for a thread to be made.
    m_pool.setExpiryTimeout(-1);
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
    // both lists side by side finds nearly every entry's old text; those not found are prepared
    // anew, split over the pool, since at start-up that is every entry of a long history.
    std::vector<Prepared> entries(history.size());
    std::vector<int> fresh;
    size_t old = 0;
    for (size_t position = 0; position < history.size(); ++position) {
        const Entry& entry = history[position];
        Prepared* found = nullptr;
        for (size_t look = old; look < std::min(old + 2, m_entries.size()); ++look) {
            if (m_entries[look].id == entry.id) {
                found = &m_entries[look];
                old = look + 1;
                break;
            }
        }
        if (found && isCurrent(*found, entry))
            entries[position] = std::move(*found);
        else
            fresh.push_back(int(position));
    }
    split(int(fresh.size()), [&](int first, int end, int) {
        for (int k = first; k < end; ++k) {
            const auto position = size_t(fresh[size_t(k)]);
            entries[position] = prepare(history[position]);
        }
    });
    m_entries = std::move(entries);
    ++m_generation;
}

int OverlaySearch::split(int count, const std::function<void(int first, int end, int part)>& test)
{
    const int parts = std::max(1, (count + partSize - 1) / partSize);
    const std::function<void(int)> run = [&](int part) {
        test(part * partSize, std::min(count, (part + 1) * partSize), part);
    };
    if (parts == 1) {
        run(0);
        return 1;
    }
    auto pass = std::make_shared<Pass>(parts);
    pass->run = &run;
    for (int helper = 0; helper < std::min(helperThreads, parts - 1); ++helper)
        m_pool.start([pass] { pass->work(); });
    pass->work();
    std::unique_lock lock(pass->mutex);
    pass->finished.wait(lock, [&] { return pass->done == parts; });
    return parts;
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

    std::vector<std::vector<int>> found(size_t(std::max(1, (count + partSize - 1) / partSize)));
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
    std::vector<std::array<int, 4>> counts(size_t(std::max(1, (int(m_entries.size()) + partSize - 1) / partSize)));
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
