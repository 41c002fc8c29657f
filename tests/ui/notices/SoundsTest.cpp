/*
 * Checks how sound names are listed, looked up and played, and that the program's own cue files
 * hold short, audible samples. In the playing tests a settings change goes into an `AppState`,
 * `Sounds` reads it and picks a file, and a player receives the name and path. One group uses a
 * player that records its calls, another the real Canberra player with ALSA writing to a file
 * whose size is compared. The tests share process-wide state: the home folder, environment
 * variables and the Qt message handler.
 */
#include "platform/linux/CanberraSoundPlayer.h"
#include "platform/memory/MemorySoundPlayer.h"
#include "store/AppState.h"
#include "support/TestSupport.h"
#include "ui/notices/Sounds.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <thread>

using namespace qb;

namespace {

// Kept in sorted order, because the listing tests compare it directly with what
// `Sounds::available` returns.
const QStringList defaultCues{"Blow", "Glass", "Pop", "Purr", "Tink"};

// What the program logs while a test runs.
class LogCapture {
public:
    // The handler is a plain function pointer, so the lines it fills are static and shared by all
    // captures. They are cleared before the handler goes in, so a test does not see lines left by
    // an earlier one. Two captures alive at once would mix their lines.
    LogCapture()
    {
        QMutexLocker lock(&mutex);
        lines.clear();
        previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // Hands logging back to the handler found at construction. Until then captured lines are not
    // passed on to it, so the check for QML warnings installed by the test main does not see them.
    ~LogCapture() { qInstallMessageHandler(previous); }

    [[nodiscard]] QStringList taken() const
    {
        // Sounds may be played from another thread, so the list is copied under the same lock that
        // `handle` takes to append.
        QMutexLocker lock(&mutex);
        return lines;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        QMutexLocker lock(&mutex);
        lines.append(message);
    }

    static inline QMutex mutex;
    static inline QStringList lines;
    QtMessageHandler previous = nullptr;
};

// Four bytes are no playable WAV, but suffice where files are looked up by name and the player
// just records. `writeFile` creates the folder when it is missing.
bool touch(const QString& path)
{
    return qbtest::writeFile(path, QByteArray("RIFF"));
}

TEST(SoundsAvailableTest, OffersSoundFilesOnceEachBesideTheDefaultCues)
{
    QTemporaryDir user;
    QTemporaryDir system;
    // `Chime` appears here and in the system folder, and `Bell` with two extensions, yet both must
    // be listed once. `Pop.wav` merges with the default cue, while `pop.oga` differs in case and
    // stays a name of its own. The text file, the `._` file, the directory named like a sound and
    // the missing folder add nothing: five defaults plus Bell, Chime and pop make eight names.
    for (const char* name : {"Chime.WAV", "notes.txt", "._Chime.wav", "Pop.wav", "pop.oga", "Bell.ogg", "Bell.wav"})
        ASSERT_TRUE(touch(user.filePath(QString::fromUtf8(name))));
    ASSERT_TRUE(touch(system.filePath("Chime.wav")));
    ASSERT_TRUE(QDir(user.path()).mkdir("Folder.wav"));

    const QStringList names = Sounds::available({user.path(), system.path(), user.filePath("missing")});
    const qsizetype pop = names.indexOf("Pop");
    ASSERT_GE(pop, 0);
    // The two lists differ just in which of `pop` and `Pop` comes first; either order is accepted.
    const QStringList lowerFirst{"Bell", "Blow", "Chime", "Glass", "pop", "Pop", "Purr", "Tink"};
    const QStringList upperFirst{"Bell", "Blow", "Chime", "Glass", "Pop", "pop", "Purr", "Tink"};
    EXPECT_TRUE(names == lowerFirst || names == upperFirst) << names.join(", ").toStdString();
}

TEST(SoundsAvailableTest, WithoutReadableFoldersOffersTheDefaultCuesSorted)
{
    EXPECT_EQ(Sounds::available({}), defaultCues);
    EXPECT_EQ(Sounds::available({"/nonexistent/sounds"}), defaultCues);
}

TEST(SoundsAvailableTest, SearchesTheUserFolderThenTheSoundThemeUnderEachDataFolder)
{
    const QByteArray home = qgetenv("XDG_DATA_HOME");
    const QByteArray dirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", "/opt/one/share:/opt/two/share");
    EXPECT_EQ(Sounds::searchFolders(),
              (QStringList{QString::fromUtf8(home) + "/sounds", "/opt/one/share/sounds/freedesktop/stereo",
                           "/opt/two/share/sounds/freedesktop/stereo"}));
    // Put back for later tests in this process. The check above is an EXPECT, so this line is
    // reached even when it fails.
    qputenv("XDG_DATA_DIRS", dirs);
}

// Sounds over a real state, the program's own folder and a user sound folder, played into a
// player that only records.
class SoundsPlayTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // Members are built in declaration order: `folder` must exist before `state` takes its path,
    // and `state`, `own` and `player` before `sounds`.
    AppState state{AppState::Environment{.dataFolder = folder.path()}};
    QTemporaryDir own;
    QString userSounds = QString::fromUtf8(qgetenv("XDG_DATA_HOME")) + "/sounds";
    std::shared_ptr<MemorySoundPlayer> player = std::make_shared<MemorySoundPlayer>();
    Sounds sounds{state, player, {own.path()}};

    void SetUp() override
    {
        for (const QString& cue : defaultCues)
            ASSERT_TRUE(touch(own.filePath(cue + ".wav")));
        // `Pop` now exists in both folders, so a test can tell from the path which one wins;
        // `Chime` exists just here.
        ASSERT_TRUE(touch(userSounds + "/Pop.wav"));
        ASSERT_TRUE(touch(userSounds + "/Chime.Wav"));
        ASSERT_TRUE(touch(userSounds + "/._Hidden.wav"));
    }
    // This folder lies in the home shared by the whole test program, unlike the temporary ones, so
    // its files would otherwise reach later tests.
    void TearDown() override { QDir(userSounds).removeRecursively(); }

    void setSounds(const std::function<void(SoundSettings&)>& change)
    {
        Settings settings = state.settings();
        change(settings.sounds);
        state.setSettings(settings);
    }
};

TEST_F(SoundsPlayTest, PlaysTheCueOfAMomentFromTheProgramsOwnFolderFirst)
{
    setSounds([](SoundSettings& s) {
        s.enabled = true;
        s.trigger.sound = "Chime";
    });
    LogCapture log;
    sounds.play(SoundEvent::copy);
    sounds.play(SoundEvent::trigger);
    sounds.play(SoundEvent::copy);
    // `Pop` comes from the program's folder although the user has one too. `Chime` is found
    // despite the mixed-case extension, and the path keeps the spelling on disk.
    EXPECT_EQ(player->played,
              (QList<MemorySoundPlayer::Played>{{"Pop", own.filePath("Pop.wav")},
                                                {"Chime", QFileInfo(userSounds + "/Chime.Wav").absoluteFilePath()},
                                                {"Pop", own.filePath("Pop.wav")}}));
    EXPECT_TRUE(log.taken().isEmpty());
}

TEST_F(SoundsPlayTest, SilentWhenSoundsOrTheCueAreOffOrItsNameIsBlank)
{
    LogCapture log;
    sounds.play(SoundEvent::copy); // sounds are off by default
    setSounds([](SoundSettings& s) {
        s.enabled = true;
        s.paste.enabled = false;
        s.action.sound = " \t ";
    });
    sounds.play(SoundEvent::paste);
    sounds.play(SoundEvent::action);
    EXPECT_TRUE(player->played.isEmpty());
    EXPECT_TRUE(log.taken().isEmpty()) << log.taken().join('\n').toStdString();
}

TEST_F(SoundsPlayTest, AMissingSoundIsLoggedEveryTimeAndPlaysNothing)
{
    setSounds([](SoundSettings& s) {
        s.enabled = true;
        s.abbreviation.sound = "Nope";
    });
    LogCapture log;
    sounds.play(SoundEvent::abbreviation);
    sounds.play(QStringLiteral("Nope"));
    sounds.play(QStringLiteral("._Hidden"));
    // Joined to the user folder this would reach the existing `Pop.wav`, so the test shows that a
    // name is not followed as a path. `._Hidden` likewise exists on disk and is still refused.
    sounds.play(QStringLiteral("../sounds/Pop"));
    EXPECT_TRUE(player->played.isEmpty());
    EXPECT_EQ(log.taken(), (QStringList{"Quillbarrow: no sound called Nope", "Quillbarrow: no sound called Nope",
                                        "Quillbarrow: no sound called ._Hidden",
                                        "Quillbarrow: no sound called ../sounds/Pop"}));
}

TEST_F(SoundsPlayTest, PlayingFromAnotherThreadHopsToTheMainThread)
{
    setSounds([](SoundSettings& s) { s.enabled = true; });
    std::thread([&] {
        sounds.play(SoundEvent::paste);
        sounds.play(QStringLiteral("Glass"));
    }).join();
    // The thread has finished, but the main event loop has not run since. A sound played directly
    // on that thread would already be recorded here.
    EXPECT_TRUE(player->played.isEmpty());
    ASSERT_TRUE(qbtest::spinUntil([&] { return player->played.size() == 2; }));
    EXPECT_EQ(player->played[0].name, "Tink");
    EXPECT_EQ(player->played[1].name, "Glass");
}

// The WAV fields the cues are checked by.
struct Wave {
    int format = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    QByteArray data;
};

// Walks the RIFF chunks after the 12-byte header: a four-byte id, a little-endian size, then the
// body. A wrong header gives no value, while a missing `fmt ` or `data` chunk leaves its fields at
// zero or empty.
std::optional<Wave> readWave(const QByteArray& bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    Wave wave;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const char* body = bytes.constData() + at + 8;
        if (id == "fmt " && size >= 16) {
            wave.format = qFromLittleEndian<quint16>(body);
            wave.channels = qFromLittleEndian<quint16>(body + 2);
            wave.rate = int(qFromLittleEndian<quint32>(body + 4));
            wave.bits = qFromLittleEndian<quint16>(body + 14);
        } else if (id == "data") {
            wave.data = bytes.mid(at + 8, size);
        }
        // Chunks are padded to an even length and the pad byte is not counted in the size: a
        // 5-byte body moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return wave;
}

TEST(SoundCuesTest, TheFiveDefaultCuesAreShortDistinctSoundsInTheProgramsFolder)
{
    const QString folder = Sounds::programFolder();
    ASSERT_FALSE(folder.isEmpty());
    QList<QByteArray> seen;
    for (const QString& cue : defaultCues) {
        const std::optional<Wave> wave = readWave(qbtest::readFile(folder + "/" + cue + ".wav"));
        ASSERT_TRUE(wave) << cue.toStdString();
        EXPECT_EQ(wave->format, 1) << cue.toStdString();
        ASSERT_GT(wave->rate, 0);
        // The divisor is bytes per second. At 44100 Hz, mono, 16 bits it is 88200, so the bounds
        // below would allow between 4410 and 44100 bytes.
        const double seconds = double(wave->data.size()) / (wave->rate * wave->channels * wave->bits / 8);
        EXPECT_GT(seconds, 0.05) << cue.toStdString();
        EXPECT_LT(seconds, 0.5) << cue.toStdString();
        EXPECT_NE(wave->data.count('\0'), wave->data.size()) << cue.toStdString() << " is not silent";
        EXPECT_FALSE(seen.contains(wave->data)) << cue.toStdString();
        seen.append(wave->data);
    }
}

// The real sound service: ALSA's default device, set in the test home's .asoundrc, writes what
// it is given to a file instead of a sound card.
class CanberraSoundsTest : public ::testing::Test {
protected:
    static inline QString output;

    // Runs once before the first fixture object, so the driver and the ALSA configuration are in
    // place before a `CanberraSoundPlayer` is built.
    static void SetUpTestSuite()
    {
        output = QDir::homePath() + "/played.raw";
        qputenv("CANBERRA_DRIVER", "alsa");
        // A pipe appends every playback to the one file; the file type alone rewrites it.
        const QByteArray config = "pcm.!default {\n"
                                  "  type file\n"
                                  "  slave.pcm \"null\"\n"
                                  "  file \"|cat >> '"
            + output.toUtf8()
            + "'\"\n"
              "  format \"raw\"\n"
              "}\n";
        ASSERT_TRUE(qbtest::writeFile(QDir::homePath() + "/.asoundrc", config));
    }

    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.path()}};
    Sounds sounds{state, std::make_shared<CanberraSoundPlayer>()};

    // Playbacks accumulate in the one file, so tests compare against the size they found at their
    // start. It is 0 while the file does not exist.
    static qint64 written() { return QFileInfo(output).size(); }

    static qint64 pcmBytes(const QString& cue)
    {
        const std::optional<Wave> wave = readWave(qbtest::readFile(Sounds::programFolder() + "/" + cue + ".wav"));
        // With -1 the expected total falls below the starting size, so an unreadable cue fails the
        // equality check instead of passing as silence.
        return wave ? wave->data.size() : -1;
    }

    void enable(const std::function<void(SoundSettings&)>& change = {})
    {
        Settings settings = state.settings();
        settings.sounds.enabled = true;
        if (change)
            change(settings.sounds);
        state.setSettings(settings);
    }
};

TEST_F(CanberraSoundsTest, PlayingTheCopyCueWritesItsSamples)
{
    enable();
    const qint64 before = written();
    LogCapture log;
    sounds.play(SoundEvent::copy);
    const qint64 expected = before + pcmBytes("Pop");
    EXPECT_TRUE(qbtest::spinUntil([&] { return written() >= expected; }, 5000)) << written() << " of " << expected;
    // The wait ends as soon as enough bytes are there; equality also catches surplus ones.
    EXPECT_EQ(written(), expected);
    EXPECT_TRUE(log.taken().isEmpty()) << log.taken().join('\n').toStdString();
}

TEST_F(CanberraSoundsTest, SoundsOffABlankCueOrAMissingSoundWriteNothing)
{
    const qint64 before = written();
    LogCapture log;
    sounds.play(SoundEvent::paste); // sounds off
    enable([](SoundSettings& s) {
        s.action.sound = " ";
        s.trigger.sound = "Nope";
    });
    sounds.play(SoundEvent::action);
    sounds.play(SoundEvent::trigger);
    sounds.play(SoundEvent::trigger);
    EXPECT_EQ(log.taken(), (QStringList{"Quillbarrow: no sound called Nope", "Quillbarrow: no sound called Nope"}));

    // A cue played after them is all that reaches the device.
    sounds.play(SoundEvent::abbreviation);
    // Silence gives nothing to wait for, so an audible cue is played last. Bytes from the earlier
    // calls would push the total past the size of `Purr`.
    const qint64 expected = before + pcmBytes("Purr");
    EXPECT_TRUE(qbtest::spinUntil([&] { return written() >= expected; }, 5000));
    EXPECT_EQ(written(), expected);
    EXPECT_EQ(log.taken().size(), 2) << log.taken().join('\n').toStdString();
}

} // namespace

namespace {

TEST(CanberraSoundPlayerTest, WithoutASoundServiceSaysSoOnceAndCarriesOn)
{
    const QByteArray driver = qgetenv("CANBERRA_DRIVER");
    qputenv("CANBERRA_DRIVER", "none-such");
    {
        // The inner scope ends the player and the capture before the driver variable is restored.
        CanberraSoundPlayer player;
        LogCapture log;
        const QString pop = Sounds::programFolder() + "/Pop.wav";
        player.play("Pop", pop);
        player.play("Pop", pop);
        player.play("Tink", Sounds::programFolder() + "/Tink.wav");
        // Three plays of two different sounds give one line, so the message is limited per player
        // and not per sound.
        ASSERT_EQ(log.taken().size(), 1) << log.taken().join('\n').toStdString();
        EXPECT_TRUE(log.taken()[0].startsWith("Quillbarrow: cannot play sounds: ")) << log.taken()[0].toStdString();
    }
    // A null value means the variable was not set, so it is removed again instead of being left
    // empty.
    if (driver.isNull())
        qunsetenv("CANBERRA_DRIVER");
    else
        qputenv("CANBERRA_DRIVER", driver);
}

} // namespace
