#include "support/TestSupport.h"
#include "ui/qml/QmlModule.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

/// Makes an object of QML text served as if from `url`, while the test main's handler is in
/// place; answers it (or nothing).
std::unique_ptr<QObject> make(QQmlEngine& engine, const QByteArray& qml, const QString& url)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(url));
    return std::unique_ptr<QObject>(component.create());
}

const QByteArray readsWhatIsNotThere = R"(
    import QtQuick
    Item {
        property var band
        width: band.error ? 10 : 20
    })";

void unprinted(QtMsgType, const QMessageLogContext&, const QString&) {}

/// The check for the length of one test, over a handler that prints nothing, so the messages
/// these tests provoke on purpose stay out of the run's log; then the test main's check again.
struct QmlCheckOn {
    QmlCheckOn()
    {
        qInstallMessageHandler(&unprinted);
        qbtest::failOnOwnQmlMessages();
    }
    ~QmlCheckOn()
    {
        qInstallMessageHandler(nullptr);
        qbtest::failOnOwnQmlMessages();
    }
};

} // namespace

TEST(OwnQmlMessages, ABindingOfOurOwnThatReadsWhatIsNotThereFailsTheTest)
{
    QmlCheckOn check;
    QQmlEngine engine;
    qb::qmlModule::prepare(engine);
    std::unique_ptr<QObject> made;
    for (const char* url : {"qrc:/qt/qml/Quillbarrow/Broken.qml", "qrc:/elsewhere/Broken.qml"})
        EXPECT_NONFATAL_FAILURE(made = make(engine, readsWhatIsNotThere, QString::fromUtf8(url)),
                                "TypeError: Cannot read property 'error' of undefined");
}

TEST(OwnQmlMessages, QmlThatIsNotOursOurOwnQuietQmlAndAProvokedMessagePass)
{
    QmlCheckOn check;
    QQmlEngine engine;
    // Not ours: a file a user or another library brought.
    std::unique_ptr<QObject> theirs = make(engine, readsWhatIsNotThere, QStringLiteral("file:///tmp/Theirs.qml"));
    EXPECT_NE(theirs, nullptr);
    std::unique_ptr<QObject> quiet = make(engine, "import QtQuick\nItem { property var band; width: band ? band.error : 0 }",
                                          QStringLiteral("qrc:/qt/qml/Quillbarrow/Quiet.qml"));
    EXPECT_NE(quiet, nullptr);
    // A test that provokes a message of our own on purpose says so.
    qbtest::AllowOwnQmlMessages allowed;
    std::unique_ptr<QObject> provoked = make(engine, readsWhatIsNotThere, QStringLiteral("qrc:/qt/qml/Quillbarrow/Provoked.qml"));
    EXPECT_NE(provoked, nullptr);
}
