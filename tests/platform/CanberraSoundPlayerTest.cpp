// The real sound service where there is nothing to play on: the default device is a sound card
// that is not there, as on a machine without one.
#include "platform/linux/CanberraSoundPlayer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QMutex>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace qb;

namespace {

// These are globals because a Qt message handler is a plain function and cannot carry state. The
// mutex guards the list, since a handler runs on whichever thread logs the message.
QStringList warnings;
QMutex warningsMutex;

void keepWarning(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&warningsMutex);
    warnings.append(message);
}

/// What the process writes to its standard error meanwhile, from any library.
class StandardErrorCapture {
public:
    // Swaps the file descriptor itself, so output from C libraries is caught as well, which a Qt
    // message handler would not see. Flushing first sends text that is still buffered to the real
    // standard error.
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    // Puts standard error back even when a test leaves early without calling taken.
    ~StandardErrorCapture() { restore(); }

    // Ends the capture before reading, so everything buffered is in the file by the time it is
    // rewound.
    QByteArray taken()
    {
        restore();
        std::rewind(m_file);
        QByteArray bytes;
        char buffer[4096];
        while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, m_file))
            bytes.append(buffer, qsizetype(read));
        return bytes;
    }

private:
    // May run twice, from taken and again from the destructor; the -1 in m_saved makes the second
    // call do nothing. The flush has to come before the swap, or buffered text would land on the
    // real standard error.
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    int m_saved = -1;
    std::FILE* m_file = nullptr;
};

/// A short, valid sound file.
QString writeWave(const QString& path)
{
    // 800 bytes are 400 samples of 16 bits, which at 8000 a second is 50 ms of silence.
    const QByteArray samples(800, '\0');
    QByteArray wave = "RIFF";
    // WAVE numbers are little-endian, so they are converted explicitly rather than copied in the
    // machine's own order.
    const auto add32 = [&](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        wave.append(bytes, 4);
    };
    const auto add16 = [&](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        wave.append(bytes, 2);
    };
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus 800 samples gives 836.
    add32(quint32(36 + samples.size()));
    wave += "WAVEfmt ";
    add32(16);
    add16(1);
    add16(1);
    add32(8000);
    // Bytes per second: 8000 samples of 2 bytes on one channel. It has to agree with the fields
    // around it.
    add32(16000);
    add16(2);
    add16(16);
    wave += "data";
    add32(quint32(samples.size()));
    wave += samples;
    EXPECT_TRUE(qbtest::writeFile(path, wave));
    return path;
}

} // namespace

TEST(CanberraSoundPlayerWithoutADevice, NamesTheMissingDeviceOnceAndKeepsALSAOffStandardError)
{
    const QByteArray driver = qgetenv("CANBERRA_DRIVER");
    qputenv("CANBERRA_DRIVER", "alsa");
    // The default device is a card that no machine has.
    ASSERT_TRUE(qbtest::writeFile(QDir::homePath() + "/.asoundrc",
                                  "pcm.!default { type hw card 31 }\nctl.!default { type hw card 31 }\n"));
    QTemporaryDir folder;
    const QString tink = writeWave(folder.filePath("Tink.wav"));
    const QString pop = writeWave(folder.filePath("Pop.wav"));
    {
        // The lock ends with this block. Holding it while the player runs would deadlock, because
        // keepWarning takes the same mutex.
        QMutexLocker lock(&warningsMutex);
        warnings.clear();
    }
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    QByteArray standardError;
    {
        StandardErrorCapture capture;
        // The player is destroyed at the end of this block, before the previous handler returns,
        // so a warning from its teardown is still collected.
        CanberraSoundPlayer player;
        // Three plays, a repeated sound and a different one, must lead to a single warning: the
        // missing device is reported once, not per sound.
        player.play("Tink", tink);
        player.play("Tink", tink);
        player.play("Pop", pop);
        standardError = capture.taken();
    }
    qInstallMessageHandler(previous);
    QFile::remove(QDir::homePath() + "/.asoundrc");
    // A null array means the variable was not set, which differs from set but empty, so it is
    // removed again instead of being set to "".
    if (driver.isNull())
        qunsetenv("CANBERRA_DRIVER");
    else
        qputenv("CANBERRA_DRIVER", driver);

    EXPECT_FALSE(standardError.contains("ALSA lib")) << standardError.toStdString();
    QMutexLocker lock(&warningsMutex);
    // Stops the test here when the count is wrong, as the checks below read the first element.
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    // The cause, not the sound service's word for it.
    EXPECT_TRUE(warnings[0].startsWith("Quillbarrow: sounds are not played: ")) << warnings[0].toStdString();
    EXPECT_FALSE(warnings[0].contains("File or data not found")) << warnings[0].toStdString();
}

TEST(CanberraSoundPlayerWithoutADevice, AFileThatCannotBeReadIsNamedAsSuch)
{
    const QByteArray driver = qgetenv("CANBERRA_DRIVER");
    qputenv("CANBERRA_DRIVER", "alsa");
    {
        QMutexLocker lock(&warningsMutex);
        warnings.clear();
    }
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    {
        CanberraSoundPlayer player;
        // An unreadable file gets its own message with the sound's name and path, distinct from
        // the one about a missing device.
        player.play("Gone", "/nonexistent/Gone.wav");
    }
    qInstallMessageHandler(previous);
    if (driver.isNull())
        qunsetenv("CANBERRA_DRIVER");
    else
        qputenv("CANBERRA_DRIVER", driver);
    QMutexLocker lock(&warningsMutex);
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_EQ(warnings[0], "Quillbarrow: could not play Gone: /nonexistent/Gone.wav cannot be read");
}
