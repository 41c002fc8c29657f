#include "support/TestSupport.h"

#include "platform/linux/DesktopEntries.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace qb;

// Every test program, and every program a test starts, sees a desktop of its own: what the
// machine has beyond scripts/bootstrap (xterm's desktop file, an image tool's fonts, a Qt
// theme plugin) must change no test's outcome.
TEST(TestEnvironment, TheMachinesOwnDesktopDoesNotShowThrough)
{
    const QString home = QDir::homePath() + u'/';
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        EXPECT_TRUE(folder.startsWith(home)) << folder.toStdString();
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        EXPECT_TRUE(folder.startsWith(home)) << folder.toStdString();
    // The class xterm's window claims names no application here, installed or not.
    DesktopEntries entries(DesktopEntries::defaultDirectories());
    EXPECT_EQ(entries.find(QStringLiteral("xterm"), QStringLiteral("XTerm")), std::nullopt);

    // Only the bootstrap's fonts (and Qt's names for the generic families), and every family
    // falls back to DejaVu.
    const QStringList generic{QStringLiteral("Sans Serif"), QStringLiteral("Serif"), QStringLiteral("Monospace")};
    for (const QString& family : QFontDatabase::families())
        EXPECT_TRUE(family.startsWith(QLatin1String("DejaVu")) || family == QLatin1String("Material Icons")
                    || generic.contains(family))
            << family.toStdString();
    const struct {
        const char* asked;
        const char* given;
    } families[] = {{"sans-serif", "DejaVu Sans"}, {"monospace", "DejaVu Sans Mono"},
                    {"Helvetica", "DejaVu Sans"},  {"No Such Family", "DejaVu Sans"},
                    {"Material Icons", "Material Icons"}};
    for (const auto& family : families)
        EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(family.asked))).family(), QString::fromLatin1(family.given))
            << family.asked;

    // What Qt needs of the system's data stays: its MIME types.
    const QMimeDatabase mimes;
    EXPECT_EQ(mimes.mimeTypeForFile(QStringLiteral("photo.png"), QMimeDatabase::MatchExtension).name(),
              QStringLiteral("image/png"));

    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORMTHEME"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_CURRENT_DESKTOP"));
    EXPECT_EQ(QLocale::system().name(), QStringLiteral("C"));
}
