#include "support/TestSupport.h"
#include "ui/qml/QmlModule.h"

#include <QObject>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

#include <cstdio>

// The QML pieces' own tests, each a tst_*.qml of this folder, against the pieces compiled into
// the program: they `import Quillbarrow` as the program's views do. A warning or error from
// the program's own QML (qrc:/) fails the run, as it does in the other test programs.

namespace {

int ownQmlMessages = 0;
QtMessageHandler previousHandler = nullptr;

void countOwnQml(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg
        && (message.contains(QStringLiteral("qrc:/")) || QByteArray(context.file ? context.file : "").startsWith("qrc:/"))) {
        ++ownQmlMessages;
        std::fprintf(stderr, "FAIL: QML of our own said: %s\n", qPrintable(message));
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) { qb::qmlModule::prepare(*engine); }
};

int main(int argc, char** argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    // A home and desktop of its own, as the other test programs have.
    const qbtest::TestEnvironment environment;
    if (!environment.isValid())
        return 3;
    previousHandler = qInstallMessageHandler(&countOwnQml);
    Setup setup;
    const int failed = quick_test_main_with_setup(argc, argv, "qml", QUICK_TEST_SOURCE_DIR, &setup);
    return failed != 0 ? failed : (ownQmlMessages > 0 ? 1 : 0);
}

#include "QuickTestMain.moc"
