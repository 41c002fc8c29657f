/*
 * Checks how themes are named, copied, edited, previewed and deleted, first through
 * AppearancePaneModel and then through the widgets of AppearancePreferencesView. Browsing and
 * using are separate: setBrowsing() and duplicate() move the theme shown, while useShown() changes
 * the one in the settings. The model and the view work on the same app state, so a test can act on
 * one side and read the result on the other. What must outlast the run is read back from a newly
 * made state after a save.
 */
#include "platform/memory/MemoryDesktopAppearance.h"
#include "store/StateFixture.h"
#include "ui/preferences/appearance/AppearancePaneModel.h"
#include "ui/preferences/appearance/AppearancePreferencesView.h"
#include "ui/preferences/appearance/CustomThemeEditor.h"
#include "ui/preferences/appearance/ThemePreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QQuickItem>
#include <QTest>
#include <QTreeWidget>

#include <set>

using namespace qb;

namespace {

/// The items under `root` with the object name, in drawing order: what a repeater makes is a
/// visual child only, so the object tree does not hold it.
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name)
{
    // Each match comes before the matches inside it, and siblings keep their order. Tests index
    // the result by position, so that order matters.
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name)
            found.append(child);
        found.append(itemsNamed(child, name));
    }
    return found;
}

class AppearancePaneTest : public qbtest::StateTest {
protected:
    // Saves, then reads the themes from a second state, so an edit that was not written out does
    // not count.
    std::vector<CustomTheme> savedThemes()
    {
        state->files().saveAll();
        return makeState()->themes();
    }
    ThemeSelection savedSelection()
    {
        state->files().saveAll();
        return makeState()->settings().theme;
    }
    // Puts a selection into the settings without going through the model, so it can name a theme
    // that does not exist. The settings are copied whole first, which keeps the other values as
    // they were.
    void use(const ThemeSelection& selection)
    {
        Settings settings = state->settings();
        settings.theme = selection;
        state->setSettings(std::move(settings));
    }

    MemoryDesktopAppearance desktop;
    AppearancePaneModel model{*state, &desktop};
};

TEST_F(AppearancePaneTest, DuplicatesAreNamedAfterTheirThemeWithGapsReused)
{
    // The first free name wins: with "Paper Copy" and "Paper Copy 3" taken, 2 is free and is used.
    // Comparison is case sensitive, so "paper copy" blocks nothing. A theme already called "Paper
    // Copy" gets the suffix again and not a number.
    EXPECT_EQ(AppearancePaneModel::name("Paper", {}), "Paper Copy");
    EXPECT_EQ(AppearancePaneModel::name("Paper", {"Paper Copy"}), "Paper Copy 2");
    EXPECT_EQ(AppearancePaneModel::name("Paper", {"Paper Copy", "Paper Copy 3"}), "Paper Copy 2");
    EXPECT_EQ(AppearancePaneModel::name("Paper", {"paper copy"}), "Paper Copy");
    EXPECT_EQ(AppearancePaneModel::name("Paper Copy", {"Paper Copy"}), "Paper Copy Copy");

    model.appeared();
    model.duplicate(ThemeSelection::shipped(ShippedTheme::paper));
    model.duplicate(ThemeSelection::shipped(ShippedTheme::paper));
    const std::vector<CustomTheme> themes = savedThemes();
    ASSERT_EQ(themes.size(), 2u);
    EXPECT_EQ(themes[0].name, "Paper Copy");
    EXPECT_EQ(themes[1].name, "Paper Copy 2");
    // The copy looks like Paper: light, roomy and translucent with Paper's tint.
    EXPECT_EQ(themes[0].polarity, CustomTheme::Polarity::light);
    EXPECT_EQ(themes[0].scale, CustomTheme::Scale::roomy);
    EXPECT_EQ(themes[0].ground, CustomTheme::GroundStyle::vibrant);
    // A translucent copy still carries a solid ground colour, so there is a value to show if its
    // ground is switched to solid.
    EXPECT_EQ(themes[0].groundColor.hex(), "#201F1E");
    EXPECT_EQ(themes[0].tint, HexColor::fromColor(Theme::paper().tint->color));
    // The new theme is browsed and edited; the one in use stays.
    EXPECT_EQ(model.shown(), ThemeSelection::custom(themes[1].id));
    EXPECT_EQ(savedSelection(), ThemeSelection::defaultSelection());
}

TEST_F(AppearancePaneTest, AutomaticIsCopiedAsItLooksNow)
{
    // With a dark desktop Automatic looks like Graphite, so the two copies can be compared field
    // by field. Their polarity differs: the copy of Automatic goes on following the system, the
    // copy of Graphite is fixed to dark.
    desktop.setScheme(ThemeAppearance::dark);
    model.duplicate(ThemeSelection::shipped(ShippedTheme::automatic));
    model.duplicate(ThemeSelection::shipped(ShippedTheme::graphite));
    const std::vector<CustomTheme>& themes = state->themes();
    EXPECT_EQ(themes[0].name, "Automatic Copy");
    EXPECT_EQ(themes[0].polarity, CustomTheme::Polarity::system);
    EXPECT_EQ(themes[1].polarity, CustomTheme::Polarity::dark);
    // Graphite's look, whichever way it was reached.
    EXPECT_EQ(themes[0].ground, CustomTheme::GroundStyle::solid);
    EXPECT_EQ(themes[0].groundColor, themes[1].groundColor);
    EXPECT_EQ(themes[0].accent, themes[1].accent);
    EXPECT_EQ(themes[0].scale, CustomTheme::Scale::compact);
    // A copy of a copy resolves to the same values.
    model.duplicate(ThemeSelection::custom(themes[1].id));
    CustomTheme again = state->themes()[2];
    EXPECT_EQ(again.name, "Graphite Copy Copy");
    // A copy has an id and a name of its own. With those two evened out, comparing the whole
    // themes covers the remaining fields.
    again.id = themes[1].id;
    again.name = themes[1].name;
    EXPECT_EQ(again, themes[1]);
}

TEST_F(AppearancePaneTest, DeletingTheThemeInUseGivesAutomatic)
{
    model.duplicate(ThemeSelection::shipped(ShippedTheme::graphite));
    model.duplicate(ThemeSelection::shipped(ShippedTheme::paper));
    // The ids are taken before anything is removed, since removing a theme shifts the positions in
    // the list.
    const QUuid graphite = state->themes()[0].id;
    const QUuid paper = state->themes()[1].id;
    // The last duplicate, Paper's, is the one shown by now, so Graphite's copy has to be browsed
    // again before it can be used.
    model.setBrowsing(ThemeSelection::custom(graphite));
    model.useShown();
    EXPECT_TRUE(model.isShownInUse());

    // This theme is neither shown nor in use, so removing it must leave both selections alone.
    model.remove(paper);
    EXPECT_EQ(savedSelection(), ThemeSelection::custom(graphite));
    EXPECT_EQ(model.shown(), ThemeSelection::custom(graphite));

    // Now the theme is both shown and in use, and both must fall back to the default; otherwise
    // the settings would name a theme that is gone.
    model.remove(graphite);
    EXPECT_TRUE(savedThemes().empty());
    EXPECT_EQ(savedSelection(), ThemeSelection::defaultSelection());
    EXPECT_EQ(model.shown(), ThemeSelection::defaultSelection());
    EXPECT_EQ(makeState()->settings().theme.toJson(), json::Value("auto"));
}

TEST_F(AppearancePaneTest, AMissingCustomThemeFallsBackToAutomatic)
{
    // A fresh id matches no theme in the state, which leaves the settings with a selection that
    // leads nowhere.
    use(ThemeSelection::custom(QUuid::createUuid()));
    model.appeared();
    EXPECT_EQ(model.shownCustom(), std::nullopt);
    EXPECT_EQ(model.title(), "Automatic");
    EXPECT_EQ(model.deleteHelp(), "The four themes Quillbarrow ships cannot be deleted");
    // Copying must work from this state too, and it takes the theme the pane falls back to.
    model.duplicate(model.shown());
    EXPECT_EQ(state->themes().back().name, "Automatic Copy");
    // An edit for a theme that is gone changes nothing.
    const std::vector<CustomTheme> before = state->themes();
    model.editTheme(QUuid::createUuid(), [](CustomTheme& t) { t.name = "x"; });
    EXPECT_EQ(state->themes(), before);
}

TEST_F(AppearancePaneTest, GraphiteIsPreviewedDarkOnALightDesktop)
{
    model.setBrowsing(ThemeSelection::shipped(ShippedTheme::graphite));
    // Graphite brings its own dark scheme whatever the desktop says. Automatic, further down,
    // follows the light desktop and so previews as Paper.
    EXPECT_EQ(model.previewScheme(), ThemeAppearance::dark);
    EXPECT_EQ(model.previewTheme(), Theme::graphite());
    EXPECT_EQ(model.title(), "Graphite");
    EXPECT_FALSE(model.isShownInUse());
    model.setBrowsing(ThemeSelection::shipped(ShippedTheme::automatic));
    EXPECT_EQ(model.previewScheme(), ThemeAppearance::light);
    EXPECT_EQ(model.previewTheme(), Theme::paper());
}

TEST(ColorRowTest, TypedTextCommitsOnlyWhatNamesANewColour)
{
    // The row's present colour. commit() gives a colour back when the text names one that differs
    // from it.
    const HexColor black = *HexColor::fromText(u"#000000");
    struct Case {
        QString typed;
        std::optional<QString> committed;
    };
    // Three digits are doubled, so "#123" becomes #112233; five or seven digits name nothing.
    // "000" is valid but is the black already there, so nothing is committed. Outer spaces are
    // dropped, but a leading newline is not.
    const std::vector<Case> cases{
        {" abc ", "#AABBCC"}, {"#123", "#112233"}, {"#123456", "#123456"}, {"12345", std::nullopt},
        {"1234567", std::nullopt}, {"#zz0000", std::nullopt}, {"000", std::nullopt}, {"\nabc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const std::optional<HexColor> committed = ColorRow::commit(c.typed, black);
        EXPECT_EQ(committed ? std::optional(committed->hex()) : std::nullopt, c.committed);
    }
    // The typed text stays while it names the colour; anything else shows the colour.
    EXPECT_EQ(ColorRow::shownText("fff", *HexColor::fromText(u"#FFFFFF")), "fff");
    EXPECT_EQ(ColorRow::shownText("#zz0000", *HexColor::fromText(u"#336699")), "#336699");
}

// The view has a model of its own over the same state. These tests go through view.model(),
// because browsing on the fixture's `model` would not move the view.
class AppearanceViewTest : public AppearancePaneTest {
protected:
    AppearancePreferencesView view{*state, &desktop};
    CustomTheme& edited() { return const_cast<CustomTheme&>(state->themes().front()); }
};

TEST_F(AppearanceViewTest, TheEditorWritesEveryChangeAtOnce)
{
    // Duplicating also shows the copy, and a custom theme being shown is what gives the view an
    // editor.
    view.model().duplicate(ThemeSelection::shipped(ShippedTheme::graphite));
    CustomThemeEditor* editor = view.editor();
    ASSERT_NE(editor, nullptr);

    editor->nameField()->setText("Night");
    // QLineEdit emits textEdited for typing but not for setText(), so the signal is sent by hand.
    Q_EMIT editor->nameField()->textEdited("Night");
    EXPECT_EQ(savedThemes().front().name, "Night");

    // Accent off, then on again at its fallback.
    QCheckBox* accent = editor->accentRow()->toggle();
    accent->click();
    EXPECT_EQ(savedThemes().front().accent, std::nullopt);
    EXPECT_EQ(accent->text(), "Accent: System accent");
    // With the accent off there is no colour row at all. Ask for row() again after each click and
    // do not keep the pointer.
    EXPECT_EQ(editor->accentRow()->row(), nullptr);
    accent->click();
    EXPECT_EQ(savedThemes().front().accent->hex(), "#0A84FF");
    ASSERT_NE(editor->accentRow()->row(), nullptr);
    EXPECT_EQ(editor->accentRow()->row()->field()->text(), "#0A84FF");

    // Typing in the ground colour commits a valid prefix, and keeps the text as typed.
    QLineEdit* ground = editor->groundColorRow()->field();
    // " abc " commits #AABBCC. "12345" then names no colour, so the saved value stays while the
    // field goes on showing the unfinished text.
    for (const QString& typed : {QStringLiteral(" abc "), QStringLiteral("12345")}) {
        ground->setText(typed);
        Q_EMIT ground->textEdited(typed);
    }
    EXPECT_EQ(savedThemes().front().groundColor.hex(), "#AABBCC");
    EXPECT_EQ(ground->text(), "12345");
    // A colour from the dialog replaces what was typed.
    editor->groundColorRow()->choose(QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(savedThemes().front().groundColor.hex(), "#336699");
    EXPECT_EQ(ground->text(), "#336699");

    // Switching to translucent swaps the rows and keeps the ground colour; the tint starts at
    // its fallback.
    editor->groundPicker()->setCurrentIndex(0);
    // QComboBox emits activated when the user picks an entry, not for setCurrentIndex(), so it is
    // sent by hand. Index 0 is the translucent ground.
    Q_EMIT editor->groundPicker()->activated(0);
    // The view is not on screen in this test, so isVisible() would be false for both rows;
    // isHidden() tells which one was hidden on purpose.
    EXPECT_TRUE(editor->groundColorRow()->isHidden());
    EXPECT_FALSE(editor->tintRow()->isHidden());
    editor->tintRow()->toggle()->click();
    const CustomTheme theme = savedThemes().front();
    EXPECT_EQ(theme.ground, CustomTheme::GroundStyle::vibrant);
    EXPECT_EQ(theme.tint->hex(), "#FAF8F4");
    EXPECT_EQ(theme.groundColor.hex(), "#336699");
}

TEST_F(AppearanceViewTest, TheListMarksTheThemeInUseAndDeletingSelectsIt)
{
    view.model().appeared();
    QTreeWidget* list = view.list();
    // The first group holds the shipped themes, the second the user's own. This pointer and
    // `automatic` are used again after themes come and go, so the list has to keep those items
    // when it refreshes.
    QTreeWidgetItem* yours = list->topLevelItem(1);
    ASSERT_EQ(yours->childCount(), 1);
    EXPECT_EQ(yours->child(0)->text(0), "None yet");
    // The placeholder is an ordinary child row, so it must refuse selection or it could be picked
    // like a theme.
    EXPECT_FALSE(yours->child(0)->flags() & Qt::ItemIsSelectable);
    QTreeWidgetItem* automatic = list->topLevelItem(0)->child(0);
    EXPECT_TRUE(automatic->isSelected());
    EXPECT_EQ(automatic->toolTip(0), "The theme in use");

    list->setCurrentItem(list->topLevelItem(0)->child(2));
    EXPECT_EQ(view.model().shown(), ThemeSelection::shipped(ShippedTheme::graphite));
    view.model().duplicate(view.model().shown());
    // Still one child: the copy has taken the placeholder's place and does not stand beside it.
    ASSERT_EQ(yours->childCount(), 1);
    EXPECT_EQ(yours->child(0)->text(0), "Graphite Copy");
    EXPECT_TRUE(yours->child(0)->isSelected());
    view.model().useShown();
    EXPECT_EQ(yours->child(0)->toolTip(0), "The theme in use");
    EXPECT_TRUE(automatic->toolTip(0).isEmpty());

    // The theme removed is the one in use. The placeholder comes back, the selection returns to
    // Automatic, and as a shipped theme is then shown there is no editor.
    view.model().remove(state->themes().front().id);
    EXPECT_EQ(yours->child(0)->text(0), "None yet");
    EXPECT_TRUE(automatic->isSelected());
    EXPECT_EQ(view.editor(), nullptr);
}

TEST_F(AppearanceViewTest, ThePreviewDrawsTheThemesSizesAndSelectsTheFirstRow)
{
    view.model().setBrowsing(ThemeSelection::shipped(ShippedTheme::paper));
    QQuickItem* root = view.preview()->rootObject();
    ASSERT_NE(root, nullptr);
    const auto placeholder = root->findChild<QQuickItem*>("placeholder");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->property("font").value<QFont>().pixelSize(), 20);
    const auto keys = itemsNamed(root, "hintKey");
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys[0]->property("font").value<QFont>().pixelSize(), 11);
    view.model().setBrowsing(ThemeSelection::shipped(ShippedTheme::graphite));
    // The same item is read again after the switch, so the preview must restyle the items it has;
    // had it rebuilt them, `keys` would point at deleted ones.
    EXPECT_EQ(keys[0]->property("font").value<QFont>().pixelSize(), 10);

    // Three rows, the last the shipped action; only the first shows the selection.
    const auto titles = itemsNamed(root, "title");
    ASSERT_EQ(titles.size(), 3);
    EXPECT_EQ(titles[0]->property("text").toString(), "git log --oneline --since='1 week ago' | wc -l");
    EXPECT_EQ(titles[2]->property("text").toString(), "jira-link");
    // Climbs from a title to the row that holds it, or gives null when no ancestor has that name.
    // The selection is a property of the row, not of the title.
    const auto rowOf = [](QQuickItem* item) {
        while (item && item->objectName() != QLatin1String("rowContent"))
            item = item->parentItem();
        return item;
    };
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(rowOf(titles[i]), nullptr) << i;
        EXPECT_EQ(rowOf(titles[i])->property("selected").toBool(), i == 0) << i;
    }
    // The samples are built once, so their dates, and the ages shown, stay for the run.
    const QDateTime firstDate = ThemePreview::samples().items.front().current().date;
    // Lets the clock move on, so that samples rebuilt on the second call would carry a later date.
    qbtest::spinFor(20);
    EXPECT_EQ(ThemePreview::samples().items.front().current().date, firstDate);
}

// The pane's first layout takes the preview's height before anything is drawn: it must be the
// whole likeness then, not the search bar and part of a row.
TEST_F(AppearanceViewTest, ThePreviewKnowsItsWholeHeightBeforeItIsFirstDrawn)
{
    ThemePreview* preview = view.preview();
    // Read before the view is shown, as this is the height the first layout works with. It is
    // compared again after drawing.
    const int before = preview->maximumHeight();
    QQuickItem* root = preview->rootObject();
    ASSERT_NE(root, nullptr);
    const auto keys = itemsNamed(root, "hintKey");
    ASSERT_EQ(keys.size(), 3);
    // The footer's keys lie inside that height.
    EXPECT_LE(keys[2]->mapToItem(root, QPointF(0, keys[2]->height())).y(), before);
    // The last key must also lie well down the preview. Without this, items not yet laid out and
    // still at the top would pass the check above.
    EXPECT_GT(keys[2]->mapToItem(root, QPointF(0, 0)).y(), 100);

    view.resize(900, 620);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    (void)preview->grabFramebuffer();
    QCoreApplication::processEvents();
    EXPECT_EQ(preview->maximumHeight(), before) << "drawing it changed its height";
}

// "Use This Theme" stays where it is and keeps its size while the user goes through the themes:
// the likeness above it changes height with the theme's sizes, and the caption beside it comes
// and goes with the theme in use.
TEST_F(AppearanceViewTest, UseThisThemeStaysPutAcrossTheThemes)
{
    // The view has to be shown at a set size, since the checks below compare real positions in a
    // finished layout.
    view.resize(760, 520);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QPushButton* use = nullptr;
    for (QPushButton* button : view.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Use This Theme"))
            use = button;
    ASSERT_NE(use, nullptr);
    const auto place = [&] {
        // A theme change may leave layout work in the queue, and measuring before it has run would
        // give the old place. The position is taken relative to the view, so a parent that moves
        // is noticed as well.
        QCoreApplication::processEvents();
        return QRect(use->mapTo(&view, QPoint(0, 0)), use->size());
    };
    view.model().setBrowsing(ThemeSelection::shipped(ShippedTheme::automatic));
    const QRect first = place();
    EXPECT_LT(first.width(), view.width() / 2) << "a button of its own width";
    std::set<int> heights;
    // Starts from Automatic and comes back to it, so the return is checked too. On the light
    // desktop Automatic looks like Paper, so a second height has to come from Graphite or Classic.
    for (ShippedTheme theme : {ShippedTheme::paper, ShippedTheme::graphite, ShippedTheme::classic, ShippedTheme::automatic}) {
        SCOPED_TRACE(int(theme));
        view.model().setBrowsing(ThemeSelection::shipped(theme));
        EXPECT_EQ(place(), first);
        heights.insert(view.preview()->height());
    }
    EXPECT_GT(heights.size(), 1u) << "the likenesses are all of one height: this test sees nothing";
}

} // namespace
