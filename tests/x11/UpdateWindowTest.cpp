/*
 * Opens the update offer as a real modal window and answers it from inside its own event loop.
 * Because presenting the window blocks until it is answered, the actions and checks are handed
 * over beforehand as a function, which a polling timer runs once the window is exposed. The
 * fixture gives each test a fresh data folder and state, and fails a test whose function never
 * ran. The tests cover which answer each way of leaving the window gives, and what the window
 * shows with and without notes.
 */
#include "store/AppState.h"
#include "support/TestSupport.h"
#include "ui/windows/UpdateWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

using namespace qb;

namespace {

using Answer = UpdatePrompts::Answer;

// A test below looks for the "Faster search" line in the rendered text, so the two must change
// together.
const QString notes = QStringLiteral(
    "## 2.1.0\n\n- Pinned items keep their place after a restart\n- Faster search in long histories\n\n"
    "## 2.0.0\n\nA new **overlay** with keyboard-only navigation. See [the notes](https://example.org/notes).");

// Acts on the offer window once it is on screen, and closes it if that never happens in time,
// so a failing test cannot hang in the modal loop.
void whenShown(const std::function<void(UpdateWindow&)>& act, bool* acted)
{
    // The timer has no parent and deletes itself after its last tick. The ten seconds count from
    // here, before the window exists.
    auto* poll = new QTimer;
    const QDeadlineTimer deadline(10000);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, acted, deadline] {
        // Null while no modal window is up, and also when the modal one is of another type; both
        // count as not shown yet.
        auto* window = qobject_cast<UpdateWindow*>(QApplication::activeModalWidget());
        const bool shown = window && window->windowHandle() && window->windowHandle()->isExposed();
        if (!shown && !deadline.hasExpired())
            return;
        // Stopped before acting, so that an action which runs an event loop cannot be entered a
        // second time. Deletion is deferred because the running lambda, with its captures, belongs
        // to this timer's connection.
        poll->deleteLater();
        poll->stop();
        if (shown) {
            *acted = true;
            act(*window);
        } else if (window) {
            // Out of time with the window there but never exposed: closing it lets the blocked
            // call return, and `acted` stays false to fail the test.
            window->close();
        }
    });
    poll->start(10);
}

void press(UpdateWindow& window, int key)
{
    // Keys go to the widget that holds the focus inside the window, or to the window itself when
    // none does. They are sent within Qt, so the result does not depend on which window has the X
    // focus.
    QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
}

class UpdateWindowOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        state.emplace(AppState::Environment{.dataFolder = folder.path()});
    }

    Answer present(bool canInstall, const std::function<void(UpdateWindow&)>& act, std::optional<QString> withNotes = notes,
                   std::function<void(const QUrl&)> openLink = nullptr)
    {
        bool acted = false;
        // Must come before presenting, which does not return until the window has been answered.
        whenShown(act, &acted);
        const Answer answer = UpdateWindow::present(
            *state, {QStringLiteral("2.1.0"), QStringLiteral("1.4.2"), std::move(withNotes), canInstall}, std::move(openLink));
        EXPECT_TRUE(acted) << "the window never came on screen";
        return answer;
    }

    // Declared before the state, so it is destroyed after it and the folder outlasts whatever uses
    // it.
    QTemporaryDir folder;
    std::optional<AppState> state;
};

TEST_F(UpdateWindowOnScreen, EscapeAndClosingAnswerLaterAndReturnGoesAhead)
{
    struct Case {
        const char* name;
        bool canInstall;
        std::function<void(UpdateWindow&)> act;
        Answer answer;
    };
    // Return follows `canInstall`: install when true, download when false. Escape means later in
    // both cases.
    const std::vector<Case> cases{
        {"Escape", true, [](UpdateWindow& w) { press(w, Qt::Key_Escape); }, Answer::later},
        {"close button", true, [](UpdateWindow& w) { w.close(); }, Answer::later},
        {"Return with installing", true, [](UpdateWindow& w) { press(w, Qt::Key_Return); }, Answer::install},
        {"Return without installing", false, [](UpdateWindow& w) { press(w, Qt::Key_Return); }, Answer::download},
        {"Escape without installing", false, [](UpdateWindow& w) { press(w, Qt::Key_Escape); }, Answer::later},
    };
    for (const Case& c : cases) {
        // Names the case in failure messages, since the cases share one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(present(c.canInstall, c.act), c.answer);
    }
}

TEST_F(UpdateWindowOnScreen, ShowsTheOfferWithItsNotesAndTheAutomaticChecksSwitch)
{
    bool seen = false;
    std::vector<QUrl> opened;
    const Answer answer = present(true, [&](UpdateWindow& window) {
        seen = true;
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Software Update"));
        EXPECT_EQ(window.width(), 560);
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("summary"))->text(),
                  QStringLiteral("Quillbarrow 2.1.0 is now available—you have 1.4.2. Would you like to install it now?"));
        auto* box = window.findChild<QTextBrowser*>(QStringLiteral("releaseNotes"));
        // A missing box counts as height 0, so the check fails instead of following a null
        // pointer.
        EXPECT_EQ(box ? box->height() : 0, 240);
        EXPECT_TRUE(box && box->toPlainText().contains(QStringLiteral("Faster search in long histories")));
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("icon"))->size(), QSize(64, 64));

        // Links in the notes reach the browser only as web pages.
        for (const char* link : {"https://example.org/notes", "file:///usr/bin/xterm", "http://example.org/", "mailto:a@b"})
            if (box)
                Q_EMIT box->anchorClicked(QUrl(QString::fromLatin1(link)));

        // What a user sees, kept when asked for.
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_FALSE(shot.isNull());
        if (const QByteArray path = qgetenv("QB_UPDATE_WINDOW_SCREENSHOT"); !path.isEmpty())
            shot.save(QString::fromLocal8Bit(path));

        // Switched off, it stays off whatever the answer.
        window.findChild<QCheckBox*>(QStringLiteral("automaticChecks"))->click();
        press(window, Qt::Key_Escape);
    }, notes, [&](const QUrl& link) { opened.push_back(link); });
    EXPECT_TRUE(seen);
    // Four links were activated above and one comes through: plain http is dropped along with file
    // and mailto.
    EXPECT_EQ(opened, std::vector{QUrl(QStringLiteral("https://example.org/notes"))});
    EXPECT_EQ(answer, Answer::later);
    EXPECT_FALSE(state->settings().checkForUpdatesAutomatically);

    // The null QString passed at the end is still a value in the optional, not an absent one; the
    // window is expected to leave out the notes box for it.
    present(false, [](UpdateWindow& window) {
        EXPECT_EQ(window.findChild<QTextBrowser*>(QStringLiteral("releaseNotes")), nullptr);
        EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("summary"))->text().endsWith(
            QStringLiteral("Would you like to download it now?")));
        EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("install")), nullptr);
        window.close();
    }, QString());
}

} // namespace
