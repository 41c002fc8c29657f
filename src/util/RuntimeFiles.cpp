#include "util/RuntimeFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qb::runtimeFiles {

QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object (a fuzz target, a tool) the kernel still knows the binary.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString folder(const QString& relative, const std::function<bool(const QString&)>& holds)
{
    const QString program = programFolder();
    if (program.isEmpty())
        return {};
    // Programs live one level below the tree's top: bin/ when installed, tests/ or bench/ in the
    // build tree, which mirrors the installed layout.
    const QString path = QDir::cleanPath(program + QStringLiteral("/../") + relative);
    return holds(path) ? path : QString();
}

} // namespace qb::runtimeFiles
