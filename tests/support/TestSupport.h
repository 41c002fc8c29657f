#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

namespace qbtest {

/// Runs the main event loop until `done` answers true or `timeoutMs` passes; answers `done()`.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 5000);

/// Runs the main event loop for `ms` milliseconds.
void spinFor(int ms);

/// Reads a whole file as bytes (empty when it cannot be read).
QByteArray readFile(const QString& path);

/// Writes bytes to a file, creating its folder; answers whether it worked.
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace qbtest

/// Lets GoogleTest show a QString as text in its failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
