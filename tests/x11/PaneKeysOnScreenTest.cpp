// The keyboard from the tab bar into the panes, with real key presses through the X server: the
// first Tab lands on the pane's first control and draws its ring, and Shift+Tab brings the
// pane's last control into view.
#include "LineEdit.h"

#include "api/APIKeyStore.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryLoginItem.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "platform/memory/MemoryPasteboard.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "support/TestSupport.h"
#include "ui/preferences/PaneKit.h"
#include "ui/preferences/PreferencesController.h"
#include "ui/preferences/PreferencesTabKeys.h"
#include "ui/preferences/OutlinePaneView.h"
#include "ui/preferences/abbreviations/AbbreviationsPreferencesView.h"
#include "ui/preferences/actions/ActionsPreferencesView.h"
#include "ui/preferences/advanced/AdvancedPreferencesView.h"
#include "ui/preferences/general/GeneralPreferencesView.h"
#include "ui/preferences/sounds/SoundsPreferencesView.h"
#include "ui/preferences/triggers/TriggerEditor.h"
#include "ui/preferences/triggers/TriggersPreferencesView.h"
#include "ui/preferences/variables/VariablesPreferencesView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QMainWindow>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QHash>
#include <QScrollBar>
#include <QTimer>
#include <QTimeZone>
#include <QWindow>

#include <gtest/gtest.h>

using namespace qb;
using namespace qbtest;

namespace {

class PaneKeysWithWindowManager : public ::testing::Test {
protected:
    PaneKeysWithWindowManager()
    {
        paneKit::installInputRules();
        state = std::make_unique<AppState>(
            AppState::Environment{.dataFolder = folder.path(), .timeZone = QTimeZone::utc(), .secrets = vault.get()});
        controller = std::make_unique<PreferencesController>(*state);
        controller->setPane(PreferencesTab::general,
                            [this](AppState& s) -> QWidget* { return new GeneralPreferencesView(s, {.loginItem = &loginItem, .secrets = vault.get()}); });
        controller->setPane(PreferencesTab::sounds, [](AppState& s) -> QWidget* {
            return new SoundsPreferencesView(s, {.available = [] { return QStringList{"Pop", "Tink"}; }, .play = {}});
        });
        controller->setPane(PreferencesTab::advanced, [this](AppState& s) -> QWidget* {
            return new AdvancedPreferencesView(s, {.keys = &keys, .pasteboard = &pasteboard});
        });
        controller->setPane(PreferencesTab::actions,
                            [this](AppState& s) -> QWidget* { return new ActionsPreferencesView(s, &pasteboard); });
        controller->setPane(PreferencesTab::triggers,
                            [this](AppState& s) -> QWidget* { return new TriggersPreferencesView(s, &pasteboard); });
        controller->setPane(PreferencesTab::variables,
                            [](AppState& s) -> QWidget* { return new VariablesPreferencesView(s); });
        controller->setPane(PreferencesTab::abbreviations,
                            [](AppState& s) -> QWidget* { return new AbbreviationsPreferencesView(s, nullptr); });
    }

    /// Shows the tab at the smallest size the window takes and waits for its pane.
    void showSmall(PreferencesTab tab)
    {
        controller->show(tab);
        QMainWindow* window = controller->window();
        window->resize(760, 520);
        ASSERT_TRUE(spinUntil([&] { return window->isActiveWindow() && window->windowHandle()->isExposed(); }, 10000));
        ASSERT_TRUE(spinUntil([&] { return controller->pane() && controller->pane()->isVisible(); }));
    }
    /// Puts the keyboard on the control, as a click would.
    static void focus(QWidget* control)
    {
        control->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == control; }));
    }
    /// Presses the key `times` times through the X server and waits until the focus has moved as
    /// often; answers the controls it stopped on, in order (null for one gone since).
    QList<QPointer<QWidget>> press(const char* key, int times)
    {
        QList<QPointer<QWidget>> stops;
        outOfView.clear();
        const QMetaObject::Connection watching = QObject::connect(
            qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
                if (!now)
                    return;
                stops << now;
                // Looked at once the layouts have run, before the next key comes.
                QTimer::singleShot(0, now, [this, now] {
                    if (now->hasFocus() && !inView(now))
                        outOfView.insert(now, where(now));
                });
            });
        QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")};
        for (int i = 0; i < times; ++i)
            arguments << QString::fromLatin1(key);
        xdotool(arguments);
        EXPECT_TRUE(spinUntil([&] { return stops.size() >= times; })) << stops.size() << " of " << times << " moves";
        QObject::disconnect(watching);
        return stops;
    }

    /// Shows the tab with the keyboard on its item in the tab bar.
    void onTabItem(PreferencesTab tab, int index)
    {
        controller->show(tab);
        QMainWindow* window = controller->window();
        ASSERT_TRUE(spinUntil([&] { return window->isActiveWindow() && window->windowHandle()->isExposed(); }, 10000));
        // A pane put into the shown window is shown on a later turn.
        ASSERT_TRUE(spinUntil([&] { return controller->pane() && controller->pane()->isVisible(); }));
        QWidget* item = window->findChild<PreferencesTabKeys*>()->item(index);
        item->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == item; }));
    }
    /// The pane's first Tab stop: the first widget of its focus chain that takes Tab.
    static QWidget* firstStop(QWidget* pane)
    {
        QWidget* w = pane;
        for (int step = 0; step < 100000; ++step) {
            w = w->nextInFocusChain();
            if (!w || w == pane)
                break;
            if (pane->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
                return w;
        }
        return nullptr;
    }
    /// Whether the widget lies whole inside the scroll area's visible part.
    static bool inView(const QWidget* widget)
    {
        const QScrollArea* area = nullptr;
        for (const QWidget* above = widget->parentWidget(); above && !area; above = above->parentWidget())
            area = qobject_cast<const QScrollArea*>(above);
        if (!area)
            return widget->isVisible();
        const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        return area->viewport()->rect().contains(shown);
    }
    static void press(const char* keys) { xdotool({QStringLiteral("key"), QString::fromLatin1(keys)}); }
    /// Where the widget is in the view of the scroll area it is in, for a failure message.
    static QString where(const QWidget* widget)
    {
        for (const QWidget* above = widget->parentWidget(); above; above = above->parentWidget())
            if (const auto* area = qobject_cast<const QScrollArea*>(above)) {
                const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
                return QStringLiteral("%1,%2 %3×%4 in %5×%6 scrolled %7 of %8")
                    .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                    .arg(area->viewport()->width()).arg(area->viewport()->height())
                    .arg(area->verticalScrollBar()->value()).arg(area->verticalScrollBar()->maximum());
            }
        return {};
    }

    /// The controls the last `press` stopped on that were not whole in view while they had the focus.
    QHash<QWidget*, QString> outOfView;
    QTemporaryDir folder;
    std::unique_ptr<SecretStore> vault = std::make_unique<SecretStore>(SecretStore::Services{
        folder.path(), std::make_shared<MemoryKeychain>(), std::make_shared<MemoryOwnerAuthenticator>(), nullptr});
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    APIKeyStore keys{keychain};
    MemoryPasteboard pasteboard;
    MemoryLoginItem loginItem;
    std::unique_ptr<AppState> state;
    std::unique_ptr<PreferencesController> controller;
};

TEST_F(PaneKeysWithWindowManager, OneTabFromTheTabItemReachesThePanesFirstControlWithItsRing)
{
    struct Case {
        PreferencesTab tab;
        int index;
        /// The first control's text, where the pane's Part names it.
        QString first;
    };
    for (const Case& c : {Case{PreferencesTab::general, 0, QStringLiteral("Launch Quillbarrow at login")},
                          Case{PreferencesTab::sounds, 7, {}}, Case{PreferencesTab::advanced, 8, {}}}) {
        onTabItem(c.tab, c.index);
        QWidget* item = QApplication::focusWidget();
        QWidget* pane = controller->pane();
        QWidget* first = firstStop(pane);
        ASSERT_NE(first, nullptr);
        const QImage unfocused = first->grab().toImage();

        press("Tab");
        ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() != item; }));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(pane->isAncestorOf(focus)) << controller->window()->windowTitle().toStdString();
        // A control of the pane, not the area it scrolls in.
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(focus), nullptr)
            << controller->window()->windowTitle().toStdString() << ": " << focus->metaObject()->className();
        EXPECT_EQ(focus, first) << controller->window()->windowTitle().toStdString();
        if (!c.first.isEmpty()) {
            auto* button = qobject_cast<QAbstractButton*>(focus);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), c.first);
        }
        EXPECT_TRUE(inView(focus));
        // The ring: the control draws otherwise with the keyboard on it.
        EXPECT_TRUE(spinUntil([&] { return focus->grab().toImage() != unfocused; }))
            << controller->window()->windowTitle().toStdString();
    }
}

TEST_F(PaneKeysWithWindowManager, ShiftTabFromTheTabItemBringsThePanesLastControlIntoView)
{
    onTabItem(PreferencesTab::general, 0);
    QWidget* item = QApplication::focusWidget();
    press("shift+Tab");
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() != item; }));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(controller->pane()->isAncestorOf(focus));
    // The pane is taller than the window: its last control lies below the fold until scrolled to.
    EXPECT_TRUE(spinUntil([&] { return inView(focus); })) << focus->metaObject()->className();
}

// Tab through an action's editor from its keyword field: every stop comes in the order the
// editor lays them out (the kind's fields between the header and the help), each is scrolled
// into view whole, and forty presses type nothing into any field.
TEST_F(PaneKeysWithWindowManager, TabsThroughAnActionChangeNothingInIt)
{
    Action action;
    action.name = QStringLiteral("shout");
    action.kind = ActionKind::script;
    action.script = QStringLiteral("tr a-z A-Z");
    std::vector<Action> actions{action};
    for (Action& shipped : Action::standardLibrary())
        actions.push_back(std::move(shipped));
    state->setActions(std::move(actions));
    showSmall(PreferencesTab::actions);
    auto* outline = controller->pane()->findChild<OutlinePaneView*>();
    if (!outline)
        outline = qobject_cast<OutlinePaneView*>(controller->pane());
    ASSERT_NE(outline, nullptr);
    outline->pane().setSelection(OutlineSelection::item(state->actions().front().id));
    QLineEdit* keyword = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (QLineEdit* field : controller->pane()->findChildren<QLineEdit*>())
            if (field->placeholderText() == QStringLiteral("keyword") && field->isVisible())
                keyword = field;
        return keyword != nullptr;
    }));
    const Action before = state->actions().front();
    focus(keyword);

    const QList<QPointer<QWidget>> stops = press("Tab", 40);
    EXPECT_EQ(state->actions().front(), before) << "the help, the script or the sample took a tab";

    // The stops in the editor, up to the first that is not in it.
    QWidget* editor = keyword->parentWidget();
    while (editor && !qobject_cast<QScrollArea*>(editor))
        editor = editor->parentWidget();
    ASSERT_NE(editor, nullptr);
    QStringList order;
    for (QWidget* stop : stops) {
        if (!stop || !editor->isAncestorOf(stop))
            break;
        if (qobject_cast<QComboBox*>(stop))
            order << QStringLiteral("box");
        else if (auto* field = qobject_cast<QPlainTextEdit*>(stop))
            order << field->placeholderText().left(8);
        EXPECT_FALSE(outOfView.contains(stop))
            << stop->metaObject()->className() << " is not whole in view: " << outOfView.value(stop).toStdString();
    }
    // The kind, the script and its output come before the help; the sample last.
    const QStringList expected{QStringLiteral("box"), QStringLiteral("#!/bin/s"), QStringLiteral("box"),
                               QStringLiteral("Markdown"), QStringLiteral("Sample c")};
    EXPECT_EQ(order, expected) << order.join(u'|').toStdString();

    // And back: Shift+Tab from the keyword field leaves the editor without writing either.
    focus(keyword);
    press("shift+Tab", 5);
    EXPECT_EQ(state->actions().front(), before);
}

// The trigger editor's rows, added after the rest, are reached forwards in their place.
TEST_F(PaneKeysWithWindowManager, TabReachesATriggersRowsInTheirPlace)
{
    Trigger trigger = Trigger::samples().front();
    ASSERT_FALSE(trigger.conditions.empty());
    ASSERT_FALSE(trigger.actionNames.isEmpty());
    state->setTriggers({trigger});
    showSmall(PreferencesTab::triggers);
    auto* editor = controller->pane()->findChild<TriggerEditor*>();
    ASSERT_TRUE(spinUntil([&] { return (editor = controller->pane()->findChild<TriggerEditor*>()) && editor->isVisible(); }));
    QLineEdit* name = nullptr;
    for (QLineEdit* field : editor->findChildren<QLineEdit*>())
        if (field->placeholderText() == QStringLiteral("Trigger name"))
            name = field;
    ASSERT_NE(name, nullptr);
    const Trigger before = state->triggers().front();
    focus(name);
    const QList<QPointer<QWidget>> stops = press("Tab", 30);
    EXPECT_EQ(state->triggers().front(), before) << "a field took a tab";
    // The condition's text comes before the Test box's sample, and Run Test after the sample.
    qsizetype condition = -1;
    qsizetype sample = -1;
    qsizetype run = -1;
    for (qsizetype i = 0; i < stops.size() && stops[i] && editor->isAncestorOf(stops[i]); ++i) {
        if (auto* field = qobject_cast<QPlainTextEdit*>(stops[i])) {
            if (field->placeholderText() == QStringLiteral("Sample clipboard text…"))
                sample = i;
            else if (condition < 0)
                condition = i;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(stops[i]); button && button->text() == QStringLiteral("Run Test"))
            run = i;
    }
    EXPECT_GE(condition, 0);
    EXPECT_LT(condition, sample);
    EXPECT_LT(sample, run);
}

// A table is one stop on the way: Tab and Shift+Tab go on out of it, through its fields at
// most once, never round its cells.
TEST_F(PaneKeysWithWindowManager, TabLeavesTheVariablesAndAbbreviationsTables)
{
    state->setVariables({Entry{.name = QStringLiteral("a"), .versions = {EntryVersion{.value = QStringLiteral("1")}}},
                         Entry{.name = QStringLiteral("b"), .versions = {EntryVersion{.value = QStringLiteral("2")}}}});
    state->setAbbreviations({Abbreviation{.typed = QStringLiteral("!one"), .expansion = QStringLiteral("1")},
                             Abbreviation{.typed = QStringLiteral("!two"), .expansion = QStringLiteral("2")}});
    for (const PreferencesTab tab : {PreferencesTab::variables, PreferencesTab::abbreviations}) {
        SCOPED_TRACE(preferencesTab::rawValue(tab).toStdString());
        showSmall(tab);
        auto* table = controller->pane()->findChild<QTableView*>();
        ASSERT_NE(table, nullptr);
        for (const char* key : {"Tab", "shift+Tab"}) {
            focus(table);
            // Two rows of at most three fields each, and the table itself.
            const QList<QPointer<QWidget>> stops = press(key, 8);
            const bool left = std::any_of(stops.begin(), stops.end(), [&](const QPointer<QWidget>& stop) {
                return stop && stop != table && !table->isAncestorOf(stop);
            });
            EXPECT_TRUE(left) << key << " stays in the table";
        }
    }
}

} // namespace
