#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace qbtest {

double timeScale()
{
    static const double scale = [] {
        bool ok = false;
        const double set = qEnvironmentVariable("QB_TEST_TIME_SCALE").toDouble(&ok);
        if (ok && set > 0)
            return set;
#if defined(__SANITIZE_ADDRESS__)
        return 4.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        return 4.0;
#else
        return 1.0;
#endif
#else
        return 1.0;
#endif
    }();
    return scale;
}

int scaledTimeout(int ms)
{
    return int(std::min<double>(ms * timeScale(), std::numeric_limits<int>::max()));
}

RoundBudget::RoundBudget(int wanted, int least, int budgetMs)
    : m_planned(std::max(least, int(wanted / timeScale()))), m_least(least), m_deadline(budgetMs)
{
}

bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(scaledTimeout(timeoutMs));
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void spinFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

bool isOwnQmlMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return false;
    const QString own = QStringLiteral("qrc:/");
    return message.contains(own) || QString::fromUtf8(context.file ? context.file : "").startsWith(own);
}

namespace {

QtMessageHandler beforeQmlCheck = nullptr;
bool ownQmlMessagesAllowed = false;

void failOnOwnQml(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (isOwnQmlMessage(type, context, message)) {
        if (ownQmlMessagesAllowed)
            return;
        ADD_FAILURE() << "QML of our own said: " << message.toStdString();
    }
    if (beforeQmlCheck)
        beforeQmlCheck(type, context, message);
}

} // namespace

AllowOwnQmlMessages::AllowOwnQmlMessages() { ownQmlMessagesAllowed = true; }

AllowOwnQmlMessages::~AllowOwnQmlMessages() { ownQmlMessagesAllowed = false; }

void failOnOwnQmlMessages()
{
    const QtMessageHandler previous = qInstallMessageHandler(&failOnOwnQml);
    if (previous != &failOnOwnQml)
        beforeQmlCheck = previous;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

namespace {

/// Variables of the user's desktop that change how Qt and the programs a test starts look and
/// behave: the theme plugin (qt6ct, a desktop's own) and style, scaling, input methods, the
/// session that picks a platform theme, the cursor theme, and the locale (names, collation,
/// number formats). The test programs run as they do under CI, where none of them is set.
constexpr const char* desktopVariables[] = {
    "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_QUICK_CONTROLS_STYLE", "QT_QUICK_CONTROLS_CONF",
    "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING",
    "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_FONT_DPI", "QT_IM_MODULE", "XMODIFIERS", "GTK_IM_MODULE",
    "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
    "GNOME_DESKTOP_SESSION_ID", "XCURSOR_THEME", "XCURSOR_SIZE", "LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE",
    "LC_COLLATE", "LC_MESSAGES", "LC_NUMERIC", "LC_TIME", "LC_MONETARY", "LC_PAPER", "LC_NAME", "LC_ADDRESS",
    "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"};

/// The font folders of the packages scripts/bootstrap installs: DejaVu (the fallback of every
/// family) and the symbols of the overlay's rows.
constexpr const char* bootstrapFontFolders[] = {"/usr/share/fonts/truetype/dejavu",
                                                "/usr/share/fonts/truetype/material-design-icons-iconfont"};

/// A fontconfig file that knows only the bootstrap's fonts: another machine's fonts (URW's, say,
/// which an image tool brings) would otherwise answer "sans-serif" or a family no font has.
QByteArray pinnedFontConfig(const QByteArray& cacheFolder)
{
    QByteArray config = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
    for (const char* folder : bootstrapFontFolders)
        config += QByteArray("  <dir>") + folder + "</dir>\n";
    // The system's caches are read where they are still good; new ones go to the test's home.
    config += "  <cachedir>" + cacheFolder + "</cachedir>\n  <cachedir>/var/cache/fontconfig</cachedir>\n";
    config += "  <alias binding=\"same\"><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>\n"
              "  <alias binding=\"same\"><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>\n"
              "  <alias binding=\"same\"><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>\n"
              "  <match target=\"pattern\"><edit name=\"family\" mode=\"append_last\"><string>DejaVu Sans</string></edit></match>\n"
              // Drawn as Debian's own defaults draw them.
              "  <match target=\"pattern\"><edit name=\"antialias\" mode=\"append\"><bool>true</bool></edit>"
              "<edit name=\"hintstyle\" mode=\"append\"><const>hintslight</const></edit>"
              "<edit name=\"lcdfilter\" mode=\"append\"><const>lcddefault</const></edit></match>\n"
              "</fontconfig>\n";
    return config;
}

} // namespace

TestEnvironment::TestEnvironment() : m_home(QDir::tempPath() + QStringLiteral("/qb-test-home-XXXXXX"))
{
    if (!m_home.isValid())
        return;
    const QByteArray home = m_home.path().toUtf8();
    const auto folder = [&](const char* name) {
        const QByteArray path = home + '/' + name;
        QDir().mkpath(QString::fromUtf8(path));
        return path;
    };
    setenv("HOME", home.constData(), 1);
    // Left for the program to make: a test may look at what it makes there.
    setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
    const QByteArray runtime = folder("runtime");
    QFile::setPermissions(QString::fromUtf8(runtime), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);

    // The system's data folders hold the desktop files that name the applications a test starts
    // (xterm's "debian-xterm" for the class "XTerm"), sound themes and session bus services:
    // none of them is the test's. Qt reads its MIME types there, and the program draws file
    // icons from the Adwaita theme (scripts/bootstrap installs it), so only those stay.
    const QByteArray systemData = folder("system-data");
    const QStringList before =
        qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")).split(u':', Qt::SkipEmptyParts);
    for (const auto& [kept, sign] : {std::pair(QStringLiteral("mime"), QStringLiteral("mime/mime.cache")),
                                     std::pair(QStringLiteral("icons"), QStringLiteral("icons/Adwaita/index.theme"))}) {
        for (const QString& data : before) {
            if (QFileInfo::exists(data + u'/' + sign)) {
                QFile::link(data + u'/' + kept, QString::fromUtf8(systemData) + u'/' + kept);
                break;
            }
        }
    }
    setenv("XDG_DATA_DIRS", systemData.constData(), 1);
    setenv("XDG_CONFIG_DIRS", folder("system-config").constData(), 1);

    const QByteArray fonts = home + "/fonts.conf";
    writeFile(QString::fromUtf8(fonts), pinnedFontConfig(home + "/fontconfig-cache"));
    setenv("FONTCONFIG_FILE", fonts.constData(), 1);
    unsetenv("FONTCONFIG_PATH");

    for (const char* variable : desktopVariables)
        unsetenv(variable);
    // The clock's zone too is the machine's: a test that needs another sets its own.
    setenv("TZ", "UTC", 1);
}

PrivateSessionBus::PrivateSessionBus()
{
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (m_daemon.waitForStarted() && spinUntil([&] { return m_daemon.canReadLine(); }))
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
}

PrivateSessionBus::~PrivateSessionBus()
{
    m_daemon.terminate();
    m_daemon.waitForFinished();
}

rlim_t raisedOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur;
}

} // namespace qbtest
