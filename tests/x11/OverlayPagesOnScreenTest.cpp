/*
 * Takes the overlay panel through its pages on the X server, once for each of two themes, and
 * grabs a picture at each stop. The fixture fills a state in a temporary folder with sample
 * history, variables and actions, then joins the overlay to operations that work on a memory
 * pasteboard. The test changes the model or calls an operation, waits until an item with a known
 * object name is visible, and then takes the shot. The row numbers it passes depend on the order
 * of the seeded history, so the two must change together.
 */
#include "X11Processes.h"

#include "clipboard/ClipboardCoordinator.h"
#include "clipboard/ClipboardMonitor.h"
#include "clipboard/content/ImageStore.h"
#include "platform/linux/X11Workspace.h"
#include "platform/memory/MemoryListDealer.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "platform/memory/MemoryPasteboard.h"
#include "store/SecretStore.h"
#include "store/AppState.h"
#include "ui/overlay/OverlayController.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/overlay/OverlayOperations.h"
#include "ui/overlay/OverlayPipeline.h"
#include "Screenshots.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTemporaryDir>

using namespace qb;
using namespace qbtest;

namespace {

// A new QImage has undefined pixels, so the gradient has to cover the whole 480 by 300 before the
// shapes go on. The green ellipse is centred at y 330 with a vertical radius of 120, so only its
// top shows, from y 210 to the lower edge.
QByteArray picturePng()
{
    QImage image(480, 300, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor("#5b8def"));
    sky.setColorAt(1, QColor("#f5c26b"));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor("#2e7d32"));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(120, 330), 260, 120);
    painter.setBrush(QColor("#fff59d"));
    painter.drawEllipse(QPoint(380, 80), 36, 36);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Dates count back from now, so an entry has the same age on every run. Without an app name the
// source app stays unset; "Mail" gives the identifier org.example.Mail.
Entry text(const QString& value, qint64 secondsAgo, const QString& app = {})
{
    Entry e;
    e.current().value = value;
    e.current().date = QDateTime::currentDateTimeUtc().addSecs(-secondsAgo);
    if (!app.isEmpty())
        e.current().app = SourceApp{QStringLiteral("org.example.") + app, app};
    return e;
}

/// The overlay with its pages over a history holding every kind of row, drawn on the X server.
class OverlayPagesOnScreen : public ::testing::Test {
protected:
    OverlayPagesOnScreen()
    {
        state = std::make_unique<AppState>(AppState::Environment{.dataFolder = folder.path(), .secrets = &vault});
        for (int i = 0; i < 2; ++i) {
            // Opening for writing creates the two empty files, so the paths in the file entry
            // below exist on disk.
            QFile file(files.filePath(i ? QStringLiteral("invoice-0042.pdf") : QStringLiteral("report draft.odt")));
            file.open(QIODevice::WriteOnly);
        }

        Entry pinned = text(QStringLiteral("ssh deploy@build.example.org -p 2222"), 3 * 86400, QStringLiteral("Terminal"));
        pinned.pinnedAt = QDateTime::currentDateTimeUtc().addDays(-1);
        Entry edited = text(QStringLiteral("Meeting moved to Thursday 10:30, room 4B"), 40, QStringLiteral("Mail"));
        EntryVersion older;
        older.value = QStringLiteral("Meeting moved to Thursday");
        older.date = QDateTime::currentDateTimeUtc().addSecs(-3600);
        older.source = QStringLiteral("trim");
        EntryVersion empty;
        empty.date = QDateTime::currentDateTimeUtc().addDays(-2);
        EntryVersion typed;
        typed.value = QStringLiteral("Meeting on Wednesday");
        typed.date = QDateTime::currentDateTimeUtc().addDays(-3);
        // Four versions, newest first: 40 seconds, one hour, two days and three days old. One
        // carries a source and one has no text, so the history page has to draw both cases. The
        // current version is copied into the new list before that list replaces the old one.
        edited.versions = {edited.current(), older, empty, typed};
        Entry link = text(QStringLiteral("https://example.org/docs/getting-started"), 600, QStringLiteral("Browser"));
        Entry image = text({}, 7200, QStringLiteral("Screenshot"));
        // The picture goes into the state's own store, the same one the operations get below, so
        // the reference kept in the entry can be resolved there.
        image.current().image = state->imageStore().store(picturePng(), QStringLiteral("public.png"));
        Entry fileList = text(files.filePath("report draft.odt") + u'\n' + files.filePath("invoice-0042.pdf"), 86400);
        fileList.current().files = FileList{{files.filePath("report draft.odt"), files.filePath("invoice-0042.pdf")}};
        Entry poem = text(QStringLiteral("Two roads diverged in a yellow wood,\nAnd sorry I could not travel both\n"
                                         "And be one traveler, long I stood\nAnd looked down one as far as I could"),
                          30, QStringLiteral("Writer"));
        // The order here, not the dates, is what the test counts on. With the pin moved to the
        // front, row 0 is the ssh command, row 1 the edited text, row 2 the link and row 3 the
        // image.
        state->setHistory({edited, link, image, fileList, poem, pinned});

        Entry greeting = text(QStringLiteral("Hello there, see you soon"), 5000);
        greeting.name = QStringLiteral("greeting");
        Entry todo = text(QStringLiteral("Write report\nCall Sam\nBook train"), 90000);
        todo.name = QStringLiteral("todo");
        todo.current().list = ListValue{{QStringLiteral("Write report"), QStringLiteral("Call Sam"), QStringLiteral("Book train")}};
        state->setVariables({greeting, todo});

        // The shipped actions; "upper" has its help, "lower" too.
        std::vector<Action> actions;
        for (const Action& action : Action::standardLibrary())
            if (action.name == u"upper" || action.name == u"lower" || action.name == u"trim")
                actions.push_back(action);
        state->setActions(actions);

        monitor = std::make_unique<ClipboardMonitor>(pasteboard, state->imageStore());
        coordinator = std::make_unique<ClipboardCoordinator>(*state, ClipboardCoordinator::Services{.monitor = *monitor});
        overlay = std::make_unique<OverlayController>(*state, OverlayController::Services{.workspace = &workspace});
        operations = std::make_unique<OverlayOperations>(
            *overlay, *state,
            OverlayOperations::Services{.coordinator = *coordinator,
                                        .lists = lists,
                                        .pasteboard = pasteboard,
                                        .images = &state->imageStore()});
    }

    ~OverlayPagesOnScreen() override
    {
        // The panel goes while the operations still exist, and the operations go before the
        // overlay, coordinator and lists they were built on.
        overlay->deletePanel();
        operations.reset();
    }

    OverlayModel& model() const { return overlay->model(); }

    void theme(ShippedTheme theme)
    {
        // Changes a copy and sets it back whole, so the other settings keep their values.
        Settings settings = state->settings();
        settings.theme = ThemeSelection::shipped(theme);
        state->setSettings(settings);
    }

    /// The visible item of that name in the panel's item tree.
    QQuickItem* named(const QString& name) const
    {
        // Gives null while there is no panel, so a wait can poll it from the start.
        QQuickView* panel = overlay->panel();
        return panel ? find(panel->contentItem(), name) : nullptr;
    }
    static QQuickItem* find(QQuickItem* item, const QString& name)
    {
        // A hidden item ends the search of its whole branch. A page that is loaded but not shown
        // is therefore not found.
        if (!item || !item->isVisible())
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child, name))
                return found;
        return nullptr;
    }

    [[nodiscard]] QString focused() const
    {
        QQuickItem* item = overlay->panel() ? overlay->panel()->activeFocusItem() : nullptr;
        return item ? item->objectName() : QString();
    }

    /// The panel as drawn now, saved when QB_PAGES_SHOT names a prefix.
    QImage shot(const QString& name) const
    {
        // Waits for drawn frames first, as the grab takes whatever the screen holds at that
        // moment.
        EXPECT_TRUE(framesDrawn(overlay->panel())) << name.toStdString();
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        // The window's geometry is used directly as pixels of the grab, which fits a primary
        // screen at the origin with a scale of 1.
        const QImage panel = screen.copy(overlay->panel()->geometry());
        // With the prefix /tmp/p, the first shot is saved as /tmp/p-browse-paper.png.
        if (!qEnvironmentVariableIsEmpty("QB_PAGES_SHOT"))
            panel.save(qEnvironmentVariable("QB_PAGES_SHOT") + u'-' + name + QStringLiteral(".png"));
        return panel;
    }

    // Members are destroyed in reverse order, so the folders outlive the vault and state that use
    // their paths, and the state outlives the overlay and coordinator that refer to it.
    QTemporaryDir folder;
    QTemporaryDir files;
    SecretStore vault{SecretStore::Services{folder.path(), std::make_shared<MemoryKeychain>(),
                                            std::make_shared<MemoryOwnerAuthenticator>(), nullptr}};
    std::unique_ptr<AppState> state;
    MemoryPasteboard pasteboard;
    MemoryListDealer lists{pasteboard};
    X11Workspace workspace;
    std::unique_ptr<ClipboardMonitor> monitor;
    std::unique_ptr<ClipboardCoordinator> coordinator;
    std::unique_ptr<OverlayController> overlay;
    std::unique_ptr<OverlayOperations> operations;
};

} // namespace

TEST_F(OverlayPagesOnScreen, EveryPageInPaperAndGraphite)
{
    for (const ShippedTheme shipped : {ShippedTheme::paper, ShippedTheme::graphite}) {
        theme(shipped);
        const QString suffix = shipped == ShippedTheme::paper ? QStringLiteral("-paper") : QStringLiteral("-graphite");
        overlay->show();
        ASSERT_TRUE(spinUntil([&] { return named("searchField") != nullptr; }));

        // Browse: pins first, then text, link, image and files; then variables and actions found.
        EXPECT_GT(colours(shot("browse" + suffix)), 20);
        // Five history texts hold an "o", as do both variables and the action name "lower", so one
        // letter brings up several kinds of row.
        model().setQuery(QStringLiteral("o"));
        ASSERT_TRUE(spinUntil([&] { return model().rows()->count() > 4; })) << model().rows()->count() << " " << model().query().toStdString();
        shot("browse-kinds" + suffix);
        // The last rows, the actions, with the selection there kept in the middle.
        model().setSelection(model().rows()->count() - 1);
        shot("browse-kinds-end" + suffix);

        model().setQuery(QStringLiteral("$1 | upper"));
        // Waits for the evaluation to end, so the shot shows a settled pipeline.
        ASSERT_TRUE(spinUntil([&] { return operations->pipeline().state() && !operations->pipeline().state()->evaluating; }));
        shot("browse-pipeline" + suffix);

        model().setQuery({});
        model().setFilter(OverlayFilter::image);
        model().setFilter(std::nullopt);
        model().setSelection(1);
        model().beginFiltering();
        ASSERT_TRUE(spinUntil([&] { return named("filterLines") != nullptr; }));
        shot("filter-menu" + suffix);
        model().setMode(OverlayModel::Mode::browse());

        // Row 0 is the pinned command.
        operations->beginEditing(0);
        ASSERT_TRUE(spinUntil([&] { return named("draftField") != nullptr; }));
        // The field can be visible before it has the keyboard, so focus gets its own wait.
        EXPECT_TRUE(spinUntil([&] { return focused() == "draftField"; })) << focused().toStdString();
        shot("editor" + suffix);
        model().setMode(OverlayModel::Mode::browse());

        // Row 1 is the edited entry, the one seeded with several versions.
        operations->showHistory(1);
        ASSERT_EQ(model().mode().page, OverlayModel::Mode::Page::history);
        ASSERT_TRUE(spinUntil([&] { return named("versions") != nullptr; }));
        model().moveSelection(1);
        shot("history" + suffix);
        model().setMode(OverlayModel::Mode::browse());

        ASSERT_TRUE(operations->preview(1));
        ASSERT_TRUE(spinUntil([&] { return named("readingView") != nullptr; }));
        EXPECT_TRUE(spinUntil([&] { return focused() == "readingView"; })) << focused().toStdString();
        shot("preview-text" + suffix);
        model().setMode(OverlayModel::Mode::browse());

        // Row 3 is the image, counting the pin as row 0.
        ASSERT_TRUE(operations->preview(3));
        ASSERT_TRUE(spinUntil([&] { return named("picture") != nullptr; }));
        shot("preview-image" + suffix);
        model().setMode(OverlayModel::Mode::browse());

        model().setQuery(QStringLiteral("upper"));
        ASSERT_TRUE(spinUntil([&] { return model().rows()->count() > 0; }));
        // No seeded text contains "upper", so the first row is expected to be the action, whose
        // preview is its help.
        ASSERT_TRUE(operations->preview(0));
        ASSERT_TRUE(spinUntil([&] { return named("help") != nullptr; }));
        shot("preview-help" + suffix);

        // Hides the panel so that the graphite pass also starts from showing it.
        overlay->hide(false);
    }
}
