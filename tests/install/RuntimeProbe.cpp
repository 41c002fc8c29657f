// Copied into bin/ of an installed tree by install-test: prints the folders the program's own
// lookups find there, one per line, and runs a script through the stand-ins placed on its PATH.
#include "engine/ScriptRunner.h"
#include "ui/windows/HelpPages.h"
#include "ui/notices/Sounds.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::printf("tools %s\n", qPrintable(qb::ScriptRunner::toolsFolder()));
    std::printf("docs %s\n", qPrintable(qb::helpPages::folder()));
    std::printf("sounds %s\n", qPrintable(qb::Sounds::programFolder()));
    const qb::ScriptResult result = qb::ScriptRunner::run(QStringLiteral("printf 'ab\\ncd\\n' | tail -r"), {}, {}, {});
    std::printf("script %s\n", qPrintable(result.standardOutput().trimmed().replace(u'\n', u' ')));
    return 0;
}
