#pragma once

#include "X11Processes.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QStringList>

#include <algorithm>

namespace qbtest {

/// The line-edit helper: another application's text field that logs its keys and text.
class LineEdit {
public:
    explicit LineEdit(const QStringList& arguments = {})
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(QB_LINE_EDIT_HELPER), arguments);
    }
    ~LineEdit()
    {
        process.kill();
        process.waitForFinished(scaledTimeout(5000));
    }

    /// Waits for a line that is `line`, or starts with it when `prefix`.
    bool waitFor(const QString& line, bool prefix = false)
    {
        return spinUntil(
            [&] {
                read();
                return std::any_of(lines.begin(), lines.end(), [&](const QString& seen) {
                    return prefix ? seen.startsWith(line) : seen == line;
                });
            },
            10000);
    }
    /// The field's text as it last reported it.
    QString text()
    {
        read();
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->startsWith(QStringLiteral("text ")) || *it == QStringLiteral("text"))
                return it->mid(5);
        return {};
    }
    void read()
    {
        while (process.canReadLine()) {
            QString line = QString::fromUtf8(process.readLine());
            line.chop(1);
            lines.append(line);
        }
    }

    QProcess process;
    QStringList lines;
};

inline void xdotool(const QStringList& arguments)
{
    X11Processes processes;
    processes.run(QStringLiteral("xdotool"), arguments);
}

} // namespace qbtest
