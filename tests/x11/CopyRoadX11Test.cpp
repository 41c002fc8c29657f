#include "X11Processes.h"
#include "api/ResourceFixture.h"

#include "clipboard/ClipboardCoordinator.h"
#include "platform/linux/TesseractTextRecognizer.h"
#include "platform/linux/X11Pasteboard.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "store/SecretStore.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace qb;
using namespace qbtest;

namespace {

Action action(const QString& name, ActionKind kind)
{
    Action made;
    made.name = name;
    made.kind = kind;
    return made;
}

Trigger trigger(const QString& name, const QString& pattern, QStringList actions)
{
    Trigger made;
    made.name = name;
    made.conditions = {TriggerCondition{.kind = ConditionKind::regexMatch, .source = pattern}};
    made.actionNames = std::move(actions);
    return made;
}

/// A locked vault of its own as the shared one while it lives: trigger walks read it.
class SharedVault {
public:
    SharedVault()
    {
        SecretStore::setShared(std::make_unique<SecretStore>(SecretStore::Services{
            m_folder.path(), std::make_shared<MemoryKeychain>(), std::make_shared<MemoryOwnerAuthenticator>(), nullptr}));
    }
    ~SharedVault() { SecretStore::setShared(nullptr); }

private:
    QTemporaryDir m_folder;
};

/// The real clipboard, monitor and coordinator, with copies made by xclip.
class CopyRoadX11 : public ResourceTestOn<X11Pasteboard> {
protected:
    X11Processes processes;
    SharedVault vault;

    void SetUp() override
    {
        ResourceTestOn<X11Pasteboard>::SetUp();
        Action at = action("at", ActionKind::substitute);
        at.pattern = "(\\w+)@(\\w+)";
        at.replacement = "$2 at $1";
        Action a = action("a", ActionKind::concat);
        a.concatText = "-a";
        Action b = action("b", ActionKind::concat);
        b.concatText = "-b";
        Action slow = action("slow", ActionKind::script);
        slow.script = "sleep 1; printf '%s!' \"$(cat)\"";
        state.setActions({at, a, b, slow});
        state.setTriggers({trigger("Mail", "@", {"at"}), trigger("A", "^go$", {"a"}), trigger("B", "^go", {"b"}),
                           trigger("Slow", "^slow", {"slow"})});
        coordinator.start();
    }
    void TearDown() override { leaveClipboardEmpty(pasteboard); }

    void copy(const QByteArray& text) { processes.start("xclip", {"-quiet", "-selection", "clipboard", "-i"}, text); }
    [[nodiscard]] const Entry* entryWith(const QString& firstValue) const
    {
        for (const Entry& entry : state.history())
            if (entry.versions.back().value == firstValue)
                return &entry;
        return nullptr;
    }
    /// Waits until the copy's entry exists and its trigger walk, if any, has been applied.
    bool settled(const QString& firstValue)
    {
        return spinUntil([&] { return entryWith(firstValue) && !coordinator.isProcessing(); }, 10000);
    }
};

TEST_F(CopyRoadX11, TriggersChangeCopiesOnTheClipboardAndInTheHistory)
{
    copy("a@b c@d");
    ASSERT_TRUE(settled("a@b c@d"));
    const Entry* mail = entryWith("a@b c@d");
    EXPECT_EQ(mail->value(), "b at a d at c");
    EXPECT_EQ(mail->current().source, std::optional<QString>("Mail"));
    EXPECT_EQ(processes.paste(), "b at a d at c");

    copy("go");
    ASSERT_TRUE(settled("go"));
    EXPECT_EQ(entryWith("go")->value(), "go-a-b");
    EXPECT_EQ(entryWith("go")->current().source, std::optional<QString>("A › B"));
    EXPECT_EQ(processes.paste(), "go-a-b");
    // The result written is the program's own: the poll never takes it for a copy.
    monitor.poll();
    EXPECT_EQ(state.history().size(), 2u);
}

TEST_F(CopyRoadX11, ACopyIsInTheHistoryAsSoonAsTheServerTellsOfIt)
{
    // XFixes tells of the new owner: no timer polls, and the read follows the announcement.
    ASSERT_TRUE(pasteboard.announcesChanges());
    ASSERT_EQ(monitor.timer(), nullptr);
    const qint64 before = pasteboard.changeCount();
    QElapsedTimer sinceChange;
    copy("heard, not polled");
    ASSERT_TRUE(spinUntil([&] {
        if (!sinceChange.isValid() && pasteboard.changeCount() > before)
            sinceChange.start();
        return entryWith("heard, not polled") != nullptr;
    }));
    ASSERT_TRUE(sinceChange.isValid());
    // Nothing polled (no timer, no call): the announcement alone brought the read. How soon is
    // the machine's pace, shown rather than bounded.
    std::printf("the copy was in the history %lld ms after the server told of it\n",
                static_cast<long long>(sinceChange.elapsed()));
    // Read once: the change is consumed, so a further look finds nothing new.
    monitor.poll();
    EXPECT_EQ(state.history().size(), 1u);
}

TEST_F(CopyRoadX11, ALateWalkLeavesTheNewerCopyOnTheClipboard)
{
    // The copies in the order their walks changed them.
    QStringList applied;
    QObject::connect(&state, &AppState::historyChanged, [&] {
        for (const Entry& entry : state.history())
            if (entry.versions.size() == 2 && !applied.contains(entry.versions.back().value))
                applied.append(entry.versions.back().value);
    });
    copy("slow A");
    ASSERT_TRUE(spinUntil([&] { return entryWith("slow A") != nullptr; }));
    ASSERT_TRUE(coordinator.isProcessing());
    // The second copy comes while the first walk is still out (its script sleeps a second).
    copy("slow B");
    ASSERT_TRUE(spinUntil([&] { return entryWith("slow B") != nullptr; }));
    ASSERT_TRUE(settled("slow B"));
    ASSERT_TRUE(spinUntil([&] { return entryWith("slow B")->versions.size() == 2; }, 5000));

    EXPECT_EQ(processes.paste(), "slow B!");
    const Entry* a = entryWith("slow A");
    const Entry* b = entryWith("slow B");
    ASSERT_EQ(a->versions.size(), 2);
    EXPECT_EQ(a->value(), "slow A!");
    EXPECT_EQ(b->value(), "slow B!");
    EXPECT_EQ(applied, (QStringList{"slow A", "slow B"}));
}

TEST_F(CopyRoadX11, APausedRecordingKeepsNoCopy)
{
    EXPECT_FALSE(call("PUT", "/v1/recording", R"({"enabled":false})").at("recording").as_bool());
    EXPECT_EQ(notices->shown.back(), (RecordingNotices::Shown{"Recording paused — copies are not being kept",
                                                              Notices::Tone::warning, 2.5}));
    const qint64 before = pasteboard.changeCount();
    copy("while paused");
    ASSERT_TRUE(spinUntil([&] { return monitor.lastChangeCount() > before; }));
    EXPECT_TRUE(state.history().empty());
}

TEST(CopyRoadImagesX11, AnImageCopyIsKeptByItsDigestAndItsWordsAreRead)
{
    SharedVault vault;
    QTemporaryDir folder;
    AppState state(AppState::Environment{.dataFolder = folder.path()});
    X11Pasteboard pasteboard;
    ClipboardMonitor monitor(pasteboard, state.imageStore());
    TesseractTextRecognizer recognizer;
    ClipboardCoordinator coordinator(state, {.monitor = monitor, .recognizer = &recognizer});
    coordinator.start();

    QImage image(640, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(96);
    painter.setFont(font);
    painter.drawText(60, 140, QStringLiteral("QUILL"));
    painter.end();
    const QString path = folder.filePath("quill.png");
    ASSERT_TRUE(image.save(path, "PNG"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    X11Processes processes;
    processes.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", path});
    ASSERT_TRUE(spinUntil([&] { return !state.history().empty(); }));
    const Entry entry = state.history().front();
    ASSERT_TRUE(entry.isImage());
    EXPECT_EQ(entry.current().image->file,
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) + ".png");
    ASSERT_TRUE(spinUntil([&] { return state.history().front().current().image->text.has_value(); }, 30000));
    EXPECT_TRUE(state.history().front().current().image->text->contains("QUILL"))
        << state.history().front().current().image->text->toStdString();
    leaveClipboardEmpty(pasteboard);
}

} // namespace
