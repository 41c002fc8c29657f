// The Actions and Triggers lists worked by the keys alone, as a screen reader hears them: → and ←
// open and shut a folder and go in and out of it, the folder says whether it is open, and each
// row's switch says whether it is on.
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "support/AccessibleEvents.h"
#include "support/TestSupport.h"
#include "ui/preferences/OutlinePaneView.h"
#include "ui/preferences/OutlineView.h"
#include "ui/preferences/actions/ActionsPreferencesView.h"
#include "ui/preferences/triggers/TriggersPreferencesView.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <tuple>

using namespace qb;

namespace {

enum class Pane { actions, triggers };

void PrintTo(Pane pane, std::ostream* out)
{
    *out << (pane == Pane::actions ? "Actions" : "Triggers");
}

/// A folder "Case" holding "upper", switched on, and "lower", switched off; "plain" at the top.
void fill(AppState& state, Pane pane)
{
    const auto item = [](const QString& name, const QString& folder, bool enabled) {
        return std::make_tuple(name, folder, enabled);
    };
    const std::vector<std::tuple<QString, QString, bool>> items{item("upper", "Case", true), item("lower", "Case", false),
                                                                item("plain", "", true)};
    if (pane == Pane::actions) {
        std::vector<Action> actions;
        for (const auto& [name, folder, enabled] : items) {
            Action action;
            action.name = name;
            action.description = name.toUpper();
            action.folder = folder;
            action.enabled = enabled;
            actions.push_back(action);
        }
        state.setActions(actions);
        state.setActionFolders({"Case"});
    } else {
        std::vector<Trigger> triggers;
        for (const auto& [name, folder, enabled] : items) {
            Trigger trigger;
            trigger.name = name;
            trigger.folder = folder;
            trigger.enabled = enabled;
            trigger.conditions.push_back(
                TriggerCondition{.id = QUuid::createUuid(), .kind = ConditionKind::regexMatch, .source = {}});
            triggers.push_back(trigger);
        }
        state.setTriggers(triggers);
        state.setTriggerFolders({"Case"});
    }
}

class OutlineKeysTest : public ::testing::TestWithParam<Pane> {
protected:
    void SetUp() override
    {
        fill(*state, GetParam());
        if (GetParam() == Pane::actions)
            view = std::make_unique<ActionsPreferencesView>(*state, nullptr);
        else
            view = std::make_unique<TriggersPreferencesView>(*state, nullptr);
        view->resize(900, 560);
        view->show();
        list = view->findChild<OutlineListView*>();
        ASSERT_TRUE(list);
        list->setFocus();
    }

    [[nodiscard]] int rowOf(const OutlineSelection& selection) const { return list->outlineModel()->rowOf(selection); }
    [[nodiscard]] int folderRow() const { return rowOf(OutlineSelection::folder(QStringLiteral("Case"))); }
    [[nodiscard]] int itemRow(const QString& name) const
    {
        const auto& rows = list->outlineModel()->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!rows[i].isFolder() && rows[i].title == name)
                return int(i);
        return -1;
    }
    /// The line as assistive technology sees it.
    [[nodiscard]] QAccessibleInterface* line(int row) const
    {
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(list);
        QAccessibleTableInterface* table = told ? told->tableInterface() : nullptr;
        return table && row >= 0 ? table->cellAt(row, 0) : nullptr;
    }
    [[nodiscard]] int current() const { return list->currentIndex().isValid() ? list->currentIndex().row() : -1; }
    void press(Qt::Key key) { QTest::keyClick(list, key); }
    /// The pane rebuilds its rows once the key's handling is over.
    [[nodiscard]] bool settled(const std::function<bool()>& done) { return qbtest::spinUntil(done, 5000); }

    QTemporaryDir folder;
    std::unique_ptr<SecretStore> vault = std::make_unique<SecretStore>(SecretStore::Services{
        folder.path(), std::make_shared<MemoryKeychain>(), std::make_shared<MemoryOwnerAuthenticator>(), nullptr});
    std::unique_ptr<AppState> state =
        std::make_unique<AppState>(AppState::Environment{.dataFolder = folder.path(), .secrets = vault.get()});
    std::unique_ptr<OutlinePaneView> view;
    OutlineListView* list = nullptr;
};

TEST_P(OutlineKeysTest, RightAndLeftOpenAndShutAFolderAndGoInAndOutOfIt)
{
    qbtest::AccessibleEvents events;
    // User folders start open.
    ASSERT_GE(folderRow(), 0);
    list->setCurrentIndex(list->outlineModel()->index(folderRow()));
    ASSERT_TRUE(settled([&] { return itemRow("upper") >= 0; }));
    ASSERT_TRUE(line(folderRow()));
    EXPECT_EQ(line(folderRow())->text(QAccessible::Name), "Case");
    EXPECT_TRUE(line(folderRow())->state().expandable);
    EXPECT_TRUE(line(folderRow())->state().expanded);

    press(Qt::Key_Left);
    EXPECT_TRUE(settled([&] { return itemRow("upper") < 0; })) << "← left the folder open";
    EXPECT_EQ(current(), folderRow());
    EXPECT_TRUE(line(folderRow())->state().expandable);
    EXPECT_FALSE(line(folderRow())->state().expanded);
    EXPECT_TRUE(events.names(QAccessible::StateChanged).contains("Case")) << "the shutting was not told";

    press(Qt::Key_Right);
    EXPECT_TRUE(settled([&] { return itemRow("upper") >= 0; })) << "→ left the folder shut";
    EXPECT_EQ(current(), folderRow()) << "the first → only opens";
    EXPECT_TRUE(line(folderRow())->state().expanded);

    press(Qt::Key_Right);
    EXPECT_EQ(current(), folderRow() + 1) << "→ on an open folder goes to its first row";
    EXPECT_EQ(list->outlineModel()->info(current()).title, "upper");
    press(Qt::Key_Down);
    press(Qt::Key_Left);
    EXPECT_EQ(current(), folderRow()) << "← on a row goes back to its folder";
    EXPECT_TRUE(line(folderRow())->state().expanded) << "and leaves it open";
}

TEST_P(OutlineKeysTest, EachRowsSwitchIsToldCheckedOrNotUnderTheRowsName)
{
    qbtest::AccessibleEvents events;
    ASSERT_TRUE(settled([&] { return itemRow("lower") >= 0; }));
    QAccessibleInterface* on = line(itemRow("upper"));
    QAccessibleInterface* off = line(itemRow("lower"));
    ASSERT_TRUE(on && off);
    EXPECT_EQ(on->text(QAccessible::Name), "upper");
    EXPECT_EQ(off->text(QAccessible::Name), "lower");
    EXPECT_TRUE(on->state().checkable);
    EXPECT_TRUE(on->state().checked);
    EXPECT_TRUE(off->state().checkable);
    EXPECT_FALSE(off->state().checked) << "a switched-off row is told as on";
    EXPECT_FALSE(line(folderRow())->state().checkable);

    // Space turns the switch of the row the keyboard is on, and says so.
    list->setCurrentIndex(list->outlineModel()->index(itemRow("lower")));
    press(Qt::Key_Space);
    EXPECT_TRUE(settled([&] { return line(itemRow("lower")) && line(itemRow("lower"))->state().checked; }));
    EXPECT_TRUE(events.names(QAccessible::StateChanged).contains("lower"));
}

// Typing in the editor beside the list, the keyboard stays in the field and only the field is
// told focused: the renamed row is told by no focus event and holds no focused state, and it
// keeps its selection.
TEST_P(OutlineKeysTest, TypingInTheEditorMovesNoFocusToTheListRow)
{
    ASSERT_TRUE(settled([&] { return itemRow("upper") >= 0; }));
    list->setCurrentIndex(list->outlineModel()->index(itemRow("upper")));
    const QString fieldName = GetParam() == Pane::actions ? QStringLiteral("Keyword") : QStringLiteral("Name");
    QLineEdit* field = nullptr;
    ASSERT_TRUE(settled([&] {
        for (QLineEdit* edit : view->findChildren<QLineEdit*>())
            if (edit->accessibleName() == fieldName && edit->isVisible() && edit->text() == "upper")
                field = edit;
        return field != nullptr;
    })) << "no editor field for the selected row";
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(settled([&] { return field->hasFocus(); }));
    field->end(false);

    // Qt tells a screen reader a line is focused as the list's keyboard line moves to it; with
    // no bridge here it tells nothing, so the line's moves are watched in its place.
    qbtest::AccessibleEvents events;
    QSignalSpy lineMoves(list->selectionModel(), &QItemSelectionModel::currentChanged);
    QTest::keyClicks(field, QStringLiteral("xyz"));
    ASSERT_TRUE(settled([&] { return itemRow("upperxyz") >= 0; })) << "the row was not renamed";
    // Whatever the pane does once the typing is over has been done.
    qbtest::spinFor(qbtest::scaledTimeout(50));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), "upperxyz");
    for (const QList<QVariant>& move : lineMoves)
        EXPECT_FALSE(move.at(0).toModelIndex().isValid())
            << "the list's keyboard line went to row " << move.at(0).toModelIndex().row() << " while the keyboard is in the field";
    EXPECT_FALSE(list->currentIndex().isValid());
    for (const QString& name : events.names(QAccessible::Focus))
        EXPECT_FALSE(name.startsWith("upper")) << "a focus event for the row " << name.toStdString();
    QAccessibleInterface* row = line(itemRow("upperxyz"));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->state().focused) << "the row is told focused while the keyboard is in the field";
    EXPECT_TRUE(row->state().selected);

    // Back in the list, the keyboard is on the row it left.
    list->setFocus(Qt::BacktabFocusReason);
    ASSERT_TRUE(settled([&] { return list->hasFocus(); }));
    EXPECT_EQ(current(), itemRow("upperxyz"));
    EXPECT_TRUE(line(itemRow("upperxyz"))->state().focused);
}

// Remove by the keys: the keyboard goes on in the list, on the row selected next, and the
// buttons whose help follows the selection say so to a screen reader.
TEST_P(OutlineKeysTest, RemoveByKeysLeavesTheKeyboardInTheListAndTheHelpIsToldAnew)
{
    ASSERT_TRUE(settled([&] { return itemRow("plain") >= 0; }));
    auto* pane = dynamic_cast<OutlinePaneView*>(view.get());
    ASSERT_TRUE(pane);
    QToolButton* remove = pane->command(OutlinePaneView::Command::remove);
    list->setCurrentIndex(list->outlineModel()->index(folderRow()));
    ASSERT_TRUE(settled([&] { return remove->isEnabled() && remove->toolTip().contains("folder"); }));
    const QString folderHelp = remove->toolTip();

    qbtest::AccessibleEvents events;
    list->setCurrentIndex(list->outlineModel()->index(itemRow("plain")));
    ASSERT_TRUE(settled([&] { return remove->toolTip() != folderHelp; }));
    EXPECT_TRUE(events.names(QAccessible::DescriptionChanged).contains("Remove")) << "Remove's new help was not told";

    remove->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(settled([&] { return remove->hasFocus(); }));
    QTest::keyClick(remove, Qt::Key_Space);
    ASSERT_TRUE(settled([&] { return itemRow("plain") < 0; })) << "Space on Remove removed nothing";
    EXPECT_TRUE(list->hasFocus()) << "the keyboard went to "
                                  << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "nothing");
    EXPECT_GE(current(), 0);
}

INSTANTIATE_TEST_SUITE_P(ActionsAndTriggers, OutlineKeysTest, ::testing::Values(Pane::actions, Pane::triggers),
                         [](const auto& info) { return info.param == Pane::actions ? "Actions" : "Triggers"; });

} // namespace
