/*
 * Sends one set of items out of one data folder and into another through the real export and
 * import windows, then compares both sides. The file panels are replaced by a class that answers
 * with a stored path, so the exported file is also the one imported. Windows count as drawn once a
 * picture of the screen holds enough colours. Reading a file and listing search results are waited
 * for, while the effects of a button click are checked as soon as the click returns.
 */
#include "store/AppState.h"
#include "store/ConfigFile.h"
#include "support/RecordingNotices.h"
#include "support/TestSupport.h"
#include "ui/windows/ItemTransferController.h"
#include "ui/windows/ItemChecklistView.h"
#include "ui/windows/ItemTransferPanels.h"

#include <QGuiApplication>
#include <QImage>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace qb;

namespace {

/// Panels whose file panels answer with a path set beforehand.
class AnsweringPanels : public ItemTransferPanels {
public:
    // Read at the moment a panel is asked for, so it must be set before the click or call that
    // leads there. Both choosers answer before they return.
    QString path;
    QStringList alerts;
    void chooseExportFile(const QString&, Chosen chosen) override { chosen(path); }
    void chooseImportFile(Chosen chosen) override { chosen(path); }
    void alert(const QString& message, const QString& informative) override { alerts.append(message + u' ' + informative); }
};

/// The window's place on the X server's screen. The window as it draws now is kept as a PNG
/// when QB_ITEM_SHOT names a prefix (the screen may still show an earlier frame).
QImage shot(QWidget* window, const QString& name)
{
    if (!qEnvironmentVariableIsEmpty("QB_ITEM_SHOT"))
        window->grab().save(qEnvironmentVariable("QB_ITEM_SHOT") + u'-' + name + QStringLiteral(".png"));
    // Window 0 stands for the whole screen, cut to the window's rectangle, so the result is what
    // the display really shows there, including anything lying over the window.
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, window->x(), window->y(), window->width(), window->height())
        .toImage();
}

/// How many distinct colours the picture holds: a drawn window has text, rules and buttons.
int colours(const QImage& image)
{
    // Every second pixel of every second row is enough to tell a drawn window from a blank one. An
    // empty image gives 0, so a failed grab just makes the caller poll again.
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

// Gives the state 3 actions, 1 trigger, 2 variables and 1 abbreviation, the 7 items the windows
// count, plus one secret that must stay behind.
void fill(AppState& state)
{
    std::vector<Action> actions;
    for (const char* keyword : {"zz-tidy", "zz-wash", "zz-fold"}) {
        Action a;
        a.name = QString::fromUtf8(keyword);
        a.description = QStringLiteral("Does the %1 step").arg(a.name);
        actions.push_back(a);
    }
    // Only zz-wash and zz-fold get folders, one nested and one plain; zz-tidy stays outside, so
    // all three placements make the trip.
    actions[1].folder = QStringLiteral("Text/Clean");
    actions[2].folder = QStringLiteral("Text");
    // The list set below replaces the whole old one, so the built-in actions are carried over into
    // it.
    for (const Action& shipped : state.actions())
        if (shipped.isBuiltIn)
            actions.push_back(shipped);
    state.setActions(actions);
    Trigger trigger;
    trigger.name = QStringLiteral("Clean pasted text");
    trigger.actionNames = {QStringLiteral("zz-wash"), QStringLiteral("zz-tidy")};
    trigger.folder = QStringLiteral("Work");
    state.setTriggers({trigger});
    state.setVariables({});
    state.variableEdits().setVariable(QStringLiteral("city"), QStringLiteral("Oslo\nNorway"));
    state.variableEdits().setList(QStringLiteral("team"), ListValue{{"Ann", "Bo"}});
    // Setting variables replaces them all, so the two made above are read back and the secret is
    // added to them. It has a name and no value.
    std::vector<Entry> variables = state.variables();
    variables.push_back(Entry{.name = QStringLiteral("!token")});
    state.setVariables(variables);
    Abbreviation abbreviation;
    abbreviation.typed = QStringLiteral(";sig");
    abbreviation.expansion = QStringLiteral("Best,\nAnn");
    state.setAbbreviations({abbreviation});
}

// Takes the field as a pointer to member, so one helper serves both variables and abbreviations.
// The order of the items is kept, and the comparisons below rely on it.
template <class T> QStringList names(const std::vector<T>& items, QString T::*field)
{
    QStringList out;
    for (const T& item : items)
        out.append(item.*field);
    return out;
}

TEST(ItemWindowsOnScreen, ExportThenImportIntoAFreshDataFolderGivesTheSameItems)
{
    QTemporaryDir here, there, files;
    AppState source{AppState::Environment{.dataFolder = here.path()}};
    fill(source);
    qbtest::RecordingNotices notices;
    AnsweringPanels panels;
    ItemTransferController controller(notices, panels);

    controller.exportItems(source);
    ItemExportWindow* exportWindow = controller.exportWindow();
    ASSERT_TRUE(exportWindow);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(exportWindow, 5000));
    ASSERT_TRUE(qbtest::spinUntil([&] { return colours(shot(exportWindow, "export")) > 8; }));
    EXPECT_EQ(exportWindow->summary()->text(), "7 items to export.");

    // The path is set only now because the panel is asked when the button is clicked. By the time
    // the click returns, the window is gone and the notice is shown.
    panels.path = files.filePath("items.json");
    exportWindow->goButton()->click();
    EXPECT_EQ(controller.exportWindow(), nullptr);
    ASSERT_EQ(notices.shown.size(), 1u);
    // The file name stands between Unicode isolate marks, which keep a right-to-left name from
    // reordering the sentence around it.
    EXPECT_EQ(notices.shown[0].text,
              "Exported 3 actions, 1 trigger, 2 variables and 1 abbreviation to \u2068items.json\u2069. One secret was left out.");

    AppState target{AppState::Environment{.dataFolder = there.path()}};
    // Clears whatever triggers a new state starts with, so the single one counted later must come
    // from the file.
    target.setTriggers({});
    controller.importItems(target);
    // The file is read in the background, and the window is asked for only once that is over.
    ASSERT_TRUE(qbtest::spinUntil([&] { return !controller.isReading(); }));
    ItemImportWindow* importWindow = controller.importWindow();
    ASSERT_TRUE(importWindow);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(importWindow, 5000));
    ASSERT_TRUE(qbtest::spinUntil([&] { return colours(shot(importWindow, "import")) > 8; }));
    importWindow->goButton()->click();
    EXPECT_EQ(notices.shown.back().text, "Imported 3 actions, 1 trigger, 2 variables and 1 abbreviation.");
    EXPECT_TRUE(panels.alerts.isEmpty()) << panels.alerts.join('\n').toStdString();

    std::vector<Action> sourceActions = ConfigFile::userActions(source.actions());
    std::vector<Action> targetActions = ConfigFile::userActions(target.actions());
    ASSERT_EQ(sourceActions.size(), targetActions.size());
    for (std::size_t i = 0; i < sourceActions.size(); ++i) {
        // Ids are left out of the comparison by copying the source's over; every other compared
        // field must match, in the same order.
        targetActions[i].id = sourceActions[i].id;
        EXPECT_EQ(targetActions[i], sourceActions[i]);
    }
    ASSERT_EQ(target.triggers().size(), 1u);
    Trigger imported = target.triggers()[0];
    EXPECT_EQ(imported.name, source.triggers()[0].name);
    EXPECT_EQ(imported.actionNames, source.triggers()[0].actionNames);
    EXPECT_EQ(imported.folder, "Work");
    // The secret is missing here too, not just in the export's notice.
    EXPECT_EQ(names(target.variables(), &Entry::name), (QStringList{"city", "team"}));
    EXPECT_EQ(target.variables()[0].value(), "Oslo\nNorway");
    ASSERT_TRUE(target.variables()[1].current().list);
    EXPECT_EQ(target.variables()[1].current().list->elements, (QStringList{"Ann", "Bo"}));
    EXPECT_EQ(names(target.abbreviations(), &Abbreviation::typed), (QStringList{";sig"}));
    EXPECT_EQ(target.abbreviations()[0].expansion, source.abbreviations()[0].expansion);

    // The same file again: everything is already here, and a search lists what it finds flat.
    controller.open(panels.path, target);
    ASSERT_TRUE(qbtest::spinUntil([&] { return !controller.isReading(); }));
    ItemImportWindow* again = controller.importWindow();
    ASSERT_TRUE(again);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again, 5000));
    EXPECT_TRUE(again->replaceBox()->isVisible());
    again->replaceBox()->click();
    // All 3 + 1 + 2 + 1 items now have a counterpart in the target, so replacing touches all 7.
    EXPECT_EQ(again->replaceCaption()->text(), "7 items here will be overwritten by the file's.");
    again->checklist()->searchField()->setText(QStringLiteral("wash"));
    // The search fills the list in its own time, so the picture is taken only after listing has
    // ended.
    ASSERT_TRUE(qbtest::spinUntil([&] { return !again->checklist()->isListing(); }));
    ASSERT_TRUE(qbtest::spinUntil([&] { return colours(shot(again, "import-again")) > 8; }));
    again->cancelButton()->click();
    EXPECT_EQ(controller.importWindow(), nullptr);
}

} // namespace
