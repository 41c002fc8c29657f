// An items file handed to the program, up to its "Import Items" window, as the program does it:
// the controller reads and checks the file on its queue, then the window is built over the file's
// rows and shown (off screen). Files of 20,000, 100,000 and 400,000 abbreviations of about 230
// bytes each (the last one about 90 MB):
//   file_MiB    the file's size;
//   window_ms   wall time from `open` until the window is shown;
//   stall_ms    the longest the main thread went without turning its event loop, from `open`
//               through the window's first frame and one tick;
//   tick_ms     one row ticked, with the window's counts and footer brought up to date;
//   close_ms    the window closed and everything it held freed;
//   peak_MiB    the most resident memory above what the program held before `open`;
//   settled_MiB what stays resident with the window open.
// window_ms should grow with the file, stall_ms and the memory figures stay a small multiple
// of what the rows need, and tick_ms not grow with the rows at all.
//
// searchWindow opens the same window over 100,000 and 400,000 rows, then takes each step of a
// search as the user does, and reports for each the longest the main thread went without
// turning its event loop, from the step until the list shows what it asked for and has drawn it:
//   key_ms      the slowest of the keystrokes typing ";a1234", one character at a time;
//   none_ms, all_ms  "None", then "All", over what the search found;
//   clear_ms    the search emptied again;
//   fold_ms     the abbreviations' section folded, then unfolded (the slower of the two);
//   none_list_ms, all_list_ms  "None", then "All", over the whole list, no search.
//   none_section_ms, all_section_ms  the same through the one section's own "None" and "All".
// None of them should pass a quarter of a second. Besides, how long until the list shows what
// was asked (work off the main thread, while the window answers):
//   key_shown_ms  the slowest keystroke's, clear_shown_ms, fold_shown_ms.
//
// tickWindow opens files of 40,000 and 400,000 items of every kind (a quarter each of actions
// filed in folders of 1,000, triggers filed likewise and each running the action beside it,
// variables and abbreviations) and takes each "None" then "All" as the user does, reporting the longest
// the main thread went without turning its event loop:
//   list_none_ms, list_all_ms        the list's, no search;
//   section_none_ms, section_all_ms  the actions' section's;
//   folder_none_ms, folder_all_ms    one folder of actions;
//   found_none_ms, found_all_ms      the list's, over a search that finds four triggers in ten.
// None of them should pass a quarter of a second.
//
// strandWindow: see there.
//
// With --write-items=PATH --rows=N it writes such a file and exits, to hand to the program.
#include "ProcessMemory.h"

#include "items/ItemBundle.h"
#include "platform/Notices.h"
#include "store/AppState.h"
#include "ui/windows/ItemChecklistView.h"
#include "ui/windows/ItemTransferController.h"
#include "ui/windows/ItemTransferPanels.h"
#include "ui/windows/ItemWindows.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <cstring>

using namespace qb;

namespace {

QByteArray itemsFile(int rows)
{
    ItemBundle bundle;
    bundle.abbreviations.reserve(std::size_t(rows));
    for (int i = 0; i < rows; ++i) {
        Abbreviation abbreviation;
        abbreviation.typed = QStringLiteral(";a%1").arg(i);
        abbreviation.expansion =
            QStringLiteral("Expansion %1: kind regards from the team, with the address and the hours of the office "
                           "on two lines\nand a closing line that makes the row as long as a real one tends to be.")
                .arg(i);
        bundle.abbreviations.push_back(std::move(abbreviation));
    }
    return bundle.data();
}

/// `rows` items, a quarter of each kind; actions and triggers filed in folders of 1,000.
QByteArray mixedItemsFile(int rows)
{
    ItemBundle bundle;
    const int each = rows / 4;
    for (int i = 0; i < each; ++i) {
        Action action;
        action.name = QStringLiteral("act-%1").arg(i);
        action.kind = ActionKind::substitute;
        action.folder = QStringLiteral("Group %1/Part %2").arg(i / 10000).arg(i / 1000 % 10);
        bundle.actions.push_back(std::move(action));
        Trigger trigger;
        trigger.name = QStringLiteral("When %1 is copied").arg(i);
        trigger.folder = QStringLiteral("Group %1").arg(i / 1000);
        trigger.actionNames = {QStringLiteral("act-%1").arg(i)};
        bundle.triggers.push_back(std::move(trigger));
        bundle.variables.push_back(ItemBundle::Variable{.name = QStringLiteral("var%1").arg(i),
                                                        .value = QStringLiteral("value %1").arg(i)});
        bundle.abbreviations.push_back(
            Abbreviation{.typed = QStringLiteral(";m%1").arg(i), .expansion = QStringLiteral("expansion %1").arg(i)});
    }
    return bundle.data();
}

/// `actions` actions, and `triggers` triggers each running three of them in turn; all at the
/// top level and numbered, as a file written by a script tends to be.
QByteArray strandingItemsFile(int actions, int triggers)
{
    ItemBundle bundle;
    for (int i = 0; i < actions; ++i) {
        Action action;
        action.name = QStringLiteral("step-%1").arg(i);
        action.kind = ActionKind::substitute;
        bundle.actions.push_back(std::move(action));
    }
    for (int i = 0; i < triggers; ++i) {
        Trigger trigger;
        // Numbered ids, as a script writes them: the number in the first word and the last.
        trigger.id = QUuid::fromString(QString::asprintf("%08X-0000-4000-8000-0000%08X", i + 1, i + 1));
        trigger.name = QStringLiteral("Tidy copy %1").arg(i);
        for (int k = 0; k < 3; ++k)
            trigger.actionNames.append(QStringLiteral("step-%1").arg((3 * i + k) % actions));
        bundle.triggers.push_back(std::move(trigger));
    }
    return bundle.data();
}

using qbbench::resetPeak;
using qbbench::settle;
using qbbench::statusMiB;

class NoNotices : public Notices {
public:
    void show(const QString&, Tone, double) override {}
    void hide() override {}
};

class FailingPanels : public ItemTransferPanels {
public:
    void chooseExportFile(const QString&, Chosen) override {}
    void chooseImportFile(Chosen) override {}
    void alert(const QString& message, const QString& informative) override
    {
        std::fprintf(stderr, "%s %s\n", qPrintable(message), qPrintable(informative));
        std::abort();
    }
};

/// An items file of the bytes given, a state to import it into and the windows' services.
struct ItemsFileBench {
    explicit ItemsFileBench(const QByteArray& bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0)
            std::abort();
    }

    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("items.json"));
    AppState state{AppState::Environment{.dataFolder = folder.filePath(QStringLiteral("data"))}};
    NoNotices notices;
    FailingPanels panels;
};

void openItemsFile(benchmark::State& run)
{
    const int rows = int(run.range(0));
    ItemsFileBench bench(itemsFile(rows));
    const QString& path = bench.path;
    const double fileMiB = double(QFileInfo(path).size()) / (1 << 20);
    AppState& state = bench.state;
    NoNotices& notices = bench.notices;
    FailingPanels& panels = bench.panels;

    for (auto _ : run) {
        ItemTransferController controller(notices, panels);
        settle();
        const double before = statusMiB("VmRSS");
        resetPeak();

        // The gaps between turns of the event loop: a zero timer fires at every turn.
        QElapsedTimer sinceTurn;
        qint64 stall = 0;
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            stall = std::max(stall, sinceTurn.restart());
        });
        QElapsedTimer clock;
        clock.start();
        sinceTurn.start();
        turns.start();
        controller.open(path, state);
        while (!controller.importWindow() || !controller.importWindow()->isVisible())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Its first frame drawn.
        QCoreApplication::processEvents();
        const double windowMs = double(clock.nsecsElapsed()) / 1e6;
        const double peak = statusMiB("VmHWM") - before;

        ItemImportWindow* window = controller.importWindow();
        ItemChecklistLines* lines = window->checklist()->lines();
        QModelIndex item;
        for (int row = 0; row < lines->rowCount() && !item.isValid(); ++row)
            if (lines->index(row).data(Qt::CheckStateRole).isValid())
                item = lines->index(row);
        QElapsedTimer tick;
        tick.start();
        lines->setData(item, Qt::Unchecked, Qt::CheckStateRole);
        QCoreApplication::processEvents();
        const double tickMs = double(tick.nsecsElapsed()) / 1e6;
        // The gap the tick left, seen by the timer's next turn.
        QCoreApplication::processEvents();
        turns.stop();
        if (window->summary()->text() != QStringLiteral("%1 items to import.").arg(rows - 1))
            std::abort();
        settle();
        const double settled = statusMiB("VmRSS") - before;

        run.counters["file_MiB"] = fileMiB;
        run.counters["window_ms"] = windowMs;
        run.counters["stall_ms"] = double(stall);
        run.counters["tick_ms"] = tickMs;
        run.counters["peak_MiB"] = peak;
        run.counters["settled_MiB"] = settled;
        run.SetIterationTime(windowMs / 1000);
        QElapsedTimer closing;
        closing.start();
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        run.counters["close_ms"] = double(closing.nsecsElapsed()) / 1e6;
    }
}
BENCHMARK(openItemsFile)
    ->Arg(20000)
    ->Arg(100000)
    ->Arg(400000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// Stops the run when the window does not show what it should.
void require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "searchWindow: %s\n", what);
    std::abort();
}

/// A step of the user's, as the main thread lived it.
struct Step {
    /// The longest the main thread went without turning its event loop.
    double holdMs = 0;
    /// From the step until the list showed what it asked for.
    double shownMs = 0;
};

/// Takes `step`, turns the event loop until the checklist shows what the step asked for, then
/// a little longer, so that the list lays out and draws what it shows.
Step measure(ItemChecklistView& checklist, const std::function<void()>& step)
{
    QElapsedTimer sinceTurn;
    qint64 hold = 0;
    // A zero timer fires at every turn of the loop.
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] { hold = std::max(hold, sinceTurn.nsecsElapsed()); sinceTurn.restart(); });
    QElapsedTimer clock;
    turns.start();
    clock.start();
    sinceTurn.start();
    step();
    while (checklist.isListing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double shown = double(clock.nsecsElapsed()) / 1e6;
    checklist.list()->viewport()->update();
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 50)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    turns.stop();
    return Step{double(hold) / 1e6, shown};
}

/// The import window of the file at `path`, opened and drawn, with its list's All and None.
struct OpenWindow {
    ItemImportWindow* window = nullptr;
    QPushButton* all = nullptr;
    QPushButton* none = nullptr;

    /// Stops the run unless the summary says `ticked` items are to be imported.
    void summaryIs(int ticked) const
    {
        require(window->summary()->text() == tickedSummary(ticked, QStringLiteral("import")),
                qPrintable(window->summary()->text()));
    }
};

OpenWindow openWindow(ItemTransferController& controller, const QString& path, AppState& state)
{
    controller.open(path, state);
    while (!controller.importWindow() || !controller.importWindow()->isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    OpenWindow opened{.window = controller.importWindow()};
    for (QPushButton* button : opened.window->checklist()->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("All"))
            opened.all = button;
        else if (button->text() == QStringLiteral("None"))
            opened.none = button;
    }
    require(opened.all && opened.none, "no All and None");
    return opened;
}

void searchWindow(benchmark::State& run)
{
    const int rows = int(run.range(0));
    ItemsFileBench bench(itemsFile(rows));
    const QString& path = bench.path;
    AppState& state = bench.state;
    NoNotices& notices = bench.notices;
    FailingPanels& panels = bench.panels;

    for (auto _ : run) {
        ItemTransferController controller(notices, panels);
        const OpenWindow opened = openWindow(controller, path, state);
        ItemImportWindow* window = opened.window;
        ItemChecklistView& checklist = *window->checklist();
        QLineEdit* search = checklist.searchField();
        QPushButton* all = opened.all;
        QPushButton* none = opened.none;
        auto summaryIs = [&](int ticked) { opened.summaryIs(ticked); };

        Step key;
        const QString typed = QStringLiteral(";a1234");
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            const Step one = measure(checklist, [&] { search->setText(typed.left(length)); });
            key.holdMs = std::max(key.holdMs, one.holdMs);
            key.shownMs = std::max(key.shownMs, one.shownMs);
        }
        // Found: ";a1234" and ";a12340" to ";a12349" (and to ";a123499" at 400,000).
        const ItemChecklist::Count found = checklist.lines()->shownCount();
        require(found.total == (rows > 123499 ? 111 : 11), qPrintable(QString::number(found.total) + QStringLiteral(" found")));
        const Step noneFound = measure(checklist, [&] { none->click(); });
        summaryIs(rows - int(found.total));
        const Step allFound = measure(checklist, [&] { all->click(); });
        summaryIs(rows);
        const Step clear = measure(checklist, [&] { search->clear(); });
        require(checklist.lines()->shownCount().total == rows, "not every row back");
        const QString key_ = ItemChecklist::foldKey(ItemCategory::abbreviations);
        const Step folded = measure(checklist, [&] { checklist.fold(key_); });
        const Step unfolded = measure(checklist, [&] { checklist.fold(key_); });
        const Step noneList = measure(checklist, [&] { none->click(); });
        summaryIs(0);
        const Step allList = measure(checklist, [&] { all->click(); });
        summaryIs(rows);
        // The one section's own buttons, in a file of one kind.
        const std::vector<ItemChecklist::Row>& section = *checklist.lines()->line(0).rows;
        const Step noneSection = measure(checklist, [&] { checklist.tickAll(section, false); });
        summaryIs(0);
        const Step allSection = measure(checklist, [&] { checklist.tickAll(section, true); });
        summaryIs(rows);

        run.counters["key_ms"] = key.holdMs;
        run.counters["none_ms"] = noneFound.holdMs;
        run.counters["all_ms"] = allFound.holdMs;
        run.counters["clear_ms"] = clear.holdMs;
        run.counters["fold_ms"] = std::max(folded.holdMs, unfolded.holdMs);
        run.counters["none_list_ms"] = noneList.holdMs;
        run.counters["all_list_ms"] = allList.holdMs;
        run.counters["none_section_ms"] = noneSection.holdMs;
        run.counters["all_section_ms"] = allSection.holdMs;
        run.counters["key_shown_ms"] = key.shownMs;
        run.counters["clear_shown_ms"] = clear.shownMs;
        run.counters["fold_shown_ms"] = std::max(folded.shownMs, unfolded.shownMs);
        run.SetIterationTime(key.holdMs / 1000);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(searchWindow)->Arg(100000)->Arg(400000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void tickWindow(benchmark::State& run)
{
    const int rows = int(run.range(0));
    ItemsFileBench bench(mixedItemsFile(rows));
    const QString& path = bench.path;
    AppState& state = bench.state;
    NoNotices& notices = bench.notices;
    FailingPanels& panels = bench.panels;

    for (auto _ : run) {
        ItemTransferController controller(notices, panels);
        const OpenWindow opened = openWindow(controller, path, state);
        ItemImportWindow* window = opened.window;
        ItemChecklistView& checklist = *window->checklist();
        QPushButton* all = opened.all;
        QPushButton* none = opened.none;
        auto summaryIs = [&](int ticked) { opened.summaryIs(ticked); };
        auto rowsOf = [&](ItemChecklistLines::Kind kind, ItemCategory category) {
            for (int at = 0; at < checklist.lines()->rowCount(); ++at) {
                const ItemChecklistLines::Line& line = checklist.lines()->line(at);
                if (line.kind == kind && line.category == category)
                    return line.rows;
            }
            require(false, "no such line");
            return static_cast<const std::vector<ItemChecklist::Row>*>(nullptr);
        };
        const int each = rows / 4;

        const Step listNone = measure(checklist, [&] { none->click(); });
        summaryIs(0);
        const Step listAll = measure(checklist, [&] { all->click(); });
        summaryIs(rows);
        const auto* actions = rowsOf(ItemChecklistLines::Kind::header, ItemCategory::actions);
        // Unticking the actions unticks the triggers that run them.
        const Step sectionNone = measure(checklist, [&] { checklist.tickAll(*actions, false); });
        summaryIs(rows - 2 * each);
        const Step sectionAll = measure(checklist, [&] { checklist.tickAll(*actions, true); });
        summaryIs(rows - each);
        const auto* group = rowsOf(ItemChecklistLines::Kind::folder, ItemCategory::actions);
        const auto groupRows = int(group->size());
        const Step folderNone = measure(checklist, [&] { checklist.tickAll(*group, false); });
        summaryIs(rows - each - groupRows);
        const Step folderAll = measure(checklist, [&] { checklist.tickAll(*group, true); });
        summaryIs(rows - each);
        measure(checklist, [&] { all->click(); });
        summaryIs(rows);
        // The triggers whose number holds a 7, by the fuzzy match of their titles.
        measure(checklist, [&] { checklist.searchField()->setText(QStringLiteral("7 is copied")); });
        const ItemChecklist::Count found = checklist.lines()->shownCount();
        require(found.total > 0, "nothing found");
        const Step foundNone = measure(checklist, [&] { none->click(); });
        summaryIs(rows - int(found.total));
        const Step foundAll = measure(checklist, [&] { all->click(); });
        summaryIs(rows);

        run.counters["list_none_ms"] = listNone.holdMs;
        run.counters["list_all_ms"] = listAll.holdMs;
        run.counters["section_none_ms"] = sectionNone.holdMs;
        run.counters["section_all_ms"] = sectionAll.holdMs;
        run.counters["folder_none_ms"] = folderNone.holdMs;
        run.counters["folder_all_ms"] = folderAll.holdMs;
        run.counters["found_none_ms"] = foundNone.holdMs;
        run.counters["found_all_ms"] = foundAll.holdMs;
        run.counters["found"] = double(found.total);
        run.SetIterationTime(std::max({listNone.holdMs, listAll.holdMs, sectionNone.holdMs, sectionAll.holdMs}) / 1000);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(tickWindow)->Arg(40000)->Arg(400000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// strandWindow opens a file of 3N actions and N triggers that each run three of them, and takes
// "None" on the actions' section at once, which unticks every trigger with them; then "All" on
// it. Reported: the longest the main thread went without turning its event loop for each
// (none_ms, all_ms). They should grow with the rows, and stay under a quarter of a second.
void strandWindow(benchmark::State& run)
{
    const int triggers = int(run.range(0));
    ItemsFileBench bench(strandingItemsFile(3 * triggers, triggers));
    for (auto _ : run) {
        ItemTransferController controller(bench.notices, bench.panels);
        const OpenWindow opened = openWindow(controller, bench.path, bench.state);
        ItemImportWindow* window = opened.window;
        ItemChecklistView& checklist = *window->checklist();
        const std::vector<ItemChecklist::Row>* actions = nullptr;
        for (int at = 0; at < checklist.lines()->rowCount() && !actions; ++at) {
            const ItemChecklistLines::Line& line = checklist.lines()->line(at);
            if (line.kind == ItemChecklistLines::Kind::header && line.category == ItemCategory::actions)
                actions = line.rows;
        }
        require(actions != nullptr, "no actions section");
        const Step none = measure(checklist, [&] { checklist.tickAll(*actions, false); });
        opened.summaryIs(0);
        const Step all = measure(checklist, [&] { checklist.tickAll(*actions, true); });
        opened.summaryIs(3 * triggers);
        run.counters["none_ms"] = none.holdMs;
        run.counters["all_ms"] = all.holdMs;
        run.SetIterationTime(none.holdMs / 1000);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(strandWindow)->Arg(5000)->Arg(15000)->Arg(50000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QString writeTo;
    int rows = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-items=", 14) == 0)
            writeTo = QString::fromLocal8Bit(argv[i] + 14);
        else if (std::strncmp(argv[i], "--rows=", 7) == 0)
            rows = std::atoi(argv[i] + 7);
    }
    if (!writeTo.isEmpty()) {
        QFile file(writeTo);
        return file.open(QIODevice::WriteOnly) && file.write(itemsFile(rows)) >= 0 ? 0 : 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
