#pragma once

#include <QObject>

class QSocketNotifier;

namespace qb {

/// Turns SIGTERM, SIGINT and SIGHUP (the terminal the program was started from closing) into a
/// normal quit of the event loop, so that quitting by a signal saves like any other quit; a
/// signal ignored when it starts (`nohup`) stays ignored. The handler only writes a byte to a
/// pipe; the loop reads it. One per process, on the main thread; what each signal did before
/// is put back when it goes.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

Q_SIGNALS:
    /// A quit signal arrived; emitted on the main thread.
    void quitRequested(int signal);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace qb
