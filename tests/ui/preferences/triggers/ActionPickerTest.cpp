/*
 * Checks the action picker from its model up to the popup with real key presses and clicks, and
 * then the code field used next to it. The model shows either the rows of one folder or, once
 * there is a query, matching actions from all folders. Keys and clicks in the popup go to that
 * model, which opens a folder or announces the chosen keyword. Only the keyword is passed on, so
 * which action it stands for is decided when it is looked up.
 */
#include "store/StateFixture.h"
#include "ui/preferences/triggers/ActionPicker.h"
#include "ui/preferences/CodeField.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

using namespace qb;

namespace {

Action userAction(const QString& keyword, const QString& folder = {}, const QString& description = {})
{
    Action action;
    action.name = keyword;
    action.folder = folder;
    action.description = description;
    return action;
}

// Provides a small tree with known rows: Work holds trim and the subfolder Deep, shout and quiet
// lie at the top level, and the shipped actions come after them.
class ActionPickerTest : public qbtest::StateTest {
protected:
    ActionPickerTest()
    {
        // Shared keyword "trim": the user's own shadows the shipped one.
        std::vector<Action> actions{userAction("shout", "", "Loud"),   userAction("trim", "Work", "My trim"),
                                    userAction("tidy-json", "Work/Deep"), userAction("quiet", "")};
        // Index 3 is quiet, the last of the user's actions, so a change to the list above has to
        // keep this index right.
        actions[3].enabled = false;
        // The shipped actions go behind the user's. Tests rely on that order, for the folder rows
        // as well as for which trim comes first.
        for (Action& shipped : Action::standardLibrary())
            actions.push_back(std::move(shipped));
        state->setActions(std::move(actions));
        // Empty has no actions, so it is known only because it is registered here.
        state->setActionFolders({"Empty"});
    }

    // Row ids carry a prefix, folder: or action:, so one list of strings shows both the kind and
    // the order of the rows. Two actions with the same keyword have the same id.
    [[nodiscard]] static QStringList ids(const std::vector<ActionPickerModel::Row>& rows)
    {
        QStringList out;
        for (const auto& row : rows)
            out.append(row.id());
        return out;
    }
};

// An empty keyword and an unknown one both count as missing, but only the unknown one is shown by
// its name.
TEST_F(ActionPickerTest, TheButtonNamesTheActionOrSaysWhatIsMissing)
{
    struct Case {
        QString current;
        QString label;
        bool missing;
    };
    for (const Case& c : std::vector<Case>{{"", "Choose an action…", true},
                                           {"gone", "gone", true},
                                           {"shout", "shout — Loud", false},
                                           {"tidy-json", "tidy-json", false},
                                           // The user's trim shadows the shipped one.
                                           {"trim", "trim — My trim", false}}) {
        ActionPickerModel model(*state, c.current);
        EXPECT_EQ(model.label(), c.label) << c.current.toStdString();
        EXPECT_EQ(model.isMissing(), c.missing) << c.current.toStdString();
    }
}

TEST_F(ActionPickerTest, OpensInTheFolderOfTheCurrentActionWithItHighlighted)
{
    ActionPickerModel model(*state, "tidy-json");
    QSignalSpy focus(&model, &ActionPickerModel::focusSearch);
    model.openPopup();
    EXPECT_TRUE(model.isOpen());
    EXPECT_EQ(model.folder(), "Work/Deep");
    EXPECT_EQ(ids(model.rows()), QStringList{"action:tidy-json"});
    EXPECT_EQ(model.highlight(), 0);
    EXPECT_EQ(focus.count(), 1);
    EXPECT_TRUE(model.showsBreadcrumb());
    EXPECT_EQ(model.breadcrumb(), "Work ▸ Deep");

    // The top level: folders first, then the actions filed there; a missing keyword opens here.
    for (const QString& current : {QString(), QStringLiteral("gone"), QStringLiteral("quiet")}) {
        ActionPickerModel top(*state, current);
        // A query left from before must not survive the opening, otherwise the popup would start
        // with search results.
        top.setQuery("leftover");
        top.openPopup();
        EXPECT_EQ(top.query(), "");
        EXPECT_EQ(top.folder(), "");
        EXPECT_EQ(ids(top.rows()), (QStringList{"folder:Work", "folder:Standard Library", "folder:Empty", "action:shout",
                                                "action:quiet"}));
        // The rows are three folders, then shout at 3 and quiet at 4. Quiet is therefore
        // highlighted at 4, while an empty or unknown keyword falls back to row 0.
        EXPECT_EQ(top.highlight(), current == "quiet" ? 4 : 0);
        EXPECT_FALSE(top.showsBreadcrumb());
    }
}

// The count covers subfolders: Work shows 2, for trim and for tidy-json in Work/Deep. A registered
// folder without actions counts 0, and an unknown folder simply has no rows.
TEST_F(ActionPickerTest, FolderRowsCountEverythingBeneathThem)
{
    ActionPickerModel model(*state, "");
    const auto rows = model.rows("", "");
    ASSERT_TRUE(rows[0].isFolder());
    EXPECT_EQ(rows[0].folderName(), "Work");
    EXPECT_EQ(rows[0].count(), 2);
    EXPECT_EQ(rows[1].count(), int(Action::standardLibrary().size()));
    EXPECT_EQ(rows[2].count(), 0);
    EXPECT_EQ(ids(model.rows("Work", "")), (QStringList{"folder:Work/Deep", "action:trim"}));
    EXPECT_TRUE(model.rows("No Such Folder", "").empty());
}

TEST_F(ActionPickerTest, ChoosingAnActionAnnouncesItAndAFolderOpens)
{
    ActionPickerModel model(*state, "");
    QSignalSpy chosen(&model, &ActionPickerModel::chosen);
    QSignalSpy focus(&model, &ActionPickerModel::focusSearch);
    model.openPopup();
    // The highlight moves from Work at 0 to Standard Library at 1. Choosing a folder opens it,
    // keeps the popup open and asks for the search focus a second time, but emits no chosen
    // signal.
    model.move(+1);
    model.chooseHighlighted(); // the folder "Standard Library"
    EXPECT_TRUE(model.isOpen());
    EXPECT_EQ(model.folder(), "Standard Library");
    EXPECT_EQ(model.highlight(), 0);
    EXPECT_EQ(focus.count(), 2);
    EXPECT_TRUE(chosen.isEmpty());

    // Work lists its subfolder at 0 and trim at 1, so one step down reaches the action.
    model.open("Work");
    model.move(+1);
    model.chooseHighlighted();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString(), "trim");
    EXPECT_FALSE(model.isOpen());
    EXPECT_EQ(model.current(), "trim");

    // Return with the highlight out of the rows chooses nothing.
    model.openPopup();
    model.setQuery("zzzzzz");
    model.chooseHighlighted();
    EXPECT_EQ(chosen.count(), 1);
}

// move() and left() return whether they used the key. A step is held within the rows, so -5 from
// row 1 ends at 0 and still counts as used; with no rows at all the key is left to the text field.
TEST_F(ActionPickerTest, KeysMoveWithinTheRowsAndLeftGoesUpOnlyWhenBrowsing)
{
    ActionPickerModel model(*state, "trim");
    model.openPopup();
    ASSERT_EQ(model.folder(), "Work");
    EXPECT_EQ(model.highlight(), 1);
    EXPECT_TRUE(model.move(+1)); // at the last row: stays
    EXPECT_EQ(model.highlight(), 1);
    EXPECT_TRUE(model.move(-5));
    EXPECT_EQ(model.highlight(), 0);
    EXPECT_TRUE(model.move(-1));
    EXPECT_EQ(model.highlight(), 0);

    // Text in the field: Left belongs to the caret.
    model.setQuery("t");
    EXPECT_FALSE(model.left());
    EXPECT_EQ(model.folder(), "Work");
    model.setQuery("");
    EXPECT_TRUE(model.left());
    EXPECT_EQ(model.folder(), "");
    EXPECT_FALSE(model.left()); // at the top level

    // No rows: both arrows are ignored.
    model.open("Empty");
    EXPECT_FALSE(model.move(+1));
    EXPECT_FALSE(model.move(-1));
    EXPECT_EQ(model.emptyText(), "Nothing in here.");
}

// A search ignores the folder that is open: it starts in Work/Deep, yet finds one trim in Work and
// the other in Standard Library/Text. The path tells them apart, since their ids are equal.
TEST_F(ActionPickerTest, SearchListsEveryMatchingActionWithItsFolder)
{
    ActionPickerModel model(*state, "");
    model.openPopup();
    model.open("Work/Deep");
    model.move(0);
    model.setQuery("trim");
    EXPECT_TRUE(model.isSearching());
    EXPECT_FALSE(model.showsBreadcrumb());
    const auto rows = model.rows();
    ASSERT_GE(rows.size(), 2u);
    // Both trims, never a folder; the user's first at an equal score.
    EXPECT_EQ(rows[0].id(), "action:trim");
    EXPECT_EQ(rows[0].path, "Work");
    EXPECT_EQ(rows[1].id(), "action:trim");
    EXPECT_EQ(rows[1].path, "Standard Library/Text");
    for (const auto& row : rows)
        EXPECT_FALSE(row.isFolder());
    // A switched-off action is found too.
    EXPECT_EQ(ids(model.rows("", "quiet")), QStringList{"action:quiet"});
    // A description matches when the keyword does not.
    EXPECT_EQ(ids(model.rows("", "Loud")), QStringList{"action:shout"});

    // Choosing either trim writes the same keyword, which the label resolves to the user's.
    QSignalSpy chosen(&model, &ActionPickerModel::chosen);
    // The shipped trim is chosen here, but what is announced is just the word trim, and looking it
    // up gives the user's action first.
    model.choose(rows[1]);
    EXPECT_EQ(chosen[0][0].toString(), "trim");
    EXPECT_EQ(model.label(), "trim — My trim");

    model.openPopup();
    model.setQuery("qqqxz");
    EXPECT_TRUE(model.rows().empty());
    // The query stands between the Unicode isolate characters U+2068 and U+2069, so right-to-left
    // text in it cannot reorder the sentence around it.
    EXPECT_EQ(model.emptyText(), "No action matches “\u2068qqqxz\u2069”.");
}

// A highlight kept from the previous rows would point at an unrelated action, so each change of
// the query puts it back to 0.
TEST_F(ActionPickerTest, TypingHighlightsTheFirstRowAgain)
{
    ActionPickerModel model(*state, "quiet");
    model.openPopup();
    EXPECT_EQ(model.highlight(), 4);
    model.setQuery("s");
    EXPECT_EQ(model.highlight(), 0);
    model.move(+2);
    model.setQuery("sh");
    EXPECT_EQ(model.highlight(), 0);
}

// The rows are chosen by the query without its outer white space, whereas isSearching() goes by
// the text as typed. Blanks therefore still list the folder but hide the breadcrumb, and Left
// stays with the caret.
TEST_F(ActionPickerTest, SpacesAloneBrowseYetCountAsASearch)
{
    ActionPickerModel model(*state, "trim");
    model.openPopup();
    model.setQuery(" \t ");
    EXPECT_EQ(ids(model.rows()), (QStringList{"folder:Work/Deep", "action:trim"}));
    EXPECT_TRUE(model.isSearching());
    EXPECT_FALSE(model.showsBreadcrumb());
    EXPECT_FALSE(model.left());
    EXPECT_EQ(model.folder(), "Work");
    model.open("Empty");
    EXPECT_EQ(model.emptyText(), "No action matches “\u2068 \t \u2069”.");
}

// Runs one popup through typing, arrow keys, Return and mouse clicks, with each part starting from
// where the last one ended.
TEST_F(ActionPickerTest, ThePopupTakesItsKeysOnTheSearchField)
{
    ActionPicker picker(*state, "trim");
    picker.resize(280, picker.sizeHint().height());
    picker.show();
    QSignalSpy chosen(&picker, &ActionPicker::chosen);
    picker.click();
    ActionPickerPopup* popup = picker.popup();
    ASSERT_NE(popup, nullptr);
    // The popup's rows keep the item-model contract as the list is searched and rebuilt.
    QAbstractItemModelTester rowsChecked(popup->list()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(popup->size(), QSize(340, 320));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->breadcrumbRow()->isVisible());
    EXPECT_EQ(popup->list()->model()->rowCount(), 2);
    QLineEdit* field = popup->searchField();

    QTest::keyClicks(field, "ab");
    EXPECT_EQ(picker.model().query(), "ab");
    EXPECT_FALSE(popup->breadcrumbRow()->isVisible());
    // An ignored Left moves the caret and leaves the folder alone.
    QTest::keyClick(field, Qt::Key_Left);
    // After two typed letters the caret was at 2, so the key reached the field and moved it to 1.
    EXPECT_EQ(field->cursorPosition(), 1);
    EXPECT_EQ(picker.model().folder(), "Work");
    // QLineEdit does not emit textEdited for a change made by code, so the model's query is
    // emptied separately. With both empty, the next Left goes up from Work to the top level.
    field->clear();
    picker.model().setQuery("");
    QTest::keyClick(field, Qt::Key_Left);
    EXPECT_EQ(picker.model().folder(), "");

    QTest::keyClicks(field, "shout");
    // Down and Up cancel each other, also when there is just one row and neither can move, so
    // Return takes the first match.
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString(), "shout");
    EXPECT_FALSE(popup->isVisible());

    // Nothing is reset on closing; the next opening starts afresh in the chosen action's folder.
    EXPECT_EQ(picker.model().query(), "shout");
    picker.click();
    // Opening again clears both the field and the old query; shout is filed at the top level, so
    // the folder is the empty path.
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(picker.model().folder(), "");

    // A click on a folder row opens it (the list is rebuilt under the click); one on an action
    // row chooses it.
    QListView* list = popup->list();
    // Looks up the rectangle at each click, because the rows are different once a folder has been
    // opened. The rectangle is in viewport coordinates, hence the click on the viewport.
    const auto clickRow = [&](int row) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    };
    clickRow(0);
    EXPECT_EQ(picker.model().folder(), "Work");
    EXPECT_TRUE(popup->isVisible());
    // Row 0 of Work is the subfolder Deep, and row 1 is trim.
    clickRow(1);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen[1][0].toString(), "trim");
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(picker.model().isOpen());
}

// The owner sets the text silently, and only typing emits edited with the full new text. This
// keeps an owner that writes the text back from starting a loop.
TEST(CodeFieldTest, ShowsTheOwnersTextAndHandsOutEveryEdit)
{
    CodeField field("regex", true, 28);
    QSignalSpy edited(&field, &CodeField::edited);
    EXPECT_EQ(field.placeholderText(), "regex");
    // The height asked for, or one line of its font when that is taller.
    EXPECT_GE(field.minimumHeight(), 28);
    EXPECT_GE(field.minimumHeight(), field.fontMetrics().lineSpacing());
    EXPECT_TRUE(field.font().fixedPitch() || QFontInfo(field.font()).fixedPitch());
    // To be read as an implication: the plain variant may be fixed-pitch only where the
    // application's own font is.
    EXPECT_FALSE(QFontInfo(CodeField::fieldFont(false)).fixedPitch() && !QFontInfo(QApplication::font()).fixedPitch());

    // Setting from outside is not an edit, and setting the same text keeps the caret.
    field.setText("abc");
    EXPECT_TRUE(edited.isEmpty());
    QTextCursor cursor = field.textCursor();
    cursor.setPosition(1);
    field.setTextCursor(cursor);
    field.setText("abc");
    EXPECT_EQ(field.textCursor().position(), 1);

    field.show();
    // The letter lands between a and b, which shows again that the caret stayed at 1.
    QTest::keyClick(&field, Qt::Key_X);
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited[0][0].toString(), "axbc");

    // Disabled with its section: shown, not edited.
    field.setEnabled(false);
    QTest::keyClick(&field, Qt::Key_Y);
    EXPECT_EQ(field.text(), "axbc");
}

// Renders the field twice and counts the pixels that match the placeholder colour exactly.
// Smoothed glyph edges have other colours, so a small threshold is used for the empty field; a
// single space must already hide the placeholder and leave none.
TEST(CodeFieldTest, ThePlaceholderIsTertiaryAndShowsOnlyWhileEmpty)
{
    CodeField field("Sample clipboard text…", true, 60);
    // A fixed size gives both pictures the same area to count in.
    field.resize(300, 60);
    const QColor tertiary = CodeField::tertiaryColor(QApplication::palette());
    EXPECT_EQ(field.palette().color(QPalette::PlaceholderText), tertiary);
    const auto countOf = [&](const QImage& image, const QColor& color) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == color;
        return n;
    };
    const QImage empty = field.grab().toImage();
    field.setText(" ");
    const QImage space = field.grab().toImage();
    EXPECT_GT(countOf(empty, tertiary), 10);
    EXPECT_EQ(countOf(space, tertiary), 0);
}

TEST(CodeFieldTest, RichTextAndHtmlOutputsDifferOnlyInTheirName)
{
    // Not const, because QString::replace() changes the string in place.
    QString rtf = scriptOutputExplanation(ScriptOutput::rtf);
    const QString html = scriptOutputExplanation(ScriptOutput::html);
    EXPECT_TRUE(html.startsWith("Standard output is read as HTML rather than kept as characters"));
    EXPECT_EQ(rtf.replace("rich text", "HTML"), html);
    EXPECT_EQ(scriptOutputExplanation(ScriptOutput::text),
              "The text a script writes is the text of the new item, as every other filter's is.");
}

} // namespace
