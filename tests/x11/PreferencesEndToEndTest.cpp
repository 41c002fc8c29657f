// The preferences of the program itself, on a home of its own, as a user meets them: the wheel
// turned over a pane full of settings, an abbreviation edited in its own Typed field, and the
// window closed while an action's test runs.
#include "ProgramRun.h"
#include "ScreenText.h"
#include "X11Processes.h"

#include "models/Action.h"
#include "store/AppState.h"
#include "store/HistoryFile.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

using namespace qb;
using namespace qbtest;
using M = Shortcut::Modifier;

namespace {

class PreferencesEndToEndWithWindowManager : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (QProcess* process : {&program, &client}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->kill();
            process->waitForFinished(5000);
        }
    }

    /// A configuration as a user who has been through the first run leaves it; `change` alters
    /// the state before it is written.
    void seed(const std::function<void(AppState&, Settings&)>& change = {})
    {
        AppState seed(AppState::Environment{.dataFolder = programDataFolder(home)});
        Settings settings = seed.settings();
        settings.hasFinishedOnboarding = true;
        settings.hasOfferedImport = true;
        settings.hasOfferedTutorial = true;
        settings.hasReviewedRetention = true;
        if (change)
            change(seed, settings);
        seed.setSettings(settings);
        seed.files().saveAll();
    }

    /// Another application's line edit, which has the keyboard.
    void startClient()
    {
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(QStringLiteral(QB_LINE_EDIT_HELPER), {"--class", "quillbarrow-prefs-client", "QuillbarrowPrefsClient"});
        ASSERT_TRUE(spinUntil([&] { return read().contains(QStringLiteral("focused ")); }, 10000)) << output.toStdString();
        clientWindow = output.section(QStringLiteral("focused "), 1).section(u'\n', 0, 0);
    }
    QString read()
    {
        output += QString::fromUtf8(client.readAllStandardOutput());
        return output;
    }
    /// Types the text into the client's empty line edit; answers whether it came to read `expected`.
    bool typeIntoClient(const QString& text, const QString& expected)
    {
        // Once more if need be: on a busy machine the program may hear the first keys before it
        // hears that its own window has lost the keyboard, and then takes them as typed into its
        // own field, where nothing expands.
        for (int attempt = 0; attempt < 2; ++attempt) {
            xdotool({"windowactivate", "--sync", clientWindow});
            xdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"});
            xdotool({"type", "--delay", "60", text});
            if (spinUntil([&] { return read().endsWith(QStringLiteral("text ") + expected + u'\n'); }, 10000))
                return true;
        }
        return false;
    }

    void startProgram()
    {
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        qbtest::startProgram(program, home, processes);
    }

    /// Opens the preferences from the overlay, as its "Open preferences" key does; answers the window.
    QString openPreferences()
    {
        if (openOverlay(processes, clientWindow).isEmpty())
            return {};
        xdotool({"key", "--clearmodifiers", "ctrl+comma"});
        QString window;
        spinUntil([&] {
            window = titled(QStringLiteral("General"));
            return !window.isEmpty();
        }, 10000);
        return window;
    }
    /// The visible window of the program with that title; empty when there is none.
    QString titled(const QString& title)
    {
        for (const QString& window : xdotool({"search", "--onlyvisible", "--class", "^[Qq]uillbarrow$"}).split(u'\n', Qt::SkipEmptyParts))
            if (xdotool({"getwindowname", window}) == title)
                return window;
        return {};
    }
    /// Steps through the tabs with Ctrl+Tab to the one with that title.
    bool showTab(const QString& window, const QString& title)
    {
        for (int step = 0; step < 9; ++step) {
            if (xdotool({"getwindowname", window}) == title)
                return true;
            const QString before = xdotool({"getwindowname", window});
            xdotool({"key", "--clearmodifiers", "ctrl+Tab"});
            spinUntil([&] { return xdotool({"getwindowname", window}) != before; }, 5000);
        }
        return xdotool({"getwindowname", window}) == title;
    }

    /// Turns the wheel down and back up over the pane, the pointer held still at several places
    /// across the column of its fields, so that every field passes under it; answers whether
    /// the pane moved.
    bool turnTheWheelOver(const QString& window)
    {
        const QRect area = screenGeometry(processes, window);
        const QImage before = screenArea(area);
        bool moved = false;
        for (const char* button : {"5", "4"})
            for (const int x : {200, 260, 330, 400}) {
                xdotool({"mousemove", QString::number(area.x() + x), QString::number(area.y() + area.height() / 2)});
                xdotool({"click", "--repeat", "12", "--delay", "20", button});
                // The pane has scrolled once the screen shows something else.
                moved = moved || spinUntil([&] { return screenArea(area) != before; }, 3000);
            }
        return moved;
    }

    /// Quits from the preferences with Ctrl+Q: the program handles the keys after everything
    /// sent before them, saves and ends with status 0.
    void quitFromPreferences()
    {
        xdotool({"key", "--clearmodifiers", "ctrl+q"});
        ASSERT_TRUE(spinUntil([&] { return program.state() == QProcess::NotRunning; }, 15000)) << "the program did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }

    [[nodiscard]] QJsonObject file(const char* name) const
    {
        const QByteArray bytes = readFile(programDataFolder(home) + u'/' + QString::fromLatin1(name));
        return QJsonDocument::fromJson(bytes).object();
    }
    [[nodiscard]] QJsonArray history() const
    {
        return QJsonDocument::fromJson(programHistory(home)).array();
    }

    /// A history of one text copy for each age in days, each worded "<words> N days ago".
    [[nodiscard]] bool seedHistoryAged(const QString& words, std::initializer_list<int> ages) const
    {
        std::vector<Entry> entries;
        for (const int days : ages) {
            Entry entry;
            entry.current().value = QStringLiteral("%1 %2 days ago").arg(words).arg(days);
            entry.current().date = QDateTime::currentDateTimeUtc().addDays(-days);
            entries.push_back(std::move(entry));
        }
        return writeFile(programDataFolder(home) + QStringLiteral("/history.json"), HistoryFile::encode(entries));
    }

    QString xdotool(const QStringList& arguments) { return runXdotool(processes, arguments); }

    QTemporaryDir home;
    X11Processes processes;
    QProcess program;
    QProcess client;
    QString output;
    QString clientWindow;
};

TEST_F(PreferencesEndToEndWithWindowManager, TheWheelOverAPaneScrollsItAndChangesNoSettingAndNoHistory)
{
    seed([](AppState&, Settings& settings) {
        // No check writes its date into the configuration meanwhile.
        settings.checkForUpdatesAutomatically = false;
        ShortcutBinding binding;
        binding.shortcut = Shortcut::make(38, {M::command, M::option});
        binding.keyword = QStringLiteral("jira-link");
        settings.shortcutBindings = {binding};
    });
    // Imported copies 8 to 10 days old, which "Keep text for: 24 hours" or "7 days" would drop.
    ASSERT_TRUE(seedHistoryAged(QStringLiteral("imported"), {8, 9, 10}));
    startProgram();
    const QString preferences = openPreferences();
    ASSERT_FALSE(preferences.isEmpty());
    const QJsonObject configBefore = file("config.json");
    const QJsonArray historyBefore = history();
    ASSERT_EQ(programHistory(home).count("imported "), 3) << programHistory(home).toStdString();
    ASSERT_EQ(configBefore[QStringLiteral("settings")][QStringLiteral("shortcutBindings")].toArray().size(), 1);

    EXPECT_TRUE(turnTheWheelOver(preferences)) << "the General pane did not scroll";
    ASSERT_TRUE(showTab(preferences, QStringLiteral("Shortcuts")));
    EXPECT_TRUE(turnTheWheelOver(preferences)) << "the Shortcuts pane did not scroll";
    quitFromPreferences();

    EXPECT_EQ(file("config.json"), configBefore) << readFile(programDataFolder(home) + QStringLiteral("/config.json")).toStdString();
    EXPECT_EQ(history(), historyBefore) << programHistory(home).toStdString();
}

TEST_F(PreferencesEndToEndWithWindowManager, AnAbbreviationNeverFiresInItsOwnTypedFieldAndIsArmedOnceTheEditIsDone)
{
    seed([](AppState& state, Settings&) {
        Abbreviation signature;
        signature.typed = QStringLiteral(";sig");
        signature.expansion = QStringLiteral("Best regards, Quill");
        state.setAbbreviations({signature});
    });
    startClient();
    startProgram();
    // Armed: typed in another application, it expands.
    ASSERT_TRUE(typeIntoClient(QStringLiteral(";sig"), QStringLiteral("Best regards, Quill"))) << output.toStdString();

    const QString preferences = openPreferences();
    ASSERT_FALSE(preferences.isEmpty());
    ASSERT_TRUE(showTab(preferences, QStringLiteral("Abbreviations")));
    const QRect area = screenGeometry(processes, preferences);
    std::optional<QPoint> row;
    spinUntil([&] { return (row = findOnScreen(QStringLiteral("Best regards"), area)).has_value(); }, 10000);
    ASSERT_TRUE(row) << "the abbreviation's row is nowhere on the screen";
    // The Typed cell: after the pane's margins and the On column, on the row read off the screen.
    const QPoint typedCell(area.x() + 16 + 16 + 32 + 50, row->y());
    xdotool({"mousemove", QString::number(typedCell.x()), QString::number(typedCell.y()), "click", "1"});
    xdotool({"key", "--clearmodifiers", "ctrl+a"});
    // A user's pace, a quarter of a second a key: ";sig" typed over itself, then made another.
    xdotool({"type", "--delay", "250", ";sig2"});
    xdotool({"key", "Return"});
    // The edit is done once the state holds it, which its save shows: on a busy machine the
    // Return may still be on its way when the other application is brought up.
    ASSERT_TRUE(spinUntil([&] {
        return readFile(programDataFolder(home) + QStringLiteral("/config.json")).contains(";sig2");
    }, 10000)) << "the edit never reached the configuration";

    // Armed once the edit is done: the new text expands in the other application.
    ASSERT_TRUE(typeIntoClient(QStringLiteral(";sig2"), QStringLiteral("Best regards, Quill"))) << output.toStdString();
    ASSERT_FALSE(titled(QStringLiteral("Abbreviations")).isEmpty());
    xdotool({"windowactivate", "--sync", preferences});
    quitFromPreferences();
    const QJsonArray abbreviations = file("config.json")[QStringLiteral("abbreviations")].toArray();
    ASSERT_EQ(abbreviations.size(), 1) << readFile(programDataFolder(home) + QStringLiteral("/config.json")).toStdString();
    EXPECT_EQ(abbreviations[0][QStringLiteral("typed")].toString(), QStringLiteral(";sig2"));
    EXPECT_EQ(abbreviations[0][QStringLiteral("expansion")].toString(), QStringLiteral("Best regards, Quill"));
}

// A chord being recorded takes every key: a plain Return is refused and recording goes on, and
// the chord pressed next is the one stored.
TEST_F(PreferencesEndToEndWithWindowManager, ReturnWhileAChordIsRecordedIsRefusedAndTheNextChordIsTaken)
{
    seed();
    startProgram();
    const QString preferences = openPreferences();
    ASSERT_FALSE(preferences.isEmpty());
    const QRect area = screenGeometry(processes, preferences);
    // The Overlay section's "Shortcut", read below the tab bar, whose "Shortcuts" would do too.
    const QRect pane = area.adjusted(0, 90, 0, 0);
    std::optional<QPoint> label;
    spinUntil([&] { return (label = findOnScreen(QStringLiteral("Shortcut"), pane)).has_value(); }, 10000);
    ASSERT_TRUE(label) << "the overlay's “Shortcut” is nowhere on the screen";
    // The recorder stands in the form's field column.
    xdotool({"mousemove", "--sync", QString::number(area.x() + 188), QString::number(label->y())});
    xdotool({"click", "1"});
    ASSERT_TRUE(spinUntil([&] { return findOnScreen(QStringLiteral("Press keys"), area).has_value(); }, 10000))
        << "the click did not start recording";

    // Refused, the recorder's warning comes under the button, and it listens on.
    const QImage listening = screenArea(area);
    xdotool({"key", "Return"});
    EXPECT_TRUE(spinUntil([&] { return screenArea(area) != listening; }, 10000)) << "Return was not refused";
    EXPECT_TRUE(findOnScreen(QStringLiteral("Press keys"), area).has_value()) << "Return ended the recording";
    xdotool({"key", "ctrl+alt+j"});
    EXPECT_TRUE(spinUntil([&] { return !findOnScreen(QStringLiteral("Press keys"), area).has_value(); }, 10000))
        << "the chord after Return did not end the recording";
    quitFromPreferences();
    AppState saved(AppState::Environment{.dataFolder = programDataFolder(home)});
    EXPECT_EQ(saved.settings().overlayShortcut, Shortcut::make(38, {M::command, M::option}));
}

// The box a user left with Escape keeps the focus; a scroll of the pane that brings it under
// the pointer scrolls on, and the box keeps its period: no setting changes, no copy is dropped.
TEST_F(PreferencesEndToEndWithWindowManager, AScrollThatBringsTheFocusedBoxUnderThePointerScrollsOn)
{
    seed([](AppState&, Settings& settings) {
        settings.checkForUpdatesAutomatically = false;
        settings.retention.text = RetentionPeriod::month;
    });
    // Copies 2 to 10 days old, which "7 days" or "24 hours" would drop.
    ASSERT_TRUE(seedHistoryAged(QStringLiteral("copied"), {2, 3, 8, 9, 10}));
    startProgram();
    const QString preferences = openPreferences();
    ASSERT_FALSE(preferences.isEmpty());
    const QJsonObject configBefore = file("config.json");
    const QJsonArray historyBefore = history();
    ASSERT_EQ(programHistory(home).count("copied "), 5) << programHistory(home).toStdString();

    // The pane scrolled down to the History section with the pointer over its labels.
    const QRect area = screenGeometry(processes, preferences);
    const auto wheel = [&](const QPoint& at, const char* button, int notches) {
        xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        xdotool({"click", "--repeat", QString::number(notches), "--delay", "20", button});
    };
    wheel(area.topLeft() + QPoint(40, 330), "5", 4);
    std::optional<QPoint> label;
    spinUntil([&] { return (label = findOnScreen(QStringLiteral("Keep text for"), area)).has_value(); }, 10000);
    ASSERT_TRUE(label) << "no “Keep text for” on the screen";
    // The box stands in the form's field column; its list opening shows the click reached it.
    const QPoint box(area.x() + 187, label->y());
    xdotool({"mousemove", "--sync", QString::number(box.x()), QString::number(box.y())});
    xdotool({"click", "1"});
    ASSERT_TRUE(spinUntil([&] { return findOnScreen(QStringLiteral("24 hours"), area).has_value(); }, 10000))
        << "the click did not open the box";
    xdotool({"key", "Escape"});
    ASSERT_TRUE(spinUntil([&] { return !findOnScreen(QStringLiteral("24 hours"), area).has_value(); }, 10000));

    // A notch up scrolls the pane by as much as the pointer stands below the box: the box comes
    // under the pointer with notches still to come.
    const QImage before = screenArea(area);
    wheel(box + QPoint(0, 60), "4", 12);
    EXPECT_TRUE(spinUntil([&] { return screenArea(area) != before; }, 5000)) << "the pane did not scroll";
    quitFromPreferences();

    EXPECT_EQ(file("config.json"), configBefore) << readFile(programDataFolder(home) + QStringLiteral("/config.json")).toStdString();
    EXPECT_EQ(history(), historyBefore) << programHistory(home).toStdString();
}

TEST_F(PreferencesEndToEndWithWindowManager, ClosingTheWindowStopsAnActionsTestRun)
{
    const QString runs = home.filePath(QStringLiteral("runs"));
    seed([&](AppState& state, Settings&) {
        // Each step says in the file when it starts, and when it is ended by a stop. It sets its
        // trap before it says so, and lasts long enough (within a script's 10 s limit) that the
        // close lands inside it: a stop between two steps would leave nothing to say "stopped".
        Action step;
        step.name = QStringLiteral("step");
        step.kind = ActionKind::script;
        step.script = QStringLiteral("trap 'echo stopped >> \"%1\"; exit 143' TERM; echo started >> '%1'; "
                                     "sleep 5 & wait $!; printf '%s' \"$1\"")
                          .arg(runs);
        Action many;
        many.name = QStringLiteral("many");
        many.description = QStringLiteral("Many slow steps");
        many.kind = ActionKind::pipeline;
        many.pipeline = QStringLiteral("| step") + QStringLiteral(" | step").repeated(399);
        state.setActions({many, step});
    });
    const auto said = [&] {
        QFile file(runs);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList();
    };
    startClient();
    startProgram();
    const QString preferences = openPreferences();
    ASSERT_FALSE(preferences.isEmpty());
    ASSERT_TRUE(showTab(preferences, QStringLiteral("Actions")));
    const QRect area = screenGeometry(processes, preferences);
    std::optional<QPoint> row;
    spinUntil([&] { return (row = findOnScreen(QStringLiteral("Many slow steps"), area)).has_value(); }, 10000);
    ASSERT_TRUE(row) << "the action is nowhere in the outline";
    xdotool({"mousemove", QString::number(row->x()), QString::number(row->y()), "click", "1"});
    // The test is the editor's last section: the wheel over the editor brings it up.
    std::optional<QPoint> run;
    spinUntil([&] {
        xdotool({"mousemove", QString::number(area.x() + area.width() * 3 / 4), QString::number(area.y() + area.height() / 2)});
        xdotool({"click", "--repeat", "10", "--delay", "20", "5"});
        return (run = findOnScreen(QStringLiteral("Run Test"), area)).has_value();
    }, 20000);
    ASSERT_TRUE(run) << "no Run Test button came into view";
    // The line read holds "Use Current Clipboard" too: Run Test is the first button on it.
    xdotool({"mousemove", QString::number(run->x() - 80), QString::number(run->y()), "click", "1"});
    ASSERT_TRUE(spinUntil([&] { return said().contains(QStringLiteral("started")); })) << said().join(u' ').toStdString();

    xdotool({"windowactivate", "--sync", preferences});
    xdotool({"key", "--clearmodifiers", "alt+F4"});
    ASSERT_TRUE(spinUntil([&] { return titled(QStringLiteral("Actions")).isEmpty(); })) << "the window did not close";
    // The step under way is ended, and no other starts: the program is left with no script.
    EXPECT_TRUE(spinUntil([&] { return said().contains(QStringLiteral("stopped")); })) << said().join(u' ').toStdString();
    EXPECT_TRUE(spinUntil([&] { return childProcesses(program.processId()).isEmpty(); }))
        << childProcesses(program.processId()).join(u' ').toStdString();
    EXPECT_EQ(said().last(), QStringLiteral("stopped")) << said().join(u' ').toStdString();
}

} // namespace
