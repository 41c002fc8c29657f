#include "StateFixture.h"

#include "store/ConfigFile.h"
#include "store/HistoryFile.h"
#include "store/ShellHistory.h"
#include "support/FullDisk.h"
#include "support/TestSupport.h"
#include "util/AtomicFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>

#include <sys/stat.h>

using namespace qb;

namespace {

constexpr char heldBack[] = " No copy of config.json could be kept, so it was left as it is, and changes to the "
                            "configuration made in this run will not be saved.";
constexpr char retentionWaits[] = " Nothing will be removed from the history for its age until you choose how long to "
                                  "keep it in Preferences → General.";

/// Start-up over a data folder laid out by each test before the state is made.
class PersistenceTest : public qbtest::StateTest {
protected:
    void SetUp() override
    {
        state.reset();
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
    }

    [[nodiscard]] QString path(const QString& name) const { return folder.filePath(name); }
    void put(const QString& name, const QByteArray& bytes) { ASSERT_TRUE(qbtest::writeFile(path(name), bytes)); }
    void putFolder(const QString& name) { ASSERT_TRUE(QDir(folder.path()).mkpath(name)); }
    [[nodiscard]] QByteArray read(const QString& name) const { return qbtest::readFile(path(name)); }
    /// Changes what each of the three files holds: a setting, a copy and a command.
    void changeEveryFile(const QString& copied)
    {
        Settings settings = state->settings();
        settings.showMenuBarIcon = false;
        state->setSettings(settings);
        state->recording().record(copied);
        state->recording().recordShellCommand("date");
    }

    void startUp() { state = makeState(); }
    /// Starts up where no file can be written, so no copy of a damaged file can be kept.
    void startUpOnAFullDisk()
    {
        const qbtest::FailingWrites disk({qbtest::FailingWrites::Step::open});
        startUp();
    }

    /// The copies of damaged files, by name.
    [[nodiscard]] QStringList copies() const
    {
        return QDir(folder.path()).entryList({"*-damaged-*"}, QDir::AllEntries, QDir::Name);
    }

    /// The copy a damaged file of this stem gets at the fixture's clock.
    [[nodiscard]] static QString copyName(const char* stem)
    {
        return QString::fromLatin1(stem) + QStringLiteral("-damaged-2026-03-10T12-00-00Z.json");
    }

    /// An image file in the image folder that no entry refers to.
    void putUnusedImage() { put(QStringLiteral("images/") + unusedImage, "png bytes"); }
    static inline const QString unusedImage = QString(64, QLatin1Char('a')) + QStringLiteral(".png");
    [[nodiscard]] bool unusedImageKept() const { return QFile::exists(path(QStringLiteral("images/") + unusedImage)); }
};

/// The access bits of what is at the path, a link's own when it is one.
unsigned mode(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

QStringList triggerNames(const AppState& state)
{
    QStringList names;
    for (const Trigger& trigger : state.triggers())
        names.append(trigger.name);
    return names;
}

} // namespace

// --- the configuration file -----------------------------------------------------------------

TEST_F(PersistenceTest, NoConfigurationIsAFirstRun)
{
    startUp();
    EXPECT_EQ(state->actions().size(), Action::standardLibrary().size());
    EXPECT_TRUE(ConfigFile::userActions(state->actions()).empty());
    EXPECT_EQ(triggerNames(*state), (QStringList{"JSON copied", "Jira ticket copied", "Remove Tracking Parameters From URL"}));
    EXPECT_FALSE(state->settings().hasFinishedOnboarding);
    EXPECT_TRUE(state->settings().hasReviewedRetention);
    EXPECT_FALSE(state->loadWarning());
    EXPECT_TRUE(state->history().empty());
    EXPECT_TRUE(state->shellHistory().isEmpty());

    // The first save creates the file from what the first run set up.
    ASSERT_TRUE(qbtest::spinUntil([&] { return QFile::exists(path("config.json")); }));
    const ConfigFile::Recovered written = ConfigFile::recover(read("config.json"));
    EXPECT_TRUE(written.damaged.isEmpty());
    EXPECT_TRUE(written.actions.empty());
    EXPECT_FALSE(written.settings.hasFinishedOnboarding);
    EXPECT_EQ(written.triggers, state->triggers());
}

TEST_F(PersistenceTest, AConfigurationThatIsNoJsonObjectIsKeptAsideAndReported)
{
    for (const QByteArray& bytes : {QByteArray(), QByteArray("[1, 2]"), QByteArray("\x01\x02 not json")}) {
        SCOPED_TRACE(bytes.toStdString());
        SetUp();
        put("config.json", bytes);
        startUp();
        ASSERT_TRUE(state->loadWarning());
        EXPECT_EQ(state->loadWarning()->summary, QString("Could not read config.json itself.") + retentionWaits);
        EXPECT_EQ(state->loadWarning()->backupURL, QUrl::fromLocalFile(path(copyName("config"))));
        EXPECT_EQ(read(copyName("config")), bytes);
        EXPECT_TRUE(QFileInfo(path(copyName("config"))).isFile());
        EXPECT_EQ(state->actions().size(), Action::standardLibrary().size());
        EXPECT_EQ(state->triggers().size(), 3u);
        EXPECT_TRUE(state->settings().hasFinishedOnboarding);
        EXPECT_FALSE(state->settings().hasReviewedRetention);

        // The damaged file itself is replaced by what could be read.
        state->files().saveAll();
        EXPECT_TRUE(ConfigFile::recover(read("config.json")).damaged.isEmpty());
    }
}

TEST_F(PersistenceTest, AConfigurationDamagedInPartKeepsTheRestAndNamesTheLoss)
{
    const QByteArray bytes = R"({
        "settings": "dark",
        "actions": [{"name": "mine", "kind": "listItem", "listPosition": "2"}, 5],
        "triggers": [{"name": "Mail", "folder": "B"}, {"name": "Top", "actionNames": ["Trim whitespace"]},
                     {"name": "Also mail", "folder": "B"}],
        "variables": [{"name": "kept", "versions": [{"value": "1"}]}, {"name": "lost", "versions": 3}],
        "themes": {}
    })";
    put("config.json", bytes);
    startUp();
    ASSERT_TRUE(state->loadWarning());
    EXPECT_EQ(state->loadWarning()->summary,
              QString("Could not read the settings, 1 of the actions, 1 of the variables and the themes.")
                  + retentionWaits);
    EXPECT_EQ(state->loadWarning()->backupURL, QUrl::fromLocalFile(path(copyName("config"))));
    EXPECT_EQ(read(copyName("config")), bytes);

    ASSERT_EQ(ConfigFile::userActions(state->actions()).size(), 1u);
    EXPECT_EQ(ConfigFile::userActions(state->actions())[0].listPosition, "1"); // an old file counted from 1
    EXPECT_EQ(state->actions().size(), Action::standardLibrary().size() + 1);
    EXPECT_EQ(state->variables().size(), 1u);
    EXPECT_EQ(triggerNames(*state), (QStringList{"Top", "Mail", "Also mail"})); // in the order of the tree
    EXPECT_EQ(state->triggers()[0].actionNames, QStringList{"trim"}); // stored by title, now by keyword
    EXPECT_FALSE(state->settings().hasReviewedRetention);
    EXPECT_TRUE(state->settings().hasFinishedOnboarding);

    // Saved back, the repaired positions are marked so that the next launch leaves them alone.
    state->files().saveAll();
    state = makeState();
    EXPECT_FALSE(state->loadWarning());
    EXPECT_EQ(ConfigFile::userActions(state->actions())[0].listPosition, "1");
}

TEST_F(PersistenceTest, AConfigurationWhoseRetentionCannotBeReadExpiresNothing)
{
    // Twenty entries of 200 days ago kept by a retention of "forever", and three of today.
    std::vector<Entry> entries;
    for (int i = 0; i < 23; ++i)
        entries.push_back(textEntry(QString("entry %1").arg(i), i < 3 ? ago(60) : ago(200 * 86400)));
    const QByteArray history = HistoryFile::encode(entries);
    Settings forever;
    forever.retention = {RetentionPeriod::forever, RetentionPeriod::forever, RetentionPeriod::forever};
    ConfigFile::Config kept;
    kept.settings = forever;
    const QByteArray config = kept.encoded();
    ASSERT_TRUE(config.contains(R"("text": "forever")"));

    struct Case {
        const char* name;
        QByteArray config;
    };
    QByteArray randomBytes(4096, Qt::Uninitialized);
    for (qsizetype i = 0; i < randomBytes.size(); ++i)
        randomBytes[i] = char((i * 7919 + 13) % 251);
    QByteArray wrongType = config;
    wrongType.replace(R"("retention": {)", R"("retention": "forever", "was": {)");
    ASSERT_NE(wrongType, config);
    for (const Case& c : {Case{"cut in half", config.left(config.size() / 2)}, Case{"random bytes", randomBytes},
                          Case{"a retention of the wrong type", wrongType}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        put("config.json", c.config);
        put("history.json", history);
        startUp();
        EXPECT_EQ(state->history().size(), 23u);
        EXPECT_FALSE(state->settings().hasReviewedRetention);
        EXPECT_EQ(state->retention().expire(clock), 0);
        EXPECT_EQ(read(copyName("config")), c.config);
        ASSERT_TRUE(state->loadWarning());
        EXPECT_TRUE(state->loadWarning()->summary.endsWith(retentionWaits)) << state->loadWarning()->summary.toStdString();

        // Nor at the next launch, over the configuration saved from what could be read.
        state->files().saveAll();
        startUp();
        EXPECT_FALSE(state->loadWarning());
        EXPECT_FALSE(state->settings().hasReviewedRetention);
        EXPECT_EQ(state->history().size(), 23u);
    }
}

TEST_F(PersistenceTest, OnlyDamageThatMayHaveLostAVariableKeepsUnusedImageFiles)
{
    struct Case {
        QByteArray config;
        bool kept;
    };
    const std::vector<Case> cases{
        {R"({"themes": {}, "settings": 3, "actions": [1], "triggers": {}, "abbreviations": [2]})", false},
        {R"({"variables": [{"name": "lost", "versions": 3}]})", true},
        {R"({"variables": {}})", true},
        {"not json", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config.toStdString());
        SetUp();
        put("config.json", c.config);
        putUnusedImage();
        startUp();
        ASSERT_TRUE(state->loadWarning());
        EXPECT_EQ(unusedImageKept(), c.kept);
    }
}

TEST_F(PersistenceTest, AConfigurationThatCannotBeOpenedIsNeitherAFirstRunNorOverwritten)
{
    putFolder("config.json");
    putUnusedImage();
    startUp();
    ASSERT_TRUE(state->loadWarning());
    EXPECT_EQ(state->loadWarning()->summary,
              QString("Could not open config.json. It was left as it is, and changes to the configuration made in this "
                      "run will not be saved.")
                  + retentionWaits);
    EXPECT_FALSE(state->loadWarning()->backupURL);
    EXPECT_TRUE(state->settings().hasFinishedOnboarding);
    EXPECT_FALSE(state->settings().hasReviewedRetention); // nothing expires on guessed periods
    EXPECT_EQ(state->actions().size(), Action::standardLibrary().size());
    EXPECT_EQ(state->triggers().size(), 3u);
    EXPECT_TRUE(unusedImageKept());

    Settings settings = state->settings();
    settings.showMenuBarIcon = false;
    state->setSettings(settings);
    state->files().saveAll();
    EXPECT_TRUE(QFileInfo(path("config.json")).isDir());
    EXPECT_EQ(QDir(folder.path()).entryList({"config*"}, QDir::AllEntries), QStringList{"config.json"});
    EXPECT_TRUE(QFile::exists(path("history.json"))); // the other files are saved as usual
}

TEST_F(PersistenceTest, WhenNoCopyCanBeKeptTheDamagedConfigurationIsLeftAlone)
{
    put("config.json", R"({"settings": [], "triggers": []})");
    startUpOnAFullDisk();
    ASSERT_TRUE(state->loadWarning());
    EXPECT_EQ(state->loadWarning()->summary, QString("Could not read the settings.") + retentionWaits + heldBack);
    EXPECT_FALSE(state->loadWarning()->backupURL);

    state->setAbbreviations({Abbreviation{}});
    state->files().saveAll();
    EXPECT_EQ(read("config.json"), R"({"settings": [], "triggers": []})");
}

TEST_F(PersistenceTest, TheConfigurationComesBackAsSaved)
{
    startUp();
    std::vector<Action> actions = state->actions();
    Action mine;
    mine.name = "mine";
    actions.insert(actions.begin(), mine);
    Action::named(actions, u"upper")->enabled = false;
    state->setActions(actions);
    Trigger filed;
    filed.name = "Filed";
    filed.folder = "Work";
    state->setTriggers({filed});
    state->setTriggerFolders({"Work", "Empty"});
    state->setActionFolders({"Mine"});
    Entry count = textEntry("1", clock);
    count.name = "count";
    state->setVariables({count});
    Settings settings = state->settings();
    settings.hasFinishedOnboarding = true;
    settings.appendOnDoubleCopy = true;
    state->setSettings(settings);
    state->files().saveAll();

    const json::Value file = json::parse(read("config.json"));
    EXPECT_EQ(file.at("disabledStandardActions"), json::parse(std::string_view(R"(["upper"])")));
    EXPECT_EQ(file.at("actions").as_array().size(), 1u);
    EXPECT_TRUE(file.at("listPositionsAreZeroBased").as_bool());

    const auto before = std::make_tuple(state->settings(), state->actions(), state->triggers(), state->triggerFolders(),
                                        state->actionFolders(), state->variables());
    state = makeState();
    EXPECT_FALSE(state->loadWarning());
    EXPECT_EQ(state->settings(), std::get<0>(before));
    ASSERT_EQ(state->actions().size(), std::get<1>(before).size());
    EXPECT_EQ(ConfigFile::userActions(state->actions()), std::vector<Action>{mine});
    EXPECT_FALSE(Action::named(state->actions(), u"upper")->enabled);
    EXPECT_EQ(state->triggers(), std::get<2>(before));
    EXPECT_EQ(state->triggerFolders(), std::get<3>(before));
    EXPECT_EQ(state->actionFolders(), std::get<4>(before));
    EXPECT_EQ(state->variables(), std::get<5>(before));
}

// Some editors begin a file they save with a byte-order mark: each file reads as it would without.
TEST_F(PersistenceTest, AByteOrderMarkBeforeAnyFileIsReadAsNothing)
{
    const QByteArray mark = "\xEF\xBB\xBF";
    const QByteArray config = R"({"settings": {"api": {"enabled": true}, "retention": {"text": "forever"}}})";
    const QByteArray history = R"([{"versions": [{"value": "one", "date": "2026-03-09T08:00:00Z"}]}])";
    const QByteArray shellHistory = R"(["ls"])";
    for (const char* marked : {"config.json", "history.json", "shell-history.json"}) {
        SCOPED_TRACE(marked);
        SetUp();
        put("config.json", (QLatin1String(marked) == "config.json" ? mark : QByteArray()) + config);
        put("history.json", (QLatin1String(marked) == "history.json" ? mark : QByteArray()) + history);
        put("shell-history.json", (QLatin1String(marked) == "shell-history.json" ? mark : QByteArray()) + shellHistory);
        startUp();
        EXPECT_TRUE(state->settings().api.enabled);
        EXPECT_TRUE(state->settings().hasReviewedRetention);
        EXPECT_EQ(state->settings().retention.text, RetentionPeriod::forever);
        EXPECT_EQ(texts(), QStringList{"one"});
        EXPECT_EQ(state->shellHistory(), QStringList{"ls"});
        EXPECT_FALSE(state->loadWarning());
        EXPECT_TRUE(state->files().launchWarnings().isEmpty());
        EXPECT_TRUE(copies().isEmpty());
    }
}

// --- the history and shell-history files ------------------------------------------------------

TEST_F(PersistenceTest, HistoryAndShellHistoryReadWhatTheyCan)
{
    put("config.json", "{}");
    put("history.json", R"([{"versions": [{"value": "one", "date": "2026-03-09T08:00:00Z"}]},
                            {"versions": [{"value": "three", "date": "2026-03-09T08:00:00Z"}]},
                            {"versions": [{"value": "one", "date": "2026-03-01T08:00:00Z"}]}])");
    put("shell-history.json", R"([4, "ls", {"x": 1}, "pwd"])");
    putUnusedImage();
    startUp();
    EXPECT_EQ(texts(), (QStringList{"one", "three"}));
    EXPECT_EQ(state->shellHistory(), (QStringList{"ls", "pwd"}));
    EXPECT_FALSE(unusedImageKept()); // read well enough to know which images are in use
    EXPECT_FALSE(state->loadWarning());
    EXPECT_TRUE(state->files().launchWarnings().isEmpty());
    EXPECT_TRUE(copies().isEmpty());
}

TEST_F(PersistenceTest, AHistoryWithABadEntryOrCutShortKeepsEveryWholeEntryAndTheFileAside)
{
    const QByteArray one = R"({"versions": [{"value": "one", "date": "2026-03-09T08:00:00Z"}]})";
    const QByteArray two = R"({"versions": [{"value": "two", "date": "2026-03-09T08:00:00Z"}]})";
    const QByteArray bad = R"({"id": 17, "versions": [{"value": "bad id", "date": "2026-03-09T08:00:00Z"}]})";
    struct Case {
        const char* name;
        QByteArray file;
        QStringList kept;
        QString told;
    };
    const std::vector<Case> cases{
        {"an entry with a number for its id", "[" + one + "," + bad + "," + two + "]", {"one", "two"},
         "Could not read 1 of the entries in history.json; 2 entries were read and kept."},
        {"cut short", "[" + one + "," + two + "," + one.left(30), {"one", "two"},
         "history.json is cut short or damaged after its first 2 entries; 2 entries were read and kept."},
        // Bytes a crash left between two entries: where the next one starts cannot be told.
        {"damaged part way", "[" + one + "," + bad + ",#@" + two + "," + one + "]", {"one"},
         "history.json is cut short or damaged after its first 2 entries, of which 1 could not be read; 1 entry "
         "was read and kept."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        put("history.json", c.file);
        putUnusedImage();
        qbtest::CapturedLog log;
        startUp();
        EXPECT_EQ(texts(), c.kept);
        EXPECT_EQ(copies(), QStringList{copyName("history")});
        EXPECT_EQ(read(copyName("history")), c.file);
        const QString told = c.told + " A copy of the file was kept as " + copyName("history") + " in the data folder.";
        EXPECT_EQ(state->files().launchWarnings(), QStringList{told});
        EXPECT_TRUE(log.lines.contains("Quillbarrow: " + told)) << log.lines.join('\n').toStdString();
        EXPECT_TRUE(unusedImageKept()) << "a lost entry may have shown it";

        // The save after start-up writes what was read; the copy keeps what was not.
        state->files().saveAll();
        EXPECT_EQ(HistoryFile::decode(read("history.json"))->size(), std::size_t(c.kept.size()));
        EXPECT_EQ(read(copyName("history")), c.file);
    }
}

TEST_F(PersistenceTest, AHistoryThatCannotBeReadWholeIsKeptAsideWithItsImages)
{
    for (const QByteArray& bytes : {QByteArray(), QByteArray(R"({"versions": []})"), QByteArray("[{")}) {
        SCOPED_TRACE(bytes.toStdString());
        SetUp();
        put("history.json", bytes);
        putUnusedImage();
        startUp();
        EXPECT_TRUE(state->history().empty());
        EXPECT_TRUE(unusedImageKept());
        EXPECT_EQ(read(copyName("history")), bytes);
        EXPECT_TRUE(QFileInfo(path(copyName("history"))).isFile());
        EXPECT_FALSE(state->loadWarning());

        // Forgetting an image entry later in the run sweeps nothing either.
        const StoredImage image = storedImage(1);
        state->recording().record(image);
        state->clearing().forget(state->history().front().id);
        EXPECT_TRUE(unusedImageKept());

        // With the copy safe, the history is saved as usual.
        state->recording().record("new");
        state->files().saveAll();
        EXPECT_EQ(read("history.json"), HistoryFile::encode(state->history()));
    }
}

TEST_F(PersistenceTest, AHistoryThatCannotBeOpenedOrCopiedIsNeverOverwritten)
{
    // A folder where the file should be: nothing can be read or copied.
    putFolder("history.json");
    putUnusedImage();
    startUp();
    EXPECT_TRUE(state->history().empty());
    EXPECT_TRUE(unusedImageKept());
    state->recording().record("new");
    state->files().saveAll();
    EXPECT_TRUE(QFileInfo(path("history.json")).isDir());

    // Bytes that are no history, whose copy cannot be written.
    SetUp();
    put("history.json", "damaged");
    startUpOnAFullDisk();
    state->recording().record("new");
    state->files().saveAll();
    EXPECT_EQ(read("history.json"), "damaged");
}

TEST_F(PersistenceTest, AShellHistoryThatCannotBeReadIsKeptAsideThenReplaced)
{
    for (const QByteArray& bytes :
         {QByteArray(R"({"ls": 1})"), QByteArray(), QByteArray(R"(["ls", "pw)"), QByteArray("\x01 garbage")}) {
        SCOPED_TRACE(bytes.toStdString());
        SetUp();
        put("shell-history.json", bytes);
        startUp();
        EXPECT_TRUE(state->shellHistory().isEmpty());
        EXPECT_EQ(read(copyName("shell-history")), bytes);
        EXPECT_TRUE(QFileInfo(path(copyName("shell-history"))).isFile());
        EXPECT_EQ(state->files().launchWarnings(),
                  QStringList{"Could not read shell-history.json, so the commands run from the overlay start empty. A "
                              "copy of the file was kept as " + copyName("shell-history") + " in the data folder."});
        state->recording().recordShellCommand("  date ");
        state->files().saveAll();
        EXPECT_EQ(ShellHistory::decode(read("shell-history.json")), QStringList{"date"});
    }

    // No copy can be kept: the file is left as it is for the run.
    SetUp();
    put("shell-history.json", "garbage");
    startUpOnAFullDisk();
    EXPECT_EQ(state->files().launchWarnings(),
              QStringList{"Could not read shell-history.json, so the commands run from the overlay start empty. The "
                          "file is left as it is, and commands from this run will not be saved to it."});
    state->recording().recordShellCommand("date");
    state->files().saveAll();
    EXPECT_EQ(read("shell-history.json"), "garbage");

    SetUp();
    putFolder("shell-history.json");
    startUp();
    EXPECT_TRUE(state->shellHistory().isEmpty());
}

TEST_F(PersistenceTest, AHistoryThatCannotBeReadIsToldOfWithWhereItsCopyIs)
{
    put("history.json", R"([{"versions": [{"value": "cut short)");
    startUp();
    EXPECT_EQ(state->files().launchWarnings(),
              QStringList{"Could not read history.json, so the history starts empty. A copy of the file was kept as "
                          + copyName("history") + " in the data folder."});
    EXPECT_FALSE(state->loadWarning()) << "the configuration's warning is its own";

    SetUp();
    put("history.json", "garbage");
    startUpOnAFullDisk();
    EXPECT_EQ(state->files().launchWarnings(),
              QStringList{"Could not read history.json, so the history starts empty. The file is left as it is, and "
                          "copies made in this run will not be saved to it."});

    // A history that reads, or none at all, says nothing.
    for (const bool present : {true, false}) {
        SetUp();
        if (present)
            put("history.json", "[]");
        startUp();
        EXPECT_TRUE(state->files().launchWarnings().isEmpty());
    }
}

TEST_F(PersistenceTest, DamageFoundTwiceInOneSecondKeepsBothCopies)
{
    for (const QByteArray& bytes : {QByteArray("first damage"), QByteArray("second damage"), QByteArray("third")}) {
        put("config.json", bytes);
        put("history.json", bytes);
        startUp();
    }
    const QString stem = copyName("config").chopped(5);
    EXPECT_EQ(read(copyName("config")), "first damage");
    EXPECT_EQ(read(stem + "-2.json"), "second damage");
    EXPECT_EQ(read(stem + "-3.json"), "third");
    EXPECT_EQ(state->loadWarning()->backupURL, QUrl::fromLocalFile(path(stem + "-3.json")));
    EXPECT_EQ(read(copyName("history")), "first damage");
    EXPECT_EQ(read(copyName("history").chopped(5) + "-2.json"), "second damage");
}

TEST_F(PersistenceTest, WritesThatNeverFinishedAreRemovedAtStartUpAndTheUsersOwnCopiesAreKept)
{
    // The name the writer really gives its new file, as a write killed before its rename leaves it.
    QString leftover;
    {
        AtomicFile write(path("history.json"));
        ASSERT_TRUE(write.open());
        const QStringList beside = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        ASSERT_EQ(beside.size(), 1) << beside.join(' ').toStdString();
        leftover = beside.front();
    }
    EXPECT_TRUE(leftover.startsWith(".history.json.")) << leftover.toStdString();
    const QStringList unfinished{leftover, ".config.json.quillbarrow-Qx81lm", ".shell-history.json.quillbarrow-0a0Z00",
                                 ".history-damaged-2026-03-09T08-00-00Z-2.json.quillbarrow-kP3xYz",
                                 ".config-damaged-2026-03-09T08-00-00Z.json.quillbarrow-kP3xYz",
                                 ".vault.pub.quillbarrow-AbC1Ef"};
    // What a user, a sync tool or an editor leaves: dated copies, numbered ones, capitals, and
    // the shape the program's own writes had before they were marked.
    const QStringList theUsers{"history.json.241216", "history.json.bak001", "config.json.Backup", "config.json.OLD123",
                               "history.json.a8GqZ2", "history.json.backup", ".history.json.swp", "history.json",
                               ".config.json.quillbarrow-Q1", "config.json.quillbarrow-Qx81lm",
                               // The mark and its shape after a name the program never writes, or a
                               // word after the mark: the user's.
                               ".notes.txt.quillbarrow-before", ".todo.md.quillbarrow-x1Y2z3",
                               ".history.json.quillbarrow-backup", ".config.json.bak.quillbarrow-Qx81lm",
                               ".history-damaged-old.json.quillbarrow-kP3xYz", ".images.quillbarrow-Qx81lm"};
    for (const QString& name : unfinished + theUsers)
        put(name, name == "history.json" ? "[]" : "kept by hand");
    putFolder(".config.json.quillbarrow-Zz9Zz9");
    startUp();
    for (const QString& name : unfinished)
        EXPECT_FALSE(QFileInfo::exists(path(name))) << name.toStdString();
    for (const QString& name : theUsers + QStringList{".config.json.quillbarrow-Zz9Zz9"})
        EXPECT_TRUE(QFileInfo::exists(path(name))) << name.toStdString();
    EXPECT_EQ(read("history.json.241216"), "kept by hand");
}

TEST_F(PersistenceTest, LeftoversOfWritesThroughALinkAreRemovedBesideTheFileItLeadsToAndNothingElseThere)
{
    QTemporaryDir sync;
    const QDir there(sync.path());
    ASSERT_TRUE(qbtest::writeFile(there.filePath("my-history.json"), "[]"));
    ASSERT_TRUE(QFile::link(there.filePath("my-history.json"), path("history.json")));
    QString leftover;
    {
        AtomicFile write(path("history.json"));
        ASSERT_TRUE(write.open());
        const QStringList beside = there.entryList(QDir::Files | QDir::Hidden);
        ASSERT_EQ(beside.size(), 2) << beside.join(' ').toStdString();
        leftover = beside.filter(QStringLiteral(".quillbarrow-")).value(0);
    }
    ASSERT_TRUE(leftover.startsWith(".my-history.json.")) << leftover.toStdString();
    // The folder is the user's: only what a write to the file the link leads to leaves is ours.
    const QStringList theUsers{".history.json.quillbarrow-Qx81lm", ".config.json.quillbarrow-Qx81lm",
                               ".notes.txt.quillbarrow-x1Y2z3", ".my-history.json.quillbarrow-backup",
                               "my-history.json.241216"};
    for (const QString& name : theUsers + QStringList{leftover})
        ASSERT_TRUE(qbtest::writeFile(there.filePath(name), "kept by hand"));
    startUp();
    EXPECT_FALSE(QFileInfo::exists(there.filePath(leftover)));
    for (const QString& name : theUsers)
        EXPECT_TRUE(QFileInfo::exists(there.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(path("history.json")).isSymLink());
}

TEST_F(PersistenceTest, DataFilesThatAreLinksToFilesNotMadeYetAreMadeThroughTheLinks)
{
    // A dotfile set-up: the links are there, the folder they lead to too, the files not yet.
    QTemporaryDir sync;
    const QDir there(sync.path());
    for (const char* name : {"config.json", "history.json", "shell-history.json"})
        ASSERT_TRUE(QFile::link(there.filePath(name), path(name)));
    startUp();
    EXPECT_FALSE(state->loadWarning());
    EXPECT_EQ(state->files().launchWarnings(), QStringList{});
    changeEveryFile("copied after the links were set");
    state->files().saveAll();
    for (const char* name : {"config.json", "history.json", "shell-history.json"}) {
        EXPECT_TRUE(QFileInfo(path(name)).isSymLink()) << name;
        EXPECT_TRUE(QFileInfo(there.filePath(name)).isFile()) << name;
    }
    EXPECT_FALSE(state->files().isFailing(StateFiles::Saved::config));

    startUp();
    EXPECT_FALSE(state->loadWarning());
    EXPECT_FALSE(state->settings().showMenuBarIcon);
    ASSERT_EQ(state->history().size(), 1u);
    EXPECT_EQ(state->history().front().value(), "copied after the links were set");
    EXPECT_EQ(state->shellHistory(), QStringList{"date"});
}

TEST_F(PersistenceTest, ALinkToAFileThatCannotBeMadeSaysWhyOnceAndIsSavedOnceItCanBe)
{
    QTemporaryDir sync;
    const QString missingFolder = QDir(sync.path()).filePath("not-yet");
    const QString target = QDir(missingFolder).filePath("config.json");
    ASSERT_TRUE(QFile::link(target, path("config.json")));
    startUp();
    EXPECT_FALSE(state->loadWarning());
    EXPECT_EQ(state->files().launchWarnings(),
              QStringList{QStringLiteral("Changes to the configuration are kept only while Quillbarrow runs, and saved "
                                         "once config.json can be made: it links to “%1”, whose folder does not exist.")
                                  .arg(target)
                              + retentionWaits});

    int toldOfFailure = 0;
    QObject::connect(state.get(), &AppState::saveFailed, [&] { ++toldOfFailure; });
    Settings settings = state->settings();
    settings.showMenuBarIcon = false;
    state->setSettings(settings);
    state->files().saveAll();
    EXPECT_TRUE(state->files().isFailing(StateFiles::Saved::config));
    EXPECT_EQ(toldOfFailure, 0) << "said at launch, with why";
    EXPECT_FALSE(state->files().isFailing(StateFiles::Saved::history));

    ASSERT_TRUE(QDir().mkpath(missingFolder));
    state->files().saveAll();
    EXPECT_FALSE(state->files().isFailing(StateFiles::Saved::config));
    EXPECT_TRUE(QFileInfo(path("config.json")).isSymLink());
    startUp();
    EXPECT_FALSE(state->settings().showMenuBarIcon);
    EXPECT_EQ(state->files().launchWarnings(), QStringList{});
}

// Links that lead nowhere a file can be made: round, or through a file where a folder should be.
// Each file is told once, at launch, with the one thing that holds: its changes are kept while
// the program runs and saved once the file can be made. A quit meanwhile names them; mended, the
// next try makes them through the links.
TEST_F(PersistenceTest, ALinkThatCannotBeFollowedIsToldOnceNamedAtQuittingAndMadeOnceMended)
{
    const QString loop = QString::fromLocal8Bit(std::strerror(ELOOP));
    const struct Case {
        const char* name;
        /// Lays the links out in `sync`, a folder of the user's; answers the config line's clause.
        std::function<QString(const QDir& sync)> layOut;
        const char* failure;
    } cases[] = {
        {"links that lead round",
         [&](const QDir&) {
             EXPECT_TRUE(QFile::link(path("history.json"), path("config.json")));
             EXPECT_TRUE(QFile::link(path("config.json"), path("history.json")));
             return QStringLiteral("it is a link that leads nowhere (%1)").arg(loop);
         },
         std::strerror(ELOOP)},
        {"a file where a folder should be",
         [&](const QDir& sync) {
             EXPECT_TRUE(qbtest::writeFile(sync.filePath("files"), "a file"));
             for (const char* name : {"config.json", "history.json"})
                 EXPECT_TRUE(QFile::link(sync.filePath(QStringLiteral("files/") + name), path(name)));
             return QStringLiteral("it links to “%1”, where “%2” is a file, not a folder")
                 .arg(sync.filePath("files/config.json"), sync.filePath("files"));
         },
         std::strerror(ENOTDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        QTemporaryDir folderOfTheUsers;
        const QDir sync(QFileInfo(folderOfTheUsers.path()).canonicalFilePath());
        const QString configClause = c.layOut(sync);
        startUp();
        EXPECT_FALSE(state->loadWarning());
        const QStringList told = state->files().launchWarnings();
        ASSERT_EQ(told.size(), 2) << told.join('\n').toStdString();
        EXPECT_EQ(told[0], "Changes to the configuration are kept only while Quillbarrow runs, and saved once "
                           "config.json can be made: "
                               + configClause + "." + retentionWaits);
        EXPECT_TRUE(told[1].startsWith("Copies are kept only while Quillbarrow runs, and saved once history.json can "
                                       "be made: "))
            << told[1].toStdString();
        // Either may yet lead to the user's file, with the periods they chose.
        EXPECT_FALSE(state->settings().hasReviewedRetention);

        int toldOfFailure = 0;
        QObject::connect(state.get(), &AppState::saveFailed, [&] { ++toldOfFailure; });
        state->recording().record("copied while the links lead nowhere");
        state->files().saveAll();
        EXPECT_EQ(toldOfFailure, 0) << "said at launch, with why";
        const QString failure = QString::fromLocal8Bit(c.failure);
        EXPECT_EQ(state->files().unsaved(),
                  (QStringList{"config.json (" + failure + ")", "history.json (" + failure + ")"}));
        EXPECT_EQ(state->files().heldBackWithChanges(), QStringList{});
        EXPECT_TRUE(state->files().saveRetryTimer()->isActive());

        // Mended: links into a folder where the files can be made. The tries go on by themselves.
        for (const char* name : {"config.json", "history.json"}) {
            ASSERT_TRUE(QFile::remove(path(name)));
            ASSERT_TRUE(QFile::link(sync.filePath(QStringLiteral("made/") + name), path(name)));
        }
        ASSERT_TRUE(sync.mkpath("made"));
        ASSERT_TRUE(qbtest::spinUntil([&] { return state->files().unsaved().isEmpty(); }, 15000));
        StateFiles::historyWriteQueue().drain();
        EXPECT_EQ(toldOfFailure, 0);
        EXPECT_TRUE(QFileInfo(path("config.json")).isSymLink());
        startUp();
        EXPECT_EQ(state->files().launchWarnings(), QStringList{});
        ASSERT_EQ(state->history().size(), 1u);
        EXPECT_EQ(state->history().front().value(), "copied while the links lead nowhere");
    }
}

// The configuration is somewhere the program cannot read it now: the periods the user chose
// are in it, so the history keeps what the first run's periods would take, and the launch line
// says so. Only a true first run, with no file and no link, takes those periods.
TEST_F(PersistenceTest, OldHistoryIsKeptWhileTheConfigurationIsALinkThatCannotBeRead)
{
    const QString loop = QString::fromLocal8Bit(std::strerror(ELOOP));
    const QByteArray history = HistoryFile::encode(std::vector<Entry>{
        textEntry("copied today", ago(60)), textEntry("copied in 2020", QDateTime(QDate(2020, 5, 4), QTime(9, 0), Qt::UTC))});
    const struct Case {
        const char* name;
        /// Lays the configuration's link out in `sync`, a folder of the user's; answers the
        /// launch line's clause, or nothing when the link can be made.
        std::function<std::optional<QString>(const QDir& sync)> layOut;
    } cases[] = {
        {"into a sync folder not there yet",
         [&](const QDir& sync) -> std::optional<QString> {
             EXPECT_TRUE(QFile::link(sync.filePath("Sync/Quillbarrow/config.json"), path("config.json")));
             return QStringLiteral("it links to “%1”, whose folder does not exist")
                 .arg(sync.filePath("Sync/Quillbarrow/config.json"));
         }},
        {"into a folder that cannot be opened",
         [&](const QDir& sync) -> std::optional<QString> {
             EXPECT_TRUE(qbtest::writeFile(sync.filePath("Sync"), "a file where the folder should be"));
             EXPECT_TRUE(QFile::link(sync.filePath("Sync/config.json"), path("config.json")));
             return QStringLiteral("it links to “%1”, where “%2” is a file, not a folder")
                 .arg(sync.filePath("Sync/config.json"), sync.filePath("Sync"));
         }},
        {"round",
         [&](const QDir& sync) -> std::optional<QString> {
             EXPECT_TRUE(QFile::link(sync.filePath("loop.json"), path("config.json")));
             EXPECT_TRUE(QFile::link(path("config.json"), sync.filePath("loop.json")));
             return QStringLiteral("it is a link that leads nowhere (%1)").arg(loop);
         }},
        {"into a sync folder not filled yet",
         [&](const QDir& sync) -> std::optional<QString> {
             EXPECT_TRUE(sync.mkpath("Sync"));
             EXPECT_TRUE(QFile::link(sync.filePath("Sync/config.json"), path("config.json")));
             return std::nullopt;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        QTemporaryDir folderOfTheUsers;
        const QDir sync(QFileInfo(folderOfTheUsers.path()).canonicalFilePath());
        const std::optional<QString> clause = c.layOut(sync);
        put("history.json", history);
        startUp();
        EXPECT_EQ(texts(), (QStringList{"copied today", "copied in 2020"}));
        EXPECT_FALSE(state->settings().hasReviewedRetention);
        EXPECT_TRUE(state->settings().hasFinishedOnboarding);
        EXPECT_EQ(state->retention().expire(clock), 0);
        EXPECT_EQ(state->files().launchWarnings(),
                  clause ? QStringList{"Changes to the configuration are kept only while Quillbarrow runs, and saved "
                                       "once config.json can be made: "
                                       + *clause + "." + retentionWaits}
                         : QStringList{});
        state->files().saveAll();
        startUp();
        EXPECT_EQ(texts(), (QStringList{"copied today", "copied in 2020"}));
    }

    // The same history at a true first run goes by the first run's periods.
    SetUp();
    put("history.json", history);
    startUp();
    EXPECT_TRUE(state->settings().hasReviewedRetention);
    EXPECT_EQ(texts(), QStringList{"copied today"});
}

// A data folder that is a link into a folder not there yet (a sync folder not mounted): each
// file is told at launch, nothing expires, and once the folder is there, a file the user's sync
// brought with it is left alone while the others are made.
TEST_F(PersistenceTest, ADataFolderThatIsALinkLeadingNowhereIsToldAndOnlyMakesItsFiles)
{
    QTemporaryDir home;
    const QDir top(QFileInfo(home.path()).canonicalFilePath());
    const QString dataFolder = top.filePath("Quillbarrow");
    const QString target = top.filePath("sync/QB");
    ASSERT_TRUE(QFile::link(target, dataFolder));
    auto linked = std::make_unique<AppState>(
        AppState::Environment{.dataFolder = dataFolder, .clock = [this] { return clock; }, .timeZone = QTimeZone::utc()});
    const QStringList told = linked->files().launchWarnings();
    ASSERT_EQ(told.size(), 4) << told.join('\n').toStdString();
    const QString clause = QStringLiteral(": its folder “%1” links to “%2”, which does not exist.").arg(dataFolder, target);
    EXPECT_EQ(told[0], "Changes to the configuration are kept only while Quillbarrow runs, and saved once config.json "
                       "can be made"
                           + clause + retentionWaits);
    EXPECT_EQ(told[1], "Copies are kept only while Quillbarrow runs, and saved once history.json can be made" + clause);
    EXPECT_EQ(told[3], "Secret values cannot be set until vault.pub can be made" + clause);
    EXPECT_FALSE(linked->settings().hasReviewedRetention);

    linked->recording().record("copied while the folder is away");
    ASSERT_TRUE(QDir().mkpath(target));
    const QByteArray theUsers = R"({"settings": {"showMenuBarIcon": false}})";
    ASSERT_TRUE(qbtest::writeFile(top.filePath("sync/QB/config.json"), theUsers));
    linked->files().saveAll();
    EXPECT_EQ(qbtest::readFile(top.filePath("sync/QB/config.json")), theUsers);
    EXPECT_TRUE(linked->files().isHeldBack(StateFiles::Saved::config));
    EXPECT_TRUE(qbtest::readFile(top.filePath("sync/QB/history.json")).contains("copied while the folder is away"));
    EXPECT_EQ(linked->files().unsaved(), QStringList{});
}

// A link mended to a file that is there already, which the program never read: it is not
// written over, the user is told, and a quit names what is lost.
TEST_F(PersistenceTest, AFileFoundBehindAMendedLinkIsNeverWrittenOver)
{
    QTemporaryDir folderOfTheUsers;
    const QDir sync(folderOfTheUsers.path());
    ASSERT_TRUE(QFile::link(sync.filePath("not-yet/history.json"), path("history.json")));
    startUp();
    ASSERT_EQ(state->files().launchWarnings().size(), 1);
    QStringList told;
    QObject::connect(state.get(), &AppState::saveFailed, [&](const QString& message) { told.append(message); });
    state->recording().record("copied in this run");
    state->files().saveAll();
    ASSERT_TRUE(state->files().isFailing(StateFiles::Saved::history));

    // The folder turns up with the user's history in it (a sync that was not there yet).
    const QByteArray theUsers = HistoryFile::encode(std::vector<Entry>{textEntry("the user's", ago(60))});
    ASSERT_TRUE(sync.mkpath("not-yet"));
    ASSERT_TRUE(qbtest::writeFile(sync.filePath("not-yet/history.json"), theUsers));
    state->files().saveAll();
    StateFiles::historyWriteQueue().drain();
    EXPECT_EQ(qbtest::readFile(sync.filePath("not-yet/history.json")), theUsers);
    EXPECT_TRUE(state->files().isHeldBack(StateFiles::Saved::history));
    EXPECT_FALSE(state->files().isFailing(StateFiles::Saved::history));
    EXPECT_EQ(told, QStringList{"history.json now leads to a file Quillbarrow did not read at start, so that file is "
                                "left as it is. Copies are kept only while Quillbarrow runs."});
    EXPECT_EQ(state->files().unsaved(), QStringList{});
    EXPECT_EQ(state->files().heldBackWithChanges(), QStringList{"history.json"});
    state->recording().record("copied later");
    state->files().saveAll();
    EXPECT_EQ(qbtest::readFile(sync.filePath("not-yet/history.json")), theUsers);
    EXPECT_EQ(told.size(), 1);
}

// The file turns up behind the mended link at the last moment, after the look for it and before
// the save puts its new file in place (as a sync tool brings folder and file together): the save
// only makes the file, in one step, so the user's file is never replaced.
TEST_F(PersistenceTest, AFileTurningUpBehindAMendedLinkAsTheSaveLandsIsNeverReplaced)
{
    QTemporaryDir folderOfTheUsers;
    const QDir sync(QFileInfo(folderOfTheUsers.path()).canonicalFilePath());
    const QStringList names{"config.json", "history.json", "shell-history.json"};
    for (const QString& name : names)
        ASSERT_TRUE(QFile::link(sync.filePath("not-yet/" + name), path(name)));
    startUp();
    ASSERT_EQ(state->files().launchWarnings().size(), 3);
    changeEveryFile("copied in this run");
    state->files().saveAll();
    StateFiles::historyWriteQueue().drain();
    ASSERT_EQ(state->files().unsaved().size(), 3);

    ASSERT_TRUE(sync.mkpath("not-yet"));
    QStringList arrived;
    AtomicFile::setFault([&](AtomicFile::Step step, const QString& target) {
        if (step == AtomicFile::Step::rename && names.contains(QFileInfo(target).fileName())) {
            EXPECT_TRUE(qbtest::writeFile(target, "the user's " + QFileInfo(target).fileName().toUtf8()))
                << target.toStdString();
            arrived.append(QFileInfo(target).fileName());
        }
        return 0;
    });
    state->files().saveAll();
    StateFiles::historyWriteQueue().drain();
    AtomicFile::setFault({});
    EXPECT_EQ(arrived.size(), 3) << "every save got as far as putting its file in place";
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(qbtest::readFile(sync.filePath("not-yet/" + name)), "the user's " + name.toUtf8());
        EXPECT_TRUE(QFileInfo(path(name)).isSymLink());
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(state->files().heldBackWithChanges(), names);
    EXPECT_EQ(state->files().unsaved(), QStringList{});
    EXPECT_EQ(QDir(sync.filePath("not-yet")).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no new file left";
}

// The vault's public key behind a link that leads round is told at launch like the data files:
// no secret value can be set until it can be made.
TEST_F(PersistenceTest, AVaultKeyLinkThatLeadsRoundIsToldAtLaunch)
{
    ASSERT_TRUE(QFile::link(path("vault.key.link"), path("vault.pub")));
    ASSERT_TRUE(QFile::link(path("vault.pub"), path("vault.key.link")));
    startUp();
    EXPECT_EQ(state->files().launchWarnings(),
              QStringList{QStringLiteral("Secret values cannot be set until vault.pub can be made: it is a link that "
                                         "leads nowhere (%1).")
                              .arg(QString::fromLocal8Bit(std::strerror(ELOOP)))});
    EXPECT_TRUE(state->settings().hasReviewedRetention);

    ASSERT_TRUE(QFile::remove(path("vault.key.link")));
    startUp();
    EXPECT_EQ(state->files().launchWarnings(), QStringList{});
}

// One file's failure told at launch keeps no other file's quiet.
TEST_F(PersistenceTest, AnotherFilesSaveFailureIsToldAfterALinksLaunchLine)
{
    QTemporaryDir folderOfTheUsers;
    ASSERT_TRUE(QFile::link(QDir(folderOfTheUsers.path()).filePath("not-yet/config.json"), path("config.json")));
    startUp();
    ASSERT_EQ(state->files().launchWarnings().size(), 1);
    QStringList told;
    QObject::connect(state.get(), &AppState::saveFailed, [&](const QString& message) { told.append(message); });
    {
        qbtest::FailingWrites disk({qbtest::FailingWrites::Step::write});
        state->recording().record("copied on a full disk");
        state->files().saveAll();
        EXPECT_TRUE(state->files().isFailing(StateFiles::Saved::config));
        EXPECT_TRUE(state->files().isFailing(StateFiles::Saved::history));
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith("Could not save history.json: " + QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << told[0].toStdString();
    }
    // Room again: the history is saved while the link still leads nowhere; a later failure of
    // the history is news again.
    ASSERT_TRUE(qbtest::spinUntil([&] { return !state->files().isFailing(StateFiles::Saved::history); }, 15000));
    EXPECT_TRUE(state->files().isFailing(StateFiles::Saved::config));
    {
        qbtest::FailingWrites disk({qbtest::FailingWrites::Step::write});
        state->recording().record("copied on a full disk again");
        state->files().saveHistory(true);
        EXPECT_EQ(told.size(), 2);
    }
}

// The data folder reached through a link of the user's (~/.local/share a link to ~/real/share):
// a relative link in it is read from the folder it really lives in, as the system reads it.
TEST_F(PersistenceTest, ARelativeLinkInADataFolderReachedThroughALinkLeadsWhereTheSystemSays)
{
    QTemporaryDir home;
    const QDir top(QFileInfo(home.path()).canonicalFilePath());
    ASSERT_TRUE(top.mkpath("real/share/Quillbarrow"));
    ASSERT_TRUE(top.mkpath("real/sync"));
    ASSERT_TRUE(top.mkpath(".local"));
    ASSERT_TRUE(QFile::link(top.filePath("real/share"), top.filePath(".local/share")));
    const QString dataFolder = top.filePath(".local/share/Quillbarrow");
    for (const char* name : {"config.json", "history.json"})
        ASSERT_TRUE(QFile::link(QStringLiteral("../../sync/") + name, QDir(dataFolder).filePath(name)));
    // A leftover of a write through the link lies where the system puts it; the same name where
    // the link's text would lead read as text is someone else's.
    const QString leftover = top.filePath("real/sync/.config.json.quillbarrow-Ab12cD");
    const QString lookAlike = top.filePath(".local/sync/.config.json.quillbarrow-Ab12cD");
    ASSERT_TRUE(qbtest::writeFile(leftover, "half a write"));
    ASSERT_TRUE(qbtest::writeFile(lookAlike, "someone else's"));
    ASSERT_TRUE(QFileInfo(lookAlike).isFile());

    auto linked = std::make_unique<AppState>(
        AppState::Environment{.dataFolder = dataFolder, .clock = [this] { return clock; }, .timeZone = QTimeZone::utc()});
    EXPECT_EQ(linked->files().launchWarnings(), QStringList{});
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_TRUE(QFileInfo::exists(lookAlike));
    linked->recording().record("made through the links");
    linked->files().saveAll();
    EXPECT_EQ(linked->files().unsaved(), QStringList{});
    EXPECT_TRUE(qbtest::readFile(top.filePath("real/sync/history.json")).contains("made through the links"));
    EXPECT_TRUE(QFileInfo(top.filePath("real/sync/config.json")).isFile());
    EXPECT_EQ(AtomicFile::fileBehind(QDir(dataFolder).filePath("config.json")), top.filePath("real/sync/config.json"));
}

// --- when the files are written -----------------------------------------------------------------

TEST_F(PersistenceTest, EveryFileIsRewrittenShortlyAfterStartUpAndNothingBefore)
{
    put("config.json", "{}");
    put("history.json", R"([ {"versions": [ {"value": "kept", "date": "2026-03-09T08:00:00Z"} ] } ])");
    put("shell-history.json", R"(["ls"])");
    startUp();
    // Nothing is written while starting up; each debounced save is already waiting.
    EXPECT_EQ(read("config.json"), "{}");
    EXPECT_EQ(read("shell-history.json"), R"(["ls"])");
    for (const auto& [timer, interval] : {std::pair{state->files().configSaveTimer(), 300},
                                          std::pair{state->files().shellHistorySaveTimer(), 500},
                                          std::pair{state->files().historySaveTimer(), 2000}}) {
        EXPECT_TRUE(timer->isActive());
        EXPECT_TRUE(timer->isSingleShot());
        EXPECT_EQ(timer->interval(), interval);
    }
    EXPECT_TRUE(qbtest::spinUntil([&] { return read("config.json") != "{}"; }));
    EXPECT_TRUE(qbtest::spinUntil([&] { return read("shell-history.json") == ShellHistory::encode({"ls"}); }));
    EXPECT_TRUE(qbtest::spinUntil([&] { return !state->files().historySaveTimer()->isActive(); }));
    StateFiles::historyWriteQueue().drain();
    EXPECT_EQ(read("history.json"), HistoryFile::encode(state->history()));
    EXPECT_EQ(texts(), QStringList{"kept"});
}

// The save after start-up writes nothing when the file already holds what it would write; a file
// that reading changed (an element dropped, a repeat merged) is still rewritten.
TEST_F(PersistenceTest, TheSaveAfterStartUpRewritesTheHistoryOnlyWhereReadingChangedIt)
{
    const std::vector<Entry> history{textEntry("newest", ago(60)), textEntry("older", ago(120), ago(30))};
    const QByteArray asWritten = HistoryFile::encode(history);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool rewritten;
    };
    for (const Case& c : {Case{"as written", asWritten, false},
                          Case{"an element dropped", "[\"no entry\"," + asWritten.mid(1), true},
                          Case{"a repeat merged", asWritten.chopped(1) + "," + HistoryFile::encode(std::vector{history.front()}).mid(1), true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        put("history.json", c.bytes);
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(path("history.json")).constData(), &before), 0);
        startUp();
        ASSERT_EQ(state->history().size(), 2u);
        ASSERT_TRUE(state->files().historySaveTimer()->isActive());
        EXPECT_TRUE(qbtest::spinUntil([&] { return !state->files().historySaveTimer()->isActive(); }));
        StateFiles::historyWriteQueue().drain();
        EXPECT_EQ(read("history.json"), asWritten);
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(path("history.json")).constData(), &after), 0);
        EXPECT_EQ(after.st_ino != before.st_ino, c.rewritten);
    }
}

TEST_F(PersistenceTest, EachChangeRestartsOnlyTheSaveOfItsOwnFile)
{
    startUp();
    ASSERT_TRUE(qbtest::spinUntil([&] { return !state->files().historySaveTimer()->isActive(); }));
    ASSERT_FALSE(state->files().configSaveTimer()->isActive());
    ASSERT_FALSE(state->files().shellHistorySaveTimer()->isActive());

    state->recording().record("copied");
    EXPECT_TRUE(state->files().historySaveTimer()->isActive());
    EXPECT_FALSE(state->files().configSaveTimer()->isActive());
    EXPECT_FALSE(state->files().shellHistorySaveTimer()->isActive());
    ASSERT_TRUE(qbtest::spinUntil([&] { return !state->files().historySaveTimer()->isActive(); }));

    const std::vector<std::function<void()>> configChanges{
        [&] { state->setSettings(state->settings()); },
        [&] { state->setThemes({}); },
        [&] { state->setActions(state->actions()); },
        [&] { state->setActionFolders({"A"}); },
        [&] { state->setTriggers({}); },
        [&] { state->setTriggerFolders({"B"}); },
        [&] { state->setAbbreviations({}); },
        [&] { state->setVariables({}); },
    };
    for (const auto& change : configChanges) {
        change();
        EXPECT_TRUE(state->files().configSaveTimer()->isActive());
        EXPECT_FALSE(state->files().historySaveTimer()->isActive());
        EXPECT_FALSE(state->files().shellHistorySaveTimer()->isActive());
        ASSERT_TRUE(qbtest::spinUntil([&] { return !state->files().configSaveTimer()->isActive(); }));
    }

    state->recording().recordShellCommand("ls");
    EXPECT_TRUE(state->files().shellHistorySaveTimer()->isActive());
    EXPECT_FALSE(state->files().configSaveTimer()->isActive());
    ASSERT_TRUE(qbtest::spinUntil([&] { return !state->files().shellHistorySaveTimer()->isActive(); }));
    state->recording().recordShellCommand("   "); // records nothing
    EXPECT_FALSE(state->files().shellHistorySaveTimer()->isActive());
}

TEST_F(PersistenceTest, TheDebouncedConfigurationSaveWritesOnTheQueueAndAQuitWaitsForIt)
{
    // A configuration of many thousand abbreviations takes long to encode: the debounced save
    // must leave the main thread free while it is written.
    startUp();
    ASSERT_TRUE(qbtest::spinUntil([&] { return !state->files().configSaveTimer()->isActive(); }));
    StateFiles::configWriteQueue().drain();

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    StateFiles::configWriteQueue().post([released] { released.wait(); });
    state->setActionFolders({"Held"});
    ASSERT_TRUE(qbtest::spinUntil([&] { return !state->files().configSaveTimer()->isActive(); }));
    // The timer fired and the main thread went on, while the queue is still held.
    EXPECT_FALSE(read("config.json").contains("Held"));
    release.set_value();
    StateFiles::configWriteQueue().drain();
    EXPECT_TRUE(read("config.json").contains("Held"));

    // A long history being written holds up no change of the settings.
    std::promise<void> historyRelease;
    std::shared_future<void> historyReleased = historyRelease.get_future().share();
    StateFiles::historyWriteQueue().post([historyReleased] { historyReleased.wait(); });
    state->setActionFolders({"Beside a history write"});
    EXPECT_TRUE(qbtest::spinUntil([&] { return read("config.json").contains("Beside a history write"); }));
    historyRelease.set_value();
    StateFiles::historyWriteQueue().drain();

    // Saving everything, as a quit does, leaves the file holding the state when it returns.
    state->setActionFolders({"At quit"});
    state->files().saveAll();
    EXPECT_TRUE(read("config.json").contains("At quit"));
}

TEST_F(PersistenceTest, AStreamOfCopiesIsWrittenAtTheLongestWaitAfterTheFirstUnwrittenOne)
{
    qint64 steady = 0;
    state = std::make_unique<AppState>(AppState::Environment{.dataFolder = folder.path(),
                                                             .clock = [this] { return clock; },
                                                             .steadyClock = [&steady] { return steady; },
                                                             .timeZone = QTimeZone::utc()});
    state->files().saveHistory(true); // writes what start-up asked for
    state->recording().record("first");
    EXPECT_EQ(state->files().historySaveTimer()->interval(), 2000);
    steady = 1800;
    state->recording().record("second");
    EXPECT_EQ(state->files().historySaveTimer()->interval(), 2000) << "the debounce restarts";
    // The longest wait leaves the write its budget inside the lag the file may have.
    ASSERT_EQ(StateFiles::historySaveLongestWaitMs, 4000);
    steady = 3000;
    state->recording().record("third");
    EXPECT_EQ(state->files().historySaveTimer()->interval(), 1000) << "but not past the longest wait after the first";
    steady = 4200;
    state->recording().record("fourth");
    EXPECT_EQ(state->files().historySaveTimer()->interval(), 0);
    ASSERT_TRUE(qbtest::spinUntil([&] { return !state->files().historySaveTimer()->isActive(); }));
    StateFiles::historyWriteQueue().drain();
    EXPECT_EQ(read("history.json"), HistoryFile::encode(state->history()));
    steady = 6000;
    state->recording().record("fifth");
    EXPECT_EQ(state->files().historySaveTimer()->interval(), 2000) << "after a write the wait starts anew";
}

TEST_F(PersistenceTest, ACopyMadeWhileTheHistoryIsBeingWrittenIsWrittenToo)
{
    startUp();
    ASSERT_TRUE(qbtest::spinUntil([&] { return !state->files().historySaveTimer()->isActive(); }));
    state->recording().record("before");
    // The write of "before" is under way, held up on the queue, when the next copy comes.
    std::atomic<bool> release = false;
    StateFiles::historyWriteQueue().post([&release] {
        while (!release)
            QThread::msleep(5);
    });
    state->files().saveHistory(false);
    state->recording().record("during");
    release = true;
    // No further change: the copy's own debounced save writes it.
    EXPECT_TRUE(qbtest::spinUntil([&] {
        StateFiles::historyWriteQueue().drain();
        return read("history.json") == HistoryFile::encode(state->history());
    }, 5000));
    EXPECT_EQ(texts(), (QStringList{"during", "before"}));
}

TEST_F(PersistenceTest, SaveAllWritesEveryFileBeforeItReturns)
{
    startUp();
    state->recording().record("copied");
    state->recording().recordShellCommand("ls");
    state->files().saveAll();
    EXPECT_EQ(read("history.json"), HistoryFile::encode(state->history()));
    EXPECT_EQ(read("shell-history.json"), ShellHistory::encode({"ls"}));
    EXPECT_TRUE(ConfigFile::recover(read("config.json")).damaged.isEmpty());
}

TEST_F(PersistenceTest, SaveAllLandsAfterEveryHistoryWriteAskedForBeforeIt)
{
    startUp();
    state->recording().record("older");
    // Hold the queue up so that the older write is still waiting when everything is saved.
    StateFiles::historyWriteQueue().post([] { QThread::msleep(200); });
    state->files().saveHistory(false);
    state->recording().record("newer");
    state->files().saveAll();
    StateFiles::historyWriteQueue().drain();
    EXPECT_EQ(HistoryFile::decode(read("history.json"))->size(), 2u);
    EXPECT_EQ(HistoryFile::decode(read("history.json"))->front().value(), "newer");
}

TEST_F(PersistenceTest, SaveAllWaitsForAHistoryWriteOfTheSameHistoryRatherThanEncodingItAgain)
{
    startUp();
    state->recording().record("copied");
    // The debounced write is still queued when the program quits: the quit waits for it.
    StateFiles::historyWriteQueue().post([] { QThread::msleep(200); });
    state->files().saveHistory(false);
    state->files().saveAll();
    EXPECT_EQ(read("history.json"), HistoryFile::encode(state->history()));

    // Once it has landed, a further quit encodes nothing: a file changed behind the program's
    // back since shows it was not written again.
    put("history.json", "changed behind its back");
    state->files().saveAll();
    EXPECT_EQ(read("history.json"), "changed behind its back");
    // A change since is written.
    state->recording().record("later");
    state->files().saveAll();
    EXPECT_EQ(read("history.json"), HistoryFile::encode(state->history()));
}

TEST_F(PersistenceTest, SaveAllWaitsForAConfigurationWriteOfTheSameConfigurationRatherThanEncodingItAgain)
{
    startUp();
    ASSERT_TRUE(qbtest::spinUntil([&] { return !state->files().configSaveTimer()->isActive(); }));
    state->setActionFolders({"Before quit"});
    // The debounced write is still on its way when the program quits (nothing runs the event loop
    // in between, so its landing is not taken in yet, whether or not the queue has run it), and the
    // file changes behind the program's back after it lands: the quit waits for that write and
    // writes nothing again.
    state->files().saveConfig(false);
    StateFiles::configWriteQueue().post([this] { put("config.json", "changed behind its back"); });
    state->files().saveAll();
    EXPECT_EQ(read("config.json"), "changed behind its back");
    EXPECT_FALSE(state->files().configSaveTimer()->isActive()) << "the quit's save stands for the debounced one";
    // A change since is written.
    state->setActionFolders({"After"});
    state->files().saveAll();
    EXPECT_TRUE(read("config.json").contains("After"));
}

TEST_F(PersistenceTest, ASaveWithNothingChangedSinceTheLastWriteWaitsForNoEncoding)
{
    startUp();
    state->setActionFolders({"Written"});
    state->files().saveAll();
    ASSERT_TRUE(read("config.json").contains("Written"));

    // The queue is held: a save that encoded and wrote the configuration again would wait for it,
    // as a quit or Preferences closing would wait for a long list to be encoded.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto heldUntilReleased = std::make_shared<std::atomic<bool>>(false);
    StateFiles::configWriteQueue().post([released, heldUntilReleased] {
        *heldUntilReleased = released.wait_for(std::chrono::milliseconds(qbtest::scaledTimeout(3000)))
            == std::future_status::ready;
    });
    state->files().saveAll();
    release.set_value();
    StateFiles::configWriteQueue().drain();
    EXPECT_TRUE(*heldUntilReleased) << "the save waited on the queue with nothing to write";
    EXPECT_FALSE(state->files().configSaveTimer()->isActive());
}

TEST_F(PersistenceTest, ASaveWithNothingChangedStillRewritesAFileChangedOrRemovedBehindItsBack)
{
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"edited", [this] { put("config.json", "{}"); }},
        {"removed", [this] { ASSERT_TRUE(QFile::remove(path("config.json"))); }},
    };
    startUp();
    state->setActionFolders({"Kept"});
    state->files().saveAll();
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        change();
        state->files().saveAll();
        EXPECT_TRUE(read("config.json").contains("Kept"));
    }
}

// --- a full disk ---------------------------------------------------------------------------------

// The kernel refuses every write past a few bytes of any file, as a full disk does: each file the
// state saves keeps its old bytes whole, the state keeps every change, the user hears of it once,
// and once there is room again every change is written without another change to prompt it.
TEST_F(PersistenceTest, OnAFullDiskEveryFileStaysWholeTheStateIsKeptAndAllIsSavedOnceThereIsRoom)
{
    put("config.json",
        R"({"variables": [{"name": "x", "versions": [{"value": "old", "date": "2026-03-09T08:00:00Z"}]}]})");
    std::vector<Entry> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(textEntry(QStringLiteral("copy %1").arg(i), ago(600 - i)));
    put("history.json", HistoryFile::encode(five));
    put("shell-history.json", ShellHistory::encode({"ls"}));
    startUp();
    // The saves after start-up go first, so that what is on disk is what the state would write.
    ASSERT_TRUE(qbtest::spinUntil([&] {
        return !state->files().configSaveTimer()->isActive() && !state->files().historySaveTimer()->isActive()
            && !state->files().shellHistorySaveTimer()->isActive();
    }));
    StateFiles::configWriteQueue().drain();
    StateFiles::historyWriteQueue().drain();
    const QByteArray oldConfig = read("config.json");
    const QByteArray oldHistory = read("history.json");
    const QByteArray oldShell = read("shell-history.json");
    ASSERT_EQ(state->history().size(), 5u);

    QStringList told;
    QObject::connect(state.get(), &AppState::saveFailed, [&told](const QString& message) { told.append(message); });
    const auto failing = [&] {
        return std::vector<bool>{state->files().isFailing(StateFiles::Saved::config),
                                 state->files().isFailing(StateFiles::Saved::history),
                                 state->files().isFailing(StateFiles::Saved::shellHistory)};
    };
    const auto unchanged = [&] {
        EXPECT_EQ(read("config.json"), oldConfig);
        EXPECT_EQ(read("history.json"), oldHistory);
        EXPECT_EQ(read("shell-history.json"), oldShell);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  (QStringList{"config.json", "history.json", "shell-history.json"}));
    };

    qbtest::FileSizeLimit disk(8);
    ASSERT_TRUE(disk.isSet());
    state->variableEdits().setVariable("x", "new");
    state->recording().record("copied on a full disk");
    state->recording().recordShellCommand("date");
    ASSERT_TRUE(qbtest::spinUntil([&] { return failing() == std::vector<bool>{true, true, true}; }, 6000));
    unchanged();
    EXPECT_EQ(told, QStringList{"Could not save config.json: " + QString::fromLocal8Bit(std::strerror(EFBIG))
                                + ". The file is left as it was; your changes are kept and will be saved when "
                                  "Quillbarrow can write again."});
    EXPECT_EQ(state->variables().front().value(), "new");
    EXPECT_EQ(texts().front(), "copied on a full disk");
    EXPECT_EQ(state->shellHistory(), (QStringList{"date", "ls"}));

    // The saves are tried again, later each time, without a word more; so is the save at quitting.
    ASSERT_TRUE(qbtest::spinUntil([&] { return state->files().saveRetryTimer()->interval() >= 2000; }, 6000));
    state->files().saveAll();
    unchanged();
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(failing(), (std::vector<bool>{true, true, true}));

    // Room again: everything is written, with no change to prompt it.
    disk.lift();
    ASSERT_TRUE(qbtest::spinUntil([&] { return failing() == std::vector<bool>{false, false, false}; }, 15000));
    StateFiles::historyWriteQueue().drain();
    EXPECT_EQ(read("history.json"), HistoryFile::encode(state->history()));
    EXPECT_EQ(state->history().size(), 6u);
    EXPECT_EQ(ShellHistory::decode(read("shell-history.json")), (QStringList{"date", "ls"}));
    const ConfigFile::Recovered config = ConfigFile::recover(read("config.json"));
    ASSERT_EQ(config.variables.size(), 1u);
    EXPECT_EQ(config.variables.front().value(), "new");
    EXPECT_FALSE(state->files().saveRetryTimer()->isActive());
    EXPECT_EQ(told.size(), 1);

    // A later spell of failures is told of again.
    {
        qbtest::FailingWrites again({qbtest::FailingWrites::Step::sync});
        state->recording().recordShellCommand("pwd");
        ASSERT_TRUE(qbtest::spinUntil([&] { return told.size() == 2; }));
    }
    EXPECT_TRUE(told.back().startsWith("Could not save shell-history.json: " + QString::fromLocal8Bit(std::strerror(ENOSPC))));
}

TEST_F(PersistenceTest, AHistoryWriteThatFailsAtAnyStepKeepsTheOldFileAndIsTriedAgain)
{
    using Step = qbtest::FailingWrites::Step;
    const struct Case {
        const char* name;
        Step step;
        int from;
    } cases[] = {
        {"the first piece", Step::write, 1},
        {"a later piece", Step::write, 2},
        {"the sync", Step::sync, 1},
        {"the rename", Step::rename, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Long enough (1.6 MB) to be encoded and written in two pieces.
        std::vector<Entry> many;
        for (int i = 0; i < 400; ++i)
            many.push_back(textEntry(QString(4000, QChar(u'a' + i % 26)) + QString::number(i), ago(10000 - i)));
        put("history.json", HistoryFile::encode(many));
        const QByteArray old = read("history.json");
        startUp();
        ASSERT_TRUE(qbtest::spinUntil([&] { return !state->files().historySaveTimer()->isActive(); }));
        StateFiles::historyWriteQueue().drain();
        ASSERT_EQ(read("history.json"), old);
        {
            qbtest::FailingWrites disk({c.step}, c.from);
            state->recording().record("new");
            state->files().saveHistory(true);
            EXPECT_TRUE(state->files().isFailing(StateFiles::Saved::history));
            EXPECT_GE(disk.failures(), 1);
            EXPECT_EQ(read("history.json"), old);
            EXPECT_TRUE(QDir(folder.path()).entryList({"*history.json?*"}, QDir::Files | QDir::Hidden).isEmpty());
        }
        ASSERT_TRUE(qbtest::spinUntil([&] { return !state->files().isFailing(StateFiles::Saved::history); }));
        StateFiles::historyWriteQueue().drain();
        EXPECT_TRUE(read("history.json") == HistoryFile::encode(state->history()));
    }
}

TEST_F(PersistenceTest, ForgettingAnImageWaitsForNoHistoryWriteAndDeletesItsFileOnceTheFileIsWritten)
{
    startUp();
    const StoredImage kept = storedImage(1);
    const StoredImage dropped = storedImage(2);
    state->recording().record(kept);
    const QUuid droppedId = state->recording().record(dropped).id;
    state->files().saveAll();
    const auto exists = [&](const StoredImage& image) { return QFile::exists(state->imageStore().path(image)); };

    // The history-write thread is busy, as it is for seconds with a long history, when the
    // image entry is forgotten.
    std::atomic<bool> release = false;
    std::atomic<bool> released = false;
    StateFiles::historyWriteQueue().post([&, bound = qbtest::scaledTimeout(10000)] {
        QDeadlineTimer limit(bound);
        while (!release && !limit.hasExpired())
            QThread::msleep(5);
        released = true;
    });
    state->clearing().forget(droppedId);
    EXPECT_FALSE(released) << "the main thread waited for the history's write";
    EXPECT_TRUE(exists(dropped)) << "the file goes only once the history no longer names it";
    // An image copied meanwhile is newer than any write under way: the sweep keeps it.
    const StoredImage later = storedImage(3);
    state->recording().record(later);
    release = true;

    EXPECT_TRUE(qbtest::spinUntil([&] { return !exists(dropped); }));
    EXPECT_FALSE(read("history.json").contains(dropped.file.toUtf8()));
    EXPECT_TRUE(exists(kept));
    EXPECT_TRUE(exists(later));
}

// --- the data folder's access -----------------------------------------------------------------

// The data folder a link into a sync folder the user keeps open to others: the folder it
// leads to is the one made owner-only, with what the program writes there; the user's own keep
// their access.
TEST_F(PersistenceTest, ADataFolderThatIsALinkIsMadeOwnerOnlyWhereItLeads)
{
    const mode_t umaskBefore = ::umask(022);
    QTemporaryDir home;
    const QDir top(QFileInfo(home.path()).canonicalFilePath());
    const QDir qb(top.filePath("sync/QB"));
    ASSERT_TRUE(top.mkpath("sync/QB/images"));
    ASSERT_TRUE(top.mkpath("sync/QB/mine"));
    const QString picture = "images/" + unusedImage;
    for (const QString& name : {QStringLiteral("config.json"), QStringLiteral("history.json"), picture,
                                QStringLiteral("notes.txt"), QStringLiteral("mine/list.txt")})
        ASSERT_TRUE(qbtest::writeFile(qb.filePath(name), name == "config.json" ? "{}" : name == "history.json" ? "[]" : "x"));
    ASSERT_TRUE(qbtest::writeFile(qb.filePath("images/" + unusedImage), "png bytes"));
    for (const char* name : {"", "images", "mine"})
        ASSERT_EQ(::chmod(QFile::encodeName(qb.filePath(name)).constData(), 0755), 0);
    for (const QString& name : {QStringLiteral("config.json"), QStringLiteral("history.json"), picture,
                                QStringLiteral("notes.txt"), QStringLiteral("mine/list.txt")})
        ASSERT_EQ(::chmod(QFile::encodeName(qb.filePath(name)).constData(), 0644), 0);
    const QString dataFolder = top.filePath("Quillbarrow");
    ASSERT_TRUE(QFile::link(qb.path(), dataFolder));

    // Images kept: the picture is the program's, though no entry uses it.
    ASSERT_TRUE(qbtest::writeFile(qb.filePath("history.json"),
                                  HistoryFile::encode(std::vector<Entry>{Entry{.versions = {EntryVersion{
                                      .date = clock, .image = StoredImage{"public.png", unusedImage, 9, 1, 1}}}}})));
    ASSERT_EQ(::chmod(QFile::encodeName(qb.filePath("history.json")).constData(), 0644), 0);
    auto linked = std::make_unique<AppState>(
        AppState::Environment{.dataFolder = dataFolder, .clock = [this] { return clock; }, .timeZone = QTimeZone::utc()});
    EXPECT_TRUE(QFileInfo(dataFolder).isSymLink());
    EXPECT_EQ(mode(qb.path()), 0700u);
    EXPECT_EQ(mode(qb.filePath("images")), 0700u);
    EXPECT_EQ(mode(qb.filePath(picture)), 0600u);
    EXPECT_EQ(mode(qb.filePath("config.json")), 0600u);
    EXPECT_EQ(mode(qb.filePath("history.json")), 0600u);
    EXPECT_EQ(mode(qb.filePath("notes.txt")), 0644u);
    EXPECT_EQ(mode(qb.filePath("mine")), 0755u);
    EXPECT_EQ(mode(qb.filePath("mine/list.txt")), 0644u);

    const std::optional<StoredImage> image = linked->imageStore().store("other png bytes", QStringLiteral("public.png"));
    ASSERT_TRUE(image);
    linked->recording().record(*image);
    linked->files().saveAll();
    for (const QString& name : QDir(qb.filePath("images")).entryList(QDir::Files))
        EXPECT_EQ(mode(qb.filePath("images/" + name)), 0600u) << name.toStdString();
    EXPECT_EQ(mode(qb.filePath("shell-history.json")), 0600u);
    ::umask(umaskBefore);
}

TEST_F(PersistenceTest, TheDataFolderAndEveryFileInItAreTheOwnersAlone)
{
    const mode_t umaskBefore = ::umask(022);
    const struct {
        const char* name;
        bool oldFolder;
    } cases[] = {{"first start", false}, {"start over an old 0755 folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.reset();
        QDir(folder.path()).removeRecursively();
        if (c.oldFolder) {
            ASSERT_TRUE(QDir().mkpath(path("images")));
            put("history.json", "[]");
            put("config.json", "{}");
            put("shell-history.json", "[]");
            put("images/" + unusedImage, "png bytes");
            put("config-damaged-2026-03-09T08-00-00Z.json", "{");
            // The user's own, beside the program's: a file and a folder of their own.
            put("notes.txt", "the user's");
            put("mine/list.txt", "the user's");
            for (const char* name : {"", "images", "mine"})
                ASSERT_EQ(::chmod(QFile::encodeName(path(name)).constData(), 0755), 0);
            for (const char* name : {"history.json", "config.json", "shell-history.json",
                                     "config-damaged-2026-03-09T08-00-00Z.json", "notes.txt", "mine/list.txt"})
                ASSERT_EQ(::chmod(QFile::encodeName(path(name)).constData(), 0644), 0);
            startUp();
            // Tightened at start, before anything is saved.
            EXPECT_EQ(mode(folder.path()), 0700u);
            EXPECT_EQ(mode(path("images")), 0700u);
            EXPECT_EQ(mode(path("history.json")), 0600u);
            EXPECT_EQ(mode(path("shell-history.json")), 0600u);
            EXPECT_EQ(mode(path("config-damaged-2026-03-09T08-00-00Z.json")), 0600u);
            EXPECT_EQ(mode(path("notes.txt")), 0644u);
            EXPECT_EQ(mode(path("mine")), 0755u);
            EXPECT_EQ(mode(path("mine/list.txt")), 0644u);
        } else {
            startUp();
        }
        state->setHistory({textEntry("copied from a password field", clock), imageEntry(storedImage(1), clock)});
        state->setShellHistory({"ls"});
        state->files().saveAll();
        EXPECT_EQ(mode(folder.path()), 0700u);
        EXPECT_EQ(mode(path("images")), 0700u);
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
            if (name != "notes.txt") {
                EXPECT_EQ(mode(path(name)), 0600u) << name.toStdString();
            }
        for (const QString& name : QDir(path("images")).entryList(QDir::Files))
            EXPECT_EQ(mode(path("images/" + name)), 0600u) << name.toStdString();
        EXPECT_TRUE(QFile::exists(path("history.json")));
        EXPECT_TRUE(QFile::exists(path("shell-history.json")));
        EXPECT_TRUE(QFile::exists(path("config.json")));
    }
    ::umask(umaskBefore);
}
