// Every pane at the window's smallest and default sizes: no sideways scrolling in its forms and
// editors, and every control it shows within the room it is given.
#include "api/APIKeyStore.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryPasteboard.h"
#include "store/VaultStateFixture.h"
#include "support/PreferenceFakes.h"
#include "ui/preferences/PreferencesController.h"
#include "ui/preferences/ShortcutRecorder.h"
#include "ui/preferences/abbreviations/AbbreviationsPreferencesView.h"
#include "ui/preferences/actions/ActionsPreferencesView.h"
#include "ui/preferences/advanced/AdvancedPreferencesView.h"
#include "ui/preferences/appearance/AppearancePreferencesView.h"
#include "ui/preferences/appearance/CustomThemeEditor.h"
#include "ui/preferences/general/GeneralPreferencesView.h"
#include "ui/preferences/OutlinePaneView.h"
#include "ui/preferences/PaneKit.h"
#include "ui/windows/ItemWindows.h"
#include "ui/preferences/shortcuts/ShortcutsPreferencesView.h"
#include "ui/preferences/sounds/SoundsPreferencesView.h"
#include "ui/preferences/triggers/TriggerEditor.h"
#include "ui/preferences/triggers/TriggersPreferencesView.h"
#include "ui/preferences/variables/VariablesPreferencesView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QThreadPool>
#include <QTreeView>

using namespace qb;

namespace {

class PaneFitTest : public qbtest::VaultStateTest {
protected:
    PaneFitTest()
    {
        // A trigger whose action runs a long command, in a folder with a long name, and a script
        // action of the user's with a long command.
        std::vector<Trigger> triggers = Trigger::samples();
        triggers.front().folder = QStringLiteral("Things copied from the terminal and the web");
        state->setTriggerFolders({triggers.front().folder});
        state->setTriggers(std::move(triggers));
        Action script;
        script.name = QStringLiteral("long-script");
        script.kind = ActionKind::script;
        script.script = QStringLiteral("python3 -c 'import sys, json; print(json.dumps(json.load(sys.stdin), indent=2, "
                                       "sort_keys=True, ensure_ascii=False))' --with-a-long-option=value");
        // A keyword of 84 characters, as long as the line it is shown in would hold.
        Action longKeyword;
        longKeyword.name = QStringLiteral("convert-the-selected-markdown-table-into-comma-separated-values-for-the-spreadsheets");
        longKeyword.kind = ActionKind::substitute;
        std::vector<Action> actions{script, longKeyword};
        for (Action& shipped : Action::standardLibrary())
            actions.push_back(std::move(shipped));
        state->setActions(std::move(actions));
        EXPECT_TRUE(keys.generate().ok());
        // A right-to-left name and one at the longest a name may be, which is the one selected.
        longVariable = Entry{.name = QString(256, u'v'), .versions = {EntryVersion{.value = QStringLiteral("x")}}};
        state->setVariables({Entry{.name = QString::fromUtf8("😀שלום_متغير"), .versions = {EntryVersion{.value = QStringLiteral("x")}}},
                             longVariable});

        controller->setPane(PreferencesTab::general, [this](AppState& s) -> QWidget* {
            return new GeneralPreferencesView(s, {.updates = &updates, .secrets = vault.get(), .alerts = &alerts});
        });
        controller->setPane(PreferencesTab::appearance,
                            [](AppState& s) -> QWidget* { return new AppearancePreferencesView(s, nullptr); });
        controller->setPane(PreferencesTab::actions,
                            [this](AppState& s) -> QWidget* { return new ActionsPreferencesView(s, &pasteboard); });
        controller->setPane(PreferencesTab::triggers,
                            [this](AppState& s) -> QWidget* { return new TriggersPreferencesView(s, &pasteboard); });
        controller->setPane(PreferencesTab::abbreviations,
                            [](AppState& s) -> QWidget* { return new AbbreviationsPreferencesView(s, nullptr); });
        controller->setPane(PreferencesTab::shortcuts,
                            [](AppState& s) -> QWidget* { return new ShortcutsPreferencesView(s, [] {}); });
        controller->setPane(PreferencesTab::variables,
                            [](AppState& s) -> QWidget* { return new VariablesPreferencesView(s); });
        controller->setPane(PreferencesTab::sounds, [](AppState& s) -> QWidget* {
            return new SoundsPreferencesView(s, {.available = [] { return QStringList{"Pop", "Tink"}; }, .play = {}});
        });
        controller->setPane(PreferencesTab::advanced, [this](AppState& s) -> QWidget* {
            return new AdvancedPreferencesView(
                s, {.keys = &keys, .pasteboard = &pasteboard, .alerts = &alerts, .notices = nullptr});
        });
    }

    /// Selects the first item of an outline pane with the name, and waits for its editor.
    void select(const QString& name)
    {
        auto* outline = qobject_cast<OutlinePaneView*>(controller->pane());
        if (!outline)
            outline = controller->pane()->findChild<OutlinePaneView*>();
        ASSERT_NE(outline, nullptr);
        std::optional<QUuid> id;
        for (const Trigger& trigger : state->triggers())
            if (trigger.name == name)
                id = trigger.id;
        for (const Action& action : state->actions())
            if (action.name == name)
                id = action.id;
        ASSERT_TRUE(id);
        outline->pane().setSelection(OutlineSelection::item(*id));
        QCoreApplication::processEvents();
    }

    /// Runs the shown trigger's test, so that its verdict and result take their room too.
    void runTriggerTest()
    {
        auto* editor = controller->pane()->findChild<TriggerEditor*>();
        ASSERT_NE(editor, nullptr);
        for (QPushButton* button : editor->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Run Test"))
                button->click();
        ASSERT_TRUE(qbtest::spinUntil([&] {
            for (QLabel* label : editor->findChildren<QLabel*>())
                if (label->isVisible() && label->text().contains(QStringLiteral("Trigger")))
                    return true;
            return false;
        }));
        QCoreApplication::processEvents();
    }

    struct Case {
        PreferencesTab tab;
        std::function<void()> prepare;
    };
    /// Each tab once, with the longest things selected where a pane has a selection; the
    /// trigger's test run too, so its verdict and result take their room.
    std::vector<Case> fitCases()
    {
        return {
            {PreferencesTab::general, {}},
            {PreferencesTab::appearance, {}},
            {PreferencesTab::actions, [&] { select(QStringLiteral("long-script")); }},
            {PreferencesTab::actions,
             [&] { select(QStringLiteral("convert-the-selected-markdown-table-into-comma-separated-values-for-the-spreadsheets")); }},
            {PreferencesTab::triggers,
             [&] {
                 select(QStringLiteral("JSON copied"));
                 runTriggerTest();
             }},
            {PreferencesTab::abbreviations, {}},
            {PreferencesTab::shortcuts, {}},
            {PreferencesTab::variables,
             [&] {
                 auto* view = qobject_cast<VariablesPreferencesView*>(controller->pane());
                 ASSERT_NE(view, nullptr);
                 view->model().setSelection(longVariable.id);
             }},
            {PreferencesTab::sounds, {}},
            {PreferencesTab::advanced, {}},
        };
    }

    /// Shows the case's tab in a window of that size, prepared; a picture of it when
    /// QB_PREFS_SHOT names where pictures go.
    void showAt(const Case& c, QSize size, const QString& label)
    {
        controller->show(c.tab);
        QMainWindow* window = controller->window();
        window->resize(size);
        QCoreApplication::processEvents();
        if (c.prepare)
            c.prepare();
        QCoreApplication::processEvents();
        ASSERT_EQ(window->size(), size);
        if (!qEnvironmentVariableIsEmpty("QB_PREFS_SHOT"))
            window->grab().save(QStringLiteral("%1-%2%3-%4x%5.png")
                                    .arg(qEnvironmentVariable("QB_PREFS_SHOT"), label.isEmpty() ? label : label + u'-',
                                         preferencesTab::rawValue(c.tab))
                                    .arg(size.width())
                                    .arg(size.height()));
    }

    Entry longVariable;
    MemoryPasteboard pasteboard;
    qbtest::ScriptedAlerts alerts;
    qbtest::FakeUpdateChecks updates;
    APIKeyStore keys{keychain};
    std::unique_ptr<PreferencesController> controller = std::make_unique<PreferencesController>(*state);
};

/// What a control is called in a failure message.
std::string describe(const QWidget* widget)
{
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text().isEmpty() ? button->toolTip().left(40) : button->text();
    return (QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"") + text + u'"').toStdString();
}

/// The nearest scroll area the widget scrolls in, if any.
QAbstractScrollArea* scroller(QWidget* widget, QWidget* root)
{
    for (QWidget* up = widget->parentWidget(); up && up != root->parentWidget(); up = up->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up); area && area->viewport()->isAncestorOf(widget))
            return area;
    return nullptr;
}

/// Sideways scrolling in the pane's forms and editors, and controls out of their room or squeezed.
void expectFits(QWidget* pane)
{
    QList<QScrollArea*> areas = pane->findChildren<QScrollArea*>();
    if (auto* self = qobject_cast<QScrollArea*>(pane))
        areas.push_back(self);
    for (QScrollArea* area : areas) {
        if (!area->isVisible() || !area->widget())
            continue;
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << area->metaObject()->className() << " scrolls sideways";
        EXPECT_LE(area->widget()->width(), area->viewport()->width())
            << area->metaObject()->className() << "'s content is wider than its view";
    }

    std::vector<QWidget*> controls;
    for (QWidget* widget : pane->findChildren<QWidget*>())
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) || qobject_cast<QLineEdit*>(widget))
            controls.push_back(widget);
    for (QWidget* control : controls) {
        if (!control->isVisible() || qobject_cast<QLineEdit*>(control->parentWidget()) ||
            qobject_cast<QComboBox*>(control->parentWidget()))
            continue;
        QAbstractScrollArea* area = scroller(control, pane);
        // Rows of lists and tables scroll by design; only forms and editors must fit.
        if (area && !qobject_cast<QScrollArea*>(area))
            continue;
        QWidget* room = area ? area->viewport() : pane;
        const QRect shown(control->mapTo(room, QPoint(0, 0)), control->size());
        EXPECT_GE(shown.left(), 0) << describe(control) << " starts left of its room";
        EXPECT_LE(shown.right(), room->width() - 1)
            << describe(control) << " ends at " << shown.right() << " in a room " << room->width() << " wide";
        EXPECT_GE(control->width(), control->minimumSizeHint().width()) << describe(control) << " is squeezed";
    }
    // A field of one line has the room for it, and does not scroll.
    for (QPlainTextEdit* field : pane->findChildren<QPlainTextEdit*>()) {
        if (field->isVisible() && field->document()->lineCount() <= 1) {
            EXPECT_FALSE(field->verticalScrollBar()->isVisible())
                << "\"" << field->toPlainText().left(40).toStdString() << "\" scrolls on one line";
        }
    }
    // A short folder name is shown whole; only a long path is cut.
    for (auto* button : pane->findChildren<paneKit::ElidingToolButton*>()) {
        if (button->isVisible() && button->text().size() <= 12) {
            EXPECT_EQ(button->shownText(), button->text());
        }
    }
    // A wrapping text is given the height of all its lines at the width it has.
    for (QLabel* label : pane->findChildren<QLabel*>()) {
        if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty() || label->maximumHeight() < 1000)
            continue;
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << "\"" << label->text().left(60).toStdString() << "\" is cut off at " << label->width() << " wide";
    }
}

TEST_F(PaneFitTest, EveryPaneFitsTheSmallestAndTheDefaultWindowWithoutScrollingSideways)
{
    for (const QSize size : {QSize(760, 520), QSize(900, 620)}) {
        for (const Case& c : fitCases()) {
            SCOPED_TRACE(preferencesTab::rawValue(c.tab).toStdString() + " at " + std::to_string(size.width()) + "×" +
                         std::to_string(size.height()));
            showAt(c, size, QString());
            expectFits(controller->pane());
        }
    }
}

// A desktop may give a larger font (about 12 pt): at the smallest size every tab still shows,
// every pane fits as it does in the usual font, and the Variables table's titles are whole.
TEST_F(PaneFitTest, ALargerDesktopFontStillFitsTheSmallestWindow)
{
    const QFont before = QApplication::font();
    QFont larger = before;
    larger.setPointSizeF(12);
    QApplication::setFont(larger);
    for (const Case& c : fitCases()) {
        SCOPED_TRACE(preferencesTab::rawValue(c.tab).toStdString() + " in 12 pt");
        showAt(c, QSize(760, 520), QStringLiteral("larger"));
        expectFits(controller->pane());
    }
    controller->show(PreferencesTab::variables);
    QCoreApplication::processEvents();
    QMainWindow* window = controller->window();
    const auto* extension = window->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
    EXPECT_TRUE(!extension || !extension->isVisible()) << "tabs went behind the toolbar's »";
    auto* table = controller->pane()->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    const QHeaderView* header = table->horizontalHeader();
    for (int section = 0; section < header->count(); ++section)
        EXPECT_GE(header->sectionSize(section), header->sectionSizeHint(section))
            << table->model()->headerData(section, Qt::Horizontal).toString().toStdString() << " is cut";
    controller.reset();
    QApplication::setFont(before);
}

// A cell too narrow for its text ends in "…", never in half a glyph: every list and table of
// the panes cuts its texts so, and the Variables table's fields do it while not being edited.
TEST_F(PaneFitTest, LongTextsInListsAndTablesEndInAnEllipsis)
{
    state->setAbbreviations({Abbreviation{.typed = QStringLiteral("!a-very-long-abbreviation-typed-in-the-table"),
                                          .expansion = QString(300, u'e')}});
    for (const PreferencesTab tab : {PreferencesTab::variables, PreferencesTab::abbreviations, PreferencesTab::actions,
                                     PreferencesTab::triggers, PreferencesTab::appearance}) {
        SCOPED_TRACE(preferencesTab::rawValue(tab).toStdString());
        controller->show(tab);
        controller->window()->resize(760, 520);
        QCoreApplication::processEvents();
        const QList<QAbstractItemView*> views = controller->pane()->findChildren<QAbstractItemView*>();
        EXPECT_FALSE(views.isEmpty());
        for (const QAbstractItemView* view : views) {
            if (view->isVisible()) {
                EXPECT_EQ(view->textElideMode(), Qt::ElideRight) << view->metaObject()->className() << " " << view->accessibleName().toStdString();
            }
        }
    }

    controller->show(PreferencesTab::variables);
    QCoreApplication::processEvents();
    auto* table = controller->pane()->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    int fields = 0;
    for (QLineEdit* field : table->viewport()->findChildren<QLineEdit*>()) {
        const auto* eliding = dynamic_cast<paneKit::ElidingLineEdit*>(field);
        ASSERT_NE(eliding, nullptr) << field->text().left(20).toStdString() << " is cut without \"…\"";
        ++fields;
        if (field->text() == longVariable.name) {
            EXPECT_TRUE(eliding->shownText().endsWith(u'…')) << eliding->shownText().toStdString();
            EXPECT_LE(field->fontMetrics().horizontalAdvance(eliding->shownText()), field->width());
            // Being edited, it shows the text itself.
            field->setFocus();
            QCoreApplication::processEvents();
            if (field->hasFocus()) {
                EXPECT_EQ(eliding->shownText(), field->text());
            }
        }
    }
    EXPECT_GE(fields, 4);
}

/// Every control under `root` that the keyboard can reach and that has no name to be read by:
/// its role, its class and, where it has one, its tooltip.
QStringList namelessControls(QWidget* root)
{
    QStringList found;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node || node->state().invisible)
            return;
        if (node->state().focusable && node->text(QAccessible::Name).trimmed().isEmpty()) {
            QObject* object = node->object();
            QString what = QString::number(int(node->role()), 16) + u' '
                + (object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("cell"));
            if (auto* widget = qobject_cast<QWidget*>(object); widget && !widget->toolTip().isEmpty())
                what += QStringLiteral(" \"") + widget->toolTip().left(40) + u'"';
            found << what;
        }
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(root));
    return found;
}

/// The names that more than one control under `root` the keyboard can reach is read by, with
/// their classes: a screen reader could not tell them apart. A box is left out, named by its
/// value and told apart by its label, and so is a control in a row of a list or table, told
/// apart by its row.
QStringList namesTwice(QWidget* root)
{
    QHash<QString, QStringList> byName;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root) || widget->focusPolicy() == Qt::NoFocus || !widget->isEnabled()
            || qobject_cast<QComboBox*>(widget))
            continue;
        bool inRow = false;
        for (QWidget* up = widget->parentWidget(); up && !inRow; up = up->parentWidget())
            if (auto* view = qobject_cast<QAbstractItemView*>(up))
                inRow = view->viewport()->isAncestorOf(widget);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
        const QString name = node ? node->text(QAccessible::Name).trimmed() : QString();
        if (!inRow && !name.isEmpty())
            byName[name] << QString::fromLatin1(widget->metaObject()->className());
    }
    QStringList twice;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        if (it->size() > 1)
            twice << it.key() + QStringLiteral(" (") + it->join(QStringLiteral(", ")) + u')';
    return twice;
}

// A screen reader says what each control is: every control the keyboard can reach in every pane
// has a name, no two in a pane alike, and the boxes beside their labels are named by them, not by
// their values.
TEST_F(PaneFitTest, EveryControlTheKeyboardReachesHasAName)
{
    // A list and a secret beside the plain variables, so every kind of Value cell is there.
    std::vector<Entry> variables = state->variables();
    variables.push_back(Entry{.name = QStringLiteral("colours"),
                              .versions = {EntryVersion{.value = QStringLiteral("red\nblue"),
                                                        .list = ListValue{{QStringLiteral("red"), QStringLiteral("blue")}}}}});
    variables.push_back(Entry{.name = QStringLiteral("!token"), .versions = {EntryVersion{}}});
    state->setVariables(std::move(variables));
    state->setAbbreviations({Abbreviation{.typed = QStringLiteral("!sig"), .expansion = QStringLiteral("Best wishes")}});

    // The fit cases select the longest things too, so rows built on selection are there.
    for (const Case& c : fitCases()) {
        SCOPED_TRACE(preferencesTab::rawValue(c.tab).toStdString());
        controller->show(c.tab);
        QCoreApplication::processEvents();
        if (c.prepare)
            c.prepare();
        QCoreApplication::processEvents();
        const QStringList nameless = namelessControls(controller->window());
        EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QStringLiteral("\n")).toStdString();
        const QStringList twice = namesTwice(controller->pane());
        EXPECT_TRUE(twice.isEmpty()) << twice.join(QStringLiteral(" | ")).toStdString();
    }

    // An action's help as it is read, links and all.
    controller->show(PreferencesTab::actions);
    QCoreApplication::processEvents();
    const auto helped = std::find_if(state->actions().cbegin(), state->actions().cend(),
                                     [](const Action& action) { return action.isBuiltIn && action.help.contains(u'`'); });
    ASSERT_NE(helped, state->actions().cend());
    select(helped->name);
    QCoreApplication::processEvents();
    EXPECT_TRUE(namelessControls(controller->window()).isEmpty())
        << namelessControls(controller->window()).join(QStringLiteral("\n")).toStdString();

    // A theme of the user's, both its optional colours on: every control its own name, and Tab
    // going down the rows as they stand.
    controller->show(PreferencesTab::appearance);
    QCoreApplication::processEvents();
    auto* appearance = qobject_cast<AppearancePreferencesView*>(controller->pane());
    ASSERT_NE(appearance, nullptr);
    appearance->model().duplicate(appearance->model().shown());
    QCoreApplication::processEvents();
    CustomThemeEditor* themeEditor = appearance->editor();
    ASSERT_NE(themeEditor, nullptr);
    for (OptionalColorRow* optional : {themeEditor->tintRow(), themeEditor->accentRow()})
        if (!optional->toggle()->isChecked())
            optional->toggle()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(namelessControls(controller->window()).isEmpty())
        << namelessControls(controller->window()).join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(namesTwice(controller->pane()).isEmpty()) << namesTwice(controller->pane()).join(u'|').toStdString();
    QStringList tabbed;
    QWidget* at = themeEditor->tintRow()->toggle();
    for (; tabbed.size() < 6; at = at->nextInFocusChain())
        if (at->focusPolicy() & Qt::TabFocus && at->isVisibleTo(controller->pane()))
            tabbed << QAccessible::queryAccessibleInterface(at)->text(QAccessible::Name);
    EXPECT_EQ(tabbed, (QStringList{"Tint", "Pick tint", "Tint as hex", "Accent", "Pick accent", "Accent as hex"}));
    while (!(at->focusPolicy() & Qt::TabFocus && at->isVisibleTo(controller->pane())))
        at = at->nextInFocusChain();
    EXPECT_TRUE(qobject_cast<QComboBox*>(at)) << "after the colours come the rows' boxes, not " << describe(at);

    // A box is labelled by the label beside it (on Linux a box's name is its value).
    controller->show(PreferencesTab::general);
    QCoreApplication::processEvents();
    QStringList labels;
    for (QComboBox* box : controller->pane()->findChildren<QComboBox*>())
        for (const auto& [label, relation] : QAccessible::queryAccessibleInterface(box)->relations(QAccessible::Label))
            labels << label->text(QAccessible::Name);
    for (const char* label : {"Keep text for", "Keep images for", "Keep file lists for", "Stay unlocked for"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(label))) << label << " in " << labels.join(u'|').toStdString();

    // A chord's button is labelled by the label beside its recorder, and still named by its chord.
    const auto recorderLabels = [&] {
        QStringList found;
        for (ShortcutRecorder* recorder : controller->pane()->findChildren<ShortcutRecorder*>()) {
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(recorder->button());
            EXPECT_EQ(button->text(QAccessible::Name), recorder->button()->text());
            for (const auto& [label, relation] : button->relations(QAccessible::Label))
                found << label->text(QAccessible::Name);
        }
        return found;
    };
    EXPECT_EQ(recorderLabels(), (QStringList{QStringLiteral("Shortcut"), QStringLiteral("Gather copies")}));
    controller->show(PreferencesTab::shortcuts);
    QCoreApplication::processEvents();
    const QStringList commands = recorderLabels();
    EXPECT_TRUE(commands.contains(QStringLiteral("Open preferences"))) << commands.join(u'|').toStdString();
    EXPECT_GE(commands.size(), 12);
}

// The "Import Items" window: its search field, buttons, list, sections, folder and rows all
// named, none alike, and each row read as ticked or not.
TEST_F(PaneFitTest, TheImportItemsWindowNamesEveryControlAndLine)
{
    ItemBundle bundle;
    Action tidy;
    tidy.name = QStringLiteral("zz-tidy");
    tidy.kind = ActionKind::substitute;
    tidy.folder = QStringLiteral("Text");
    bundle.actions.push_back(tidy);
    bundle.variables = {ItemBundle::Variable{.name = QStringLiteral("zzkeep"), .value = QStringLiteral("2")},
                        ItemBundle::Variable{.name = QStringLiteral("!secret"), .value = QStringLiteral("3")}};
    bundle.abbreviations = {Abbreviation{.typed = QStringLiteral(";zzone"), .expansion = QStringLiteral("one")}};
    ItemImportModel model(bundle, QStringLiteral("few.json"), *state);
    ItemImportWindow window(model, [](const std::optional<QString>&) {});
    window.show();
    QCoreApplication::processEvents();

    const QStringList nameless = namelessControls(&window);
    EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(namesTwice(&window).isEmpty()) << namesTwice(&window).join(u'|').toStdString();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window.checklist()->searchField())->text(QAccessible::Name),
              QStringLiteral("Search items"));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window.checklist()->list());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Items"));
    const auto line = [&](const QString& name) -> QAccessibleInterface* {
        for (int i = 0; i < list->childCount(); ++i)
            if (QAccessibleInterface* child = list->child(i); child && child->text(QAccessible::Name).contains(name))
                return child;
        return nullptr;
    };
    ASSERT_NE(line(QStringLiteral("Actions, 1 of 1 ticked")), nullptr);
    ASSERT_NE(line(QStringLiteral("Text, 1 of 1 ticked")), nullptr);
    QAccessibleInterface* tidyLine = line(QStringLiteral("zz-tidy"));
    ASSERT_NE(tidyLine, nullptr);
    EXPECT_TRUE(tidyLine->state().checkable);
    EXPECT_TRUE(tidyLine->state().checked);
    model.setSelected(false, ItemRef::action(QStringLiteral("zz-tidy")));
    EXPECT_FALSE(line(QStringLiteral("zz-tidy"))->state().checked);
    QAccessibleInterface* secret = line(QStringLiteral("!secret"));
    ASSERT_NE(secret, nullptr);
    EXPECT_FALSE(secret->state().checkable) << "a row that cannot be ticked is not offered as a tick";
    EXPECT_TRUE(secret->text(QAccessible::Description).contains(QStringLiteral("Cannot be ticked")));
    window.close();
}

} // namespace
