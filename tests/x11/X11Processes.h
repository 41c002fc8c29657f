#pragma once

#include "support/TestSupport.h"

#include "platform/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qbtest {

/// Leaves the clipboard with no owner: then the other programs' going is no change a later test
/// hears of, and no program waits on this one, which serves the clipboard only while it spins.
inline void leaveClipboardEmpty(qb::Pasteboard& pasteboard)
{
    pasteboard.write({});
    const qint64 before = pasteboard.changeCount();
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    // The X server tells of the clipboard's new owner, none, after Qt has: wait for that too.
    const qint64 cleared = pasteboard.changeCount();
    EXPECT_TRUE(spinUntil([&] { return pasteboard.changeCount() > cleared; }, 2000)) << before << " " << cleared;
}

/// Other programs on the test's display: started here, each ended by its own pid when the
/// test is over.
class X11Processes {
public:
    ~X11Processes()
    {
        for (const auto& process : m_running) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->kill();
            process->waitForFinished(scaledTimeout(5000));
        }
    }

    /// Starts a program; its input is written and closed.
    QProcess& start(const QString& program, const QStringList& arguments, const QByteArray& input = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(scaledTimeout(5000))) << program.toStdString();
        if (!input.isEmpty())
            process->write(input);
        process->closeWriteChannel();
        m_running.push_back(std::move(process));
        return *m_running.back();
    }

    /// Starts the helper (or another of the tests' own programs) and waits for the line it prints
    /// once `ready` holds ("owning", "window").
    QProcess& helper(const QStringList& arguments, const QByteArray& ready,
                     const QString& program = QStringLiteral(QB_X11_HELPER))
    {
        QProcess& process = start(program, arguments);
        QByteArray seen;
        EXPECT_TRUE(spinUntil([&] {
            seen += process.readAllStandardOutput();
            return seen.contains(ready) || process.state() == QProcess::NotRunning;
        })) << "the helper did not say " << ready.toStdString();
        m_lastOutput = seen;
        EXPECT_TRUE(seen.contains(ready)) << process.readAllStandardError().toStdString();
        return process;
    }
    /// What the last helper printed before it was ready.
    [[nodiscard]] const QByteArray& lastOutput() const { return m_lastOutput; }

    /// Runs a program to its end while this program keeps serving its own windows and
    /// selections; answers its output.
    QByteArray run(const QString& program, const QStringList& arguments)
    {
        QProcess& process = start(program, arguments);
        QByteArray output;
        EXPECT_TRUE(spinUntil([&] {
            output += process.readAllStandardOutput();
            return process.state() == QProcess::NotRunning;
        })) << program.toStdString() << " did not end";
        output += process.readAllStandardOutput();
        return output;
    }

    /// What the clipboard gives another program for a target.
    QByteArray paste(const QString& target = {})
    {
        QStringList arguments{QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")};
        if (!target.isEmpty())
            arguments << QStringLiteral("-t") << target;
        return run(QStringLiteral("xclip"), arguments);
    }
    /// The targets the clipboard offers now.
    QStringList targets() { return QString::fromUtf8(paste(QStringLiteral("TARGETS"))).split(u'\n', Qt::SkipEmptyParts); }

private:
    std::vector<std::unique_ptr<QProcess>> m_running;
    QByteArray m_lastOutput;
};

} // namespace qbtest
