// A long history as the state holds it: a generated history.json loaded through the state (not an
// in-memory vector), what that costs in time and memory, and a search pass over what it loaded.
//
// Memory counters are process-wide deltas taken around one load (after the heap was trimmed):
// "rss_MB" is VmRSS after the load, "hwm_MB" the peak (VmHWM, reset before the load), "heap_MB"
// the allocator's bytes in use, and "bytes/entry" what the loaded state holds per entry beyond
// the UTF-16 bytes of its texts, by the allocator's count (RSS can reuse pages freed earlier).
#include "store/AppState.h"
#include "store/DataFile.h"
#include "store/HistoryFile.h"
#include "util/Fuzzy.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <map>
#include <memory>
#include <random>

using namespace qb;

namespace {

enum class Mix {
    /// 60 % short words, links and paths, 35 % 80-character lines, 5 % 4 KiB paragraphs; a tenth
    /// outside ASCII; every tenth entry with two or three versions.
    realistic,
    /// Lines of about 120 characters (240 bytes as UTF-16), ASCII, one version each.
    lighter,
};

const QDateTime& clockTime()
{
    static const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    return now;
}

const QStringList& words()
{
    static const QStringList list = QStringLiteral(
        "the of and to in is it that for on was with as be at by this have from or one had not but what all "
        "were when we there can an your which their said if do will each about how up out them then she many "
        "some so these would other into has more her two like him see time could no make than first been its "
        "people water long little very after called just where most know through back much before good write "
        "commit merge branch rebase config server deploy invoice meeting password token README Makefile TODO "
        "FIXME localhost QString vector error build release number change answer point city play")
                                        .split(u' ', Qt::SkipEmptyParts);
    return list;
}

/// Words up to `length` characters; `accented` mixes in letters and quotes outside ASCII.
QString prose(std::mt19937& random, qsizetype length, bool accented)
{
    std::uniform_int_distribution<int> pick(0, int(words().size()) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    QString text;
    text.reserve(length + 16);
    while (text.size() < length) {
        const int p = percent(random);
        QString word = words()[pick(random)];
        if (p < 8)
            word[0] = word[0].toUpper();
        if (accented && p >= 90)
            word = p % 2 ? QStringLiteral("caf\u00e9 ") + word : QStringLiteral("\u201c%1\u201d").arg(word);
        text += word;
        text += p % 17 == 0 ? QStringLiteral(". ") : QStringLiteral(" ");
    }
    text.truncate(length);
    return text;
}

QString shortText(std::mt19937& random, bool accented)
{
    std::uniform_int_distribution<int> pick(0, int(words().size()) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    const QString& word = words()[pick(random)];
    const int p = percent(random);
    // A number drawn from a wide range keeps repeats (which the load merges) as rare as in use.
    const int number = std::uniform_int_distribution<int>(0, 999999)(random);
    QString text = p < 40 ? word + QString::number(number)
                   : p < 70 ? QStringLiteral("https://example.com/%1/%2?id=%3").arg(word).arg(words()[pick(random)]).arg(number)
                            : QStringLiteral("/home/user/projects/%1/src/%2%3.cpp").arg(word, words()[pick(random)]).arg(number);
    if (accented)
        text += QStringLiteral(" \u00fcber");
    return text;
}

QString makeText(std::mt19937& random, Mix mix)
{
    std::uniform_int_distribution<int> percent(0, 99);
    if (mix == Mix::lighter)
        return prose(random, std::uniform_int_distribution<int>(40, 200)(random), false);
    const int kind = percent(random);
    const bool accented = percent(random) < 10;
    if (kind < 60)
        return shortText(random, accented);
    return prose(random, kind < 95 ? 80 : 4096, accented);
}

std::vector<Entry> makeHistory(int count, Mix mix)
{
    std::mt19937 random(20261214);
    std::vector<Entry> history;
    history.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        Entry entry;
        const QDateTime date = clockTime().addSecs(-qint64(i) * 61);
        entry.current().value = makeText(random, mix);
        entry.current().date = date;
        if (mix == Mix::realistic && i % 10 == 0) {
            const int older = 1 + i / 10 % 2;
            for (int v = 1; v <= older; ++v)
                entry.versions.push_back(EntryVersion{.value = makeText(random, mix), .date = date.addSecs(-v * 7)});
        }
        history.push_back(std::move(entry));
    }
    return history;
}

/// A data folder holding a generated history.json, made once per shape.
QString dataFolder(int count, Mix mix)
{
    static std::map<std::pair<int, Mix>, std::unique_ptr<QTemporaryDir>> folders;
    auto& folder = folders[{count, mix}];
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        DataFile::write(HistoryFile::encode(makeHistory(count, mix)), folder->filePath(QStringLiteral("history.json")));
    }
    return folder->path();
}

std::unique_ptr<AppState> load(const QString& folder)
{
    return std::make_unique<AppState>(AppState::Environment{.dataFolder = folder, .clock = [] { return clockTime(); }});
}

/// Kibibytes of a line of /proc/self/status ("VmRSS", "VmHWM").
double statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').front().toDouble();
    return 0;
}

/// Bytes the allocator has handed out and not had back, in every arena.
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

qint64 textBytes(const History& history)
{
    qint64 bytes = 0;
    for (const Entry& entry : history)
        for (const EntryVersion& version : entry.versions)
            bytes += version.value.size() * qint64(sizeof(QChar));
    return bytes;
}

void BM_LoadHistoryIntoState(benchmark::State& state)
{
    const int count = int(state.range(0));
    const Mix mix = Mix(state.range(1));
    const QString folder = dataFolder(count, mix);

    // What any first load touches once (libraries' data, the state's own set-up) is not the history's.
    static const bool warmedUp = [] {
        QTemporaryDir empty;
        return load(empty.path())->files().isLoaded();
    }();
    benchmark::DoNotOptimize(warmedUp);
    malloc_trim(0);
    resetPeak();
    const double before = statusKiB("VmRSS");
    const double heapBefore = heapInUse();
    auto measured = load(folder);
    const double heapAfter = heapInUse();
    const double after = statusKiB("VmRSS");
    const double peak = statusKiB("VmHWM");
    const qint64 texts = textBytes(measured->history());
    const qsizetype entries = qsizetype(measured->history().size());
    measured.reset();

    for (auto _ : state) {
        auto app = load(folder);
        benchmark::DoNotOptimize(app->files().isLoaded());
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    const double mb = 1024.0 * 1024.0;
    state.counters["entries"] = double(entries);
    state.counters["file_MB"] = double(QFileInfo(folder + QStringLiteral("/history.json")).size()) / mb;
    state.counters["text_MB"] = double(texts) / mb;
    state.counters["rss_MB"] = (after - before) / 1024.0;
    state.counters["hwm_MB"] = (peak - before) / 1024.0;
    state.counters["heap_MB"] = (heapAfter - heapBefore) / mb;
    state.counters["bytes/entry"] = (heapAfter - heapBefore - double(texts)) / double(entries);
}
BENCHMARK(BM_LoadHistoryIntoState)
    ->ArgNames({"entries", "mix"})
    ->Args({10000, int(Mix::realistic)})
    ->Args({100000, int(Mix::realistic)})
    ->Args({10000, int(Mix::lighter)})
    ->Args({100000, int(Mix::lighter)})
    ->Unit(benchmark::kMillisecond);

const QStringList queries = {QStringLiteral("e"), QStringLiteral("go"), QStringLiteral("todo"),
                             QStringLiteral("commit merge"), QStringLiteral("caf\u00e9"), QStringLiteral("wxyzqj")};

/// One keystroke's pass over the loaded history: every entry's text scored against the query.
void BM_SearchLoadedState(benchmark::State& state)
{
    static std::map<std::pair<int, Mix>, std::unique_ptr<AppState>> loaded;
    const int count = int(state.range(0));
    const Mix mix = Mix(state.range(1));
    auto& app = loaded[{count, mix}];
    if (!app)
        app = load(dataFolder(count, mix));
    const QString& typed = queries[int(state.range(2))];
    const FuzzyQuery query(typed);
    qint64 matched = 0;
    for (auto _ : state) {
        matched = 0;
        for (const Entry& entry : app->history()) {
            const auto match = fuzzy::matchContent(query, entry.value());
            matched += match.has_value();
            benchmark::DoNotOptimize(match);
        }
    }
    state.SetLabel(QStringLiteral("\"%1\": %2 of %3").arg(typed).arg(matched).arg(app->history().size()).toStdString());
}
BENCHMARK(BM_SearchLoadedState)
    ->ArgNames({"entries", "mix", "query"})
    ->ArgsProduct({{10000, 100000}, {int(Mix::realistic), int(Mix::lighter)}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond);

/// The same pass over search texts prepared once beforehand, answering yes or no, as the overlay
/// tests each entry of the history.
void BM_SearchPreparedState(benchmark::State& state)
{
    static std::map<std::pair<int, Mix>, std::vector<fuzzy::PreparedText>> prepared;
    const int count = int(state.range(0));
    const Mix mix = Mix(state.range(1));
    auto& texts = prepared[{count, mix}];
    if (texts.empty()) {
        const auto app = load(dataFolder(count, mix));
        for (const Entry& entry : app->history())
            texts.emplace_back(entry.value());
    }
    const QString& typed = queries[int(state.range(2))];
    const FuzzyQuery query(typed);
    qint64 matched = 0;
    for (auto _ : state) {
        matched = 0;
        for (const fuzzy::PreparedText& text : texts)
            matched += fuzzy::containsContent(query, text);
    }
    state.SetLabel(QStringLiteral("\"%1\": %2 of %3").arg(typed).arg(matched).arg(texts.size()).toStdString());
}
BENCHMARK(BM_SearchPreparedState)
    ->ArgNames({"entries", "mix", "query"})
    ->ArgsProduct({{10000, 100000}, {int(Mix::realistic), int(Mix::lighter)}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond);

} // namespace

#include "ApplicationMain.h"
