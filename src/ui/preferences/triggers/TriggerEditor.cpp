/*
 * Builds the form for one trigger and keeps it in step with a TriggerEditorModel. The fixed
 * widgets are made once in the constructor; their signals call the model's setters, and the
 * model's changed signal runs refresh(), which writes the whole trigger back into the widgets.
 * Condition and action rows are made anew only when their set changes and are otherwise updated in
 * place, so the field being edited survives its own edit. The row structs hold plain pointers into
 * boxes owned by the layouts' parent widget, so boxes and structs must be thrown away together.
 */
#include "ui/preferences/triggers/TriggerEditor.h"

#include "ui/preferences/triggers/ActionPicker.h"
#include "ui/preferences/CodeField.h"
#include "ui/preferences/OutlinePaneModel.h"
#include "ui/preferences/PaneKit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

using namespace paneKit;

namespace {

// The order here is the order of the combo box's items: conditionBox turns a chosen index into a
// kind through this array, and refreshConditions turns a kind back into an index. A kind left out
// would be looked up as 3, one past the last item.
constexpr std::array conditionKinds{ConditionKind::regexMatch, ConditionKind::regexNotMatch, ConditionKind::script};

/// A wrapping label that gives way to the editor's width even where a word is longer than the
/// room: the layout asks it for its height at the width it has, never for the longest word's.
void narrowable(QLabel* label)
{
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A new QSizePolicy has height-for-width off, and replacing the label's policy without it
    // would lose the height that word wrap needs.
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
}

// Makes a small, coloured, selectable label. The scale multiplies the label's own font size, so 10
// points become 8.5 by default. Wrapping is set before narrowable(), which replaces the size
// policy that wrapping touches.
QLabel* note(const QString& text, const QColor& colour, QWidget* parent, qreal scale = 0.85)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    narrowable(label);
    return label;
}

QToolButton* flatButton(const QString& symbolName, QWidget* parent, const QString& text = {})
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(symbol(symbolName));
    // Without a text the button keeps its default style and shows the icon alone; callers then
    // give it an accessible name themselves.
    if (!text.isEmpty()) {
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return button;
}

QWidget* tinted(QWidget* parent)
{
    auto* box = new QFrame(parent);
    // The name limits the style to this frame. QLabel is a QFrame too, so a plain QFrame selector
    // would also tint every label inside the box.
    box->setObjectName(QStringLiteral("tinted"));
    box->setStyleSheet(QStringLiteral("QFrame#tinted { background: rgba(127,127,127,0.08); border-radius: 6px; }"));
    return box;
}

} // namespace

// The model is a child of the editor and goes with it. The pasteboard is only pointed to: it may
// be null, and otherwise must live as long as the editor can be clicked.
TriggerEditor::TriggerEditor(AppState& state, const QUuid& id, const Pasteboard* pasteboard, QWidget* parent)
    : QScrollArea(parent)
    , m_model(new TriggerEditorModel(state, id, this))
    , m_pasteboard(pasteboard)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the content's width constant. One that came and went with
    // the height would change the width, rewrap the labels and so change the height again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The editor's fields are the stops; the area around them is none.
    setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    // The header.
    m_name = new QLineEdit(content);
    m_name->setFrame(false);
    m_name->setPlaceholderText(QStringLiteral("Trigger name"));
    m_name->setAccessibleName(QStringLiteral("Name"));
    QFont big = m_name->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setWeight(QFont::DemiBold);
    m_name->setFont(big);
    // A long folder path gives way before the name does.
    m_name->setMinimumWidth(QFontMetrics(big).averageCharWidth() * 12);
    // textEdited comes from typing only, not from setText, so the write-back in refreshHeader does
    // not call the model again.
    connect(m_name, &QLineEdit::textEdited, m_model, &TriggerEditorModel::setName);
    // The folder picker sits beside the name, so the switches' row stays narrow enough for the
    // smallest window.
    auto* title = new QHBoxLayout;
    title->addWidget(m_name, 1);
    column->addLayout(title);
    m_nameProblem = note({}, warningColor(), content);
    m_nameProblem->hide();
    column->addWidget(m_nameProblem);
    auto* switches = new QHBoxLayout;
    m_enabled = new QCheckBox(QStringLiteral("Enabled"), content);
    // clicked, unlike toggled, is not emitted by setChecked, so a refresh does not come back as an
    // edit. The same holds for the box below.
    connect(m_enabled, &QCheckBox::clicked, m_model, &TriggerEditorModel::setEnabled);
    m_stops = new QCheckBox(QStringLiteral("Stop evaluating triggers if fired"), content);
    m_stops->setToolTip(QStringLiteral("Off, the triggers below this one are still consulted, each seeing what this one "
                                       "left behind. On, firing ends the run."));
    connect(m_stops, &QCheckBox::clicked, m_model, &TriggerEditorModel::setStopsEvaluation);
    // A long folder path is cut in the middle, keeping where it starts and the folder itself.
    m_folder = new ElidingToolButton(Qt::ElideMiddle, content);
    m_folder->setAutoRaise(true);
    m_folder->setPopupMode(QToolButton::InstantPopup);
    m_folder->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_folder->setIcon(symbol(QStringLiteral("folder")));
    m_folder->setAccessibleName(QStringLiteral("Folder"));
    m_folder->setToolTip(QStringLiteral("Moving a trigger into a folder puts it at the end of that folder, which changes "
                                        "when it is consulted."));
    m_folder->setMenu(new QMenu(m_folder));
    // The menu is filled each time it is about to show, so it lists the folders of that moment.
    // Clearing it deletes the actions it owns, and their connections go with them.
    connect(m_folder->menu(), &QMenu::aboutToShow, this, [this] {
        QMenu* menu = m_folder->menu();
        menu->clear();
        connect(menu->addAction(QStringLiteral("Top Level")), &QAction::triggered, m_model,
                [this] { m_model->moveToFolder({}); });
        const QStringList paths = m_model->folderChoices();
        if (!paths.isEmpty())
            menu->addSeparator();
        for (const QString& path : paths)
            connect(menu->addAction(OutlinePaneModel::displayPath(path)), &QAction::triggered, m_model,
                    [this, path] { m_model->moveToFolder(path); });
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("New Folder…")), &QAction::triggered, m_model,
                &TriggerEditorModel::moveToNewFolder);
    });
    switches->addWidget(m_enabled);
    switches->addWidget(m_stops);
    switches->addStretch();
    title->addWidget(m_folder);
    column->addLayout(switches);

    // The conditions.
    auto* conditions = new QGroupBox(QStringLiteral("Conditions"), content);
    auto* conditionColumn = new QVBoxLayout(conditions);
    // The two choices stand one above the other: side by side they are wider than the editor
    // has room for at the smallest window with a larger desktop font.
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(QStringLiteral("Fire when"), conditions), 0, Qt::AlignTop);
    auto* modeChoices = new QVBoxLayout;
    m_mode = new QButtonGroup(this);
    // The order matters: refreshHeader expects the button for all at index 0 and the one for any
    // at index 1. The button's id in the group is the enum's own value, which the idClicked
    // handler casts back.
    for (MatchMode mode : {MatchMode::all, MatchMode::any}) {
        auto* button = new QRadioButton(TriggerEditorModel::label(mode), conditions);
        m_mode->addButton(button, int(mode));
        m_modeButtons.push_back(button);
        modeChoices->addWidget(button);
    }
    modeRow->addLayout(modeChoices);
    modeRow->addStretch();
    connect(m_mode, &QButtonGroup::idClicked, m_model, [this](int id) { m_model->setMatchMode(MatchMode(id)); });
    conditionColumn->addLayout(modeRow);
    m_noConditions = caption(QStringLiteral("With no conditions this trigger never fires."), conditions);
    conditionColumn->addWidget(m_noConditions);
    // The rows get a layout of their own, so refreshConditions can empty it without touching the
    // caption above or the add button below.
    m_conditionList = new QVBoxLayout;
    conditionColumn->addLayout(m_conditionList);
    QToolButton* addCondition = flatButton(QStringLiteral("plus"), conditions, QStringLiteral("Add Condition"));
    connect(addCondition, &QToolButton::clicked, m_model, &TriggerEditorModel::addCondition);
    conditionColumn->addWidget(addCondition, 0, Qt::AlignLeft);
    column->addWidget(conditions);

    // The actions.
    auto* actions = new QGroupBox(QStringLiteral("Actions to run"), content);
    auto* actionColumn = new QVBoxLayout(actions);
    m_noActions = caption(QStringLiteral("This trigger runs nothing yet."), actions);
    actionColumn->addWidget(m_noActions);
    m_actionList = new QVBoxLayout;
    actionColumn->addLayout(m_actionList);
    auto* addRow = new QHBoxLayout;
    QToolButton* addAction = flatButton(QStringLiteral("plus"), actions, QStringLiteral("Add Action"));
    m_addAction = nullptr;
    connect(addAction, &QToolButton::clicked, m_model, &TriggerEditorModel::addAction);
    addRow->addWidget(addAction);
    m_noActionsAtAll = caption(QStringLiteral("Define an action first in the Actions pane."), actions);
    addRow->addWidget(m_noActionsAtAll);
    addRow->addStretch();
    actionColumn->addLayout(addRow);
    column->addWidget(actions);
    // The button is the connection's context object, so the connection ends when the button is
    // deleted. The call after it sets the first state, since changed has not been emitted for it
    // yet.
    connect(m_model, &TriggerEditorModel::changed, addAction, [this, addAction] {
        addAction->setEnabled(m_model->canAddAction());
    });
    addAction->setEnabled(m_model->canAddAction());

    // The test.
    auto* test = new QGroupBox(QStringLiteral("Test"), content);
    auto* testColumn = new QVBoxLayout(test);
    m_sample = new CodeField(QStringLiteral("Sample clipboard text…"), true, 60, test);
    m_sample->setAccessibleName(QStringLiteral("Sample clipboard text"));
    connect(m_sample, &CodeField::edited, m_model, &TriggerEditorModel::setSampleInput);
    testColumn->addWidget(m_sample);
    auto* runRow = new QHBoxLayout;
    // Enabled during a run too: pressing it again stops that run and starts afresh, so a long
    // pipeline or a slow script never holds the test.
    m_run = new QPushButton(QStringLiteral("Run Test"), test);
    connect(m_run, &QPushButton::clicked, m_model, &TriggerEditorModel::runTest);
    m_useClipboard = new QPushButton(QStringLiteral("Use Current Clipboard"), test);
    // Without a pasteboard there is nothing to read, so the button stays disabled for the editor's
    // whole life.
    m_useClipboard->setEnabled(m_pasteboard != nullptr);
    connect(m_useClipboard, &QPushButton::clicked, this, [this] {
        if (m_pasteboard)
            m_model->useCurrentClipboard(*m_pasteboard);
    });
    m_progress = new QProgressBar(test);
    // An empty range makes the bar a busy indicator, as a run has no known length.
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(60);
    m_progress->setTextVisible(false);
    m_verdict = new QLabel(test);
    m_verdict->setWordWrap(true);
    m_verdict->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    runRow->addWidget(m_run);
    runRow->addWidget(m_useClipboard);
    runRow->addWidget(m_progress);
    runRow->addStretch();
    runRow->addWidget(m_verdict);
    testColumn->addLayout(runRow);
    m_resultCaption = note(QStringLiteral("Result"), secondaryColor(this), test);
    QFont semibold = m_resultCaption->font();
    semibold.setWeight(QFont::DemiBold);
    m_resultCaption->setFont(semibold);
    testColumn->addWidget(m_resultCaption);
    m_result = new QLabel(test);
    m_result->setFont(CodeField::fieldFont(true));
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_result->setWordWrap(true);
    narrowable(m_result);
    m_result->setMaximumHeight(120);
    m_result->setStyleSheet(QStringLiteral("background: rgba(127,127,127,0.06); border-radius: 4px; padding: 4px;"));
    testColumn->addWidget(m_result);
    m_outcomeLines = new QVBoxLayout;
    testColumn->addLayout(m_outcomeLines);
    column->addWidget(test);
    // The stretch takes the spare height, so the groups keep their own heights at the top.
    column->addStretch();

    // The scroll area takes ownership of the content here, and widget() is null before this. The
    // first refresh must come after it, as the refresh methods pass widget() on as the root for
    // the tab order and as the parent of new labels.
    setWidget(content);
    connect(m_model, &TriggerEditorModel::changed, this, &TriggerEditor::refresh);
    refresh();
}

// Gathers the texts the editor shows as trouble, in their order on screen: the name, the
// conditions, the missing actions, then the errors and warnings of the last test. It reads the
// widgets and not the model, so it is as current as the last refresh.
QStringList TriggerEditor::problems() const
{
    QStringList out;
    // isHidden looks at the label's own flag. isVisible would be false for every label while the
    // editor itself is not on screen.
    if (!m_nameProblem->isHidden())
        out.append(m_nameProblem->text());
    for (const ConditionRow& row : m_conditions)
        if (row.problem->isVisible() || !row.problem->isHidden())
            if (!row.problem->text().isEmpty())
                out.append(row.problem->text());
    for (const ActionRow& row : m_actions)
        if (row.note->property("missing").toBool())
            out.append(row.note->text());
    for (int i = 0; i < m_outcomeLines->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(m_outcomeLines->itemAt(i)->widget()))
            out.append(label->text());
    return out;
}

void TriggerEditor::refresh()
{
    const auto trigger = m_model->trigger();
    // With no trigger to show, the widgets keep what they last held.
    if (!trigger)
        return;
    refreshHeader(*trigger);
    refreshConditions(*trigger);
    refreshActions(*trigger);
    refreshTest();
}

void TriggerEditor::refreshHeader(const Trigger& trigger)
{
    // Setting the text moves the caret to the end, so while the user types in the middle of the
    // name the field must be left as it is.
    if (m_name->text() != trigger.name)
        m_name->setText(trigger.name);
    const std::optional<QString>& nameProblem = m_model->nameProblem();
    m_nameProblem->setText(nameProblem.value_or(QString()));
    m_nameProblem->setVisible(nameProblem.has_value());
    m_enabled->setChecked(trigger.enabled);
    // A trigger without conditions cannot be switched on or off here; the box still shows the
    // stored state, and the tooltip tells what is needed.
    m_enabled->setEnabled(!trigger.conditions.empty());
    m_enabled->setToolTip(trigger.conditions.empty() ? QStringLiteral("Add a condition before this trigger can fire.")
                                                     : QString());
    m_stops->setChecked(trigger.stopsEvaluation);
    m_folder->setText(m_model->folderLabel());
    // Checking one button unchecks the other, as the group is exclusive, and it does not emit
    // idClicked.
    m_modeButtons[trigger.matchMode == MatchMode::all ? 0 : 1]->setChecked(true);
    // With a single condition all and any come to the same, so the choice opens up at two.
    for (QRadioButton* button : m_modeButtons)
        button->setEnabled(trigger.conditions.size() >= 2);
}

// Builds the box of one condition and stores its changing widgets in the row. The text, the
// selected kind and the problem are left to refreshConditions, which runs over every row right
// after. The box has no parent until the caller adds it to the list's layout.
QWidget* TriggerEditor::conditionBox(const TriggerCondition& condition, int position, ConditionRow& row)
{
    QWidget* box = tinted(nullptr);
    auto* column = new QVBoxLayout(box);
    auto* top = new QHBoxLayout;
    row.id = condition.id;
    row.kind = new QComboBox(box);
    row.kind->setFixedWidth(220);
    row.kind->setAccessibleName(QStringLiteral("Condition"));
    for (ConditionKind kind : conditionKinds)
        row.kind->addItem(TriggerEditorModel::label(kind));
    // The handlers hold the condition's id and not its position, so they address the same
    // condition wherever it stands in the list.
    const QUuid id = condition.id;
    // activated comes from the user's choice only; setCurrentIndex in refreshConditions does not
    // emit it.
    connect(row.kind, &QComboBox::activated, m_model,
            [this, id](int index) { m_model->setConditionKind(id, conditionKinds[std::size_t(index)]); });
    top->addWidget(row.kind);
    top->addStretch();
    QToolButton* remove = flatButton(QStringLiteral("trash"), box);
    // Each condition's by its number, as the actions' rows are: there may be several.
    remove->setAccessibleName(QStringLiteral("Remove condition %1").arg(position + 1));
    connect(remove, &QToolButton::clicked, m_model, [this, id] { m_model->removeCondition(id); });
    top->addWidget(remove);
    column->addLayout(top);
    row.field = new CodeField(TriggerEditorModel::placeholder(condition.kind), true,
                              TriggerEditorModel::minimumHeight(condition.kind), box);
    connect(row.field, &CodeField::edited, m_model, [this, id](const QString& text) { m_model->setConditionSource(id, text); });
    column->addWidget(row.field);
    row.problem = note({}, warningColor(), box);
    column->addWidget(row.problem);
    return box;
}

void TriggerEditor::refreshConditions(const Trigger& trigger)
{
    m_noConditions->setVisible(trigger.conditions.empty());
    // The rows are kept when the ids agree one by one in the same order. From A, B to A, C, to B,
    // A or to A alone they are rebuilt; a changed source or kind keeps the ids, and with them the
    // field that has the focus.
    bool same = m_conditions.size() == trigger.conditions.size();
    for (std::size_t i = 0; same && i < m_conditions.size(); ++i)
        same = m_conditions[i].id == trigger.conditions[i].id;
    if (!same) {
        // takeAt hands over the layout item but deleting that item does not delete its widget, so
        // both are deleted.
        while (QLayoutItem* item = m_conditionList->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // The structs point into the boxes just deleted, so they must go before anything reads
        // them.
        m_conditions.clear();
        for (const TriggerCondition& condition : trigger.conditions) {
            ConditionRow row{};
            // The size before the push is the new row's position: 0 for the first, whose button is
            // then named "Remove condition 1".
            m_conditionList->addWidget(conditionBox(condition, int(m_conditions.size()), row));
            m_conditions.push_back(row);
        }
        // Qt puts new widgets at the end of the tab order, which would place the rebuilt rows
        // after the test's fields.
        orderTabsByLayout(widget());
    }
    const VariableMap variables = m_model->displayVariables();
    for (std::size_t i = 0; i < m_conditions.size(); ++i) {
        const TriggerCondition& condition = trigger.conditions[i];
        ConditionRow& row = m_conditions[i];
        row.kind->setCurrentIndex(int(std::find(conditionKinds.begin(), conditionKinds.end(), condition.kind)
                                      - conditionKinds.begin()));
        row.field->setText(condition.source);
        // The kind can change while the id, and so the row, stays. Whatever depends on the kind is
        // therefore set on each refresh and not only when the box is built.
        row.field->setPlaceholderText(TriggerEditorModel::placeholder(condition.kind));
        row.field->setAccessibleName(TriggerEditorModel::label(condition.kind));
        row.field->setLeastHeight(TriggerEditorModel::minimumHeight(condition.kind));
        const auto problem = TriggerEditorModel::patternProblem(condition, variables);
        row.problem->setText(problem.value_or(QString()));
        row.problem->setVisible(problem.has_value());
    }
}

// Builds the box of one action and stores its changing widgets in the row. Action names carry no
// id, so the handlers hold the position; refreshActions keeps the box at index i showing the name
// at index i, which is what makes that position right.
QWidget* TriggerEditor::actionBox(int position, const QString& keyword, ActionRow& row)
{
    QWidget* box = tinted(nullptr);
    auto* column = new QVBoxLayout(box);
    auto* top = new QHBoxLayout;
    QLabel* number = note(QStringLiteral("%1.").arg(position + 1), secondaryColor(this), box);
    // note() makes a label that wraps and gives up its width, which could squeeze the number away.
    // These two lines give it back the fixed width of its text.
    number->setWordWrap(false);
    number->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    top->addWidget(number);
    row.picker = new ActionPicker(m_model->state(), keyword, box);
    row.picker->setMinimumWidth(220);
    row.picker->setMaximumWidth(280);
    row.picker->setAccessibleName(QStringLiteral("Action %1").arg(position + 1));
    connect(row.picker, &ActionPicker::chosen, m_model,
            [this, position](const QString& chosen) { m_model->setActionName(position, chosen); });
    top->addWidget(row.picker);
    top->addStretch();
    row.up = flatButton(QStringLiteral("arrow.up"), box);
    row.up->setAccessibleName(QStringLiteral("Move up"));
    connect(row.up, &QToolButton::clicked, m_model, [this, position] { m_model->moveAction(position, -1); });
    row.down = flatButton(QStringLiteral("arrow.down"), box);
    row.down->setAccessibleName(QStringLiteral("Move down"));
    connect(row.down, &QToolButton::clicked, m_model, [this, position] { m_model->moveAction(position, 1); });
    QToolButton* remove = flatButton(QStringLiteral("trash"), box);
    remove->setAccessibleName(QStringLiteral("Remove action"));
    connect(remove, &QToolButton::clicked, m_model, [this, position] { m_model->removeAction(position); });
    top->addWidget(row.up);
    top->addWidget(row.down);
    top->addWidget(remove);
    column->addLayout(top);
    row.note = new OneLineLabel(box);
    // Plain text shows characters such as < as they are and does not read them as markup.
    row.note->setTextFormat(Qt::PlainText);
    row.note->setContentsMargins(22, 0, 0, 0);
    column->addWidget(row.note);
    return box;
}

void TriggerEditor::refreshActions(const Trigger& trigger)
{
    m_noActions->setVisible(trigger.actionNames.isEmpty());
    m_noActionsAtAll->setVisible(!m_model->canAddAction());
    const auto count = std::size_t(trigger.actionNames.size());
    // Only the count decides on a rebuild. When two actions change places, from a, b to b, a, both
    // boxes stay where they are and the loop below gives each its new name, note and buttons.
    if (m_actions.size() != count) {
        while (QLayoutItem* item = m_actionList->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        m_actions.clear();
        for (std::size_t i = 0; i < count; ++i) {
            ActionRow row{};
            m_actionList->addWidget(actionBox(int(i), trigger.actionNames[qsizetype(i)], row));
            m_actions.push_back(row);
        }
        // As for the conditions, new rows would otherwise come last in the tab order.
        orderTabsByLayout(widget());
    }
    for (std::size_t i = 0; i < count; ++i) {
        const QString& keyword = trigger.actionNames[qsizetype(i)];
        ActionRow& row = m_actions[i];
        row.picker->setCurrent(keyword);
        row.up->setEnabled(i > 0);
        // With 3 actions the last has i = 2, and 2 + 1 < 3 is false, so it cannot move down. A
        // single action can move neither way.
        row.down->setEnabled(i + 1 < count);
        const TriggerEditorModel::ActionNote info = m_model->actionNote(keyword);
        row.note->setText(info.text);
        // Kept on the label for problems(), which has no other way to tell a missing action's note
        // from an ordinary one.
        row.note->setProperty("missing", info.missing);
        QPalette palette = row.note->palette();
        palette.setColor(QPalette::WindowText, info.missing ? warningColor() : secondaryColor(this));
        row.note->setPalette(palette);
        QFont font = info.missing ? QFont() : CodeField::fieldFont(true);
        // The size is taken from the default font and not from the label's present one, as scaling
        // that again would shrink it on every refresh. With a default of 10 points a missing
        // action's note gets 8.5 and an ordinary one 7.5.
        font.setPointSizeF(QFont().pointSizeF() * (info.missing ? 0.85 : 0.75));
        row.note->setFont(font);
    }
}

void TriggerEditor::refreshTest()
{
    m_sample->setText(m_model->sampleInput());
    m_progress->setVisible(m_model->testing());
    // There are three states: no value hides the verdict, while true and false each have their own
    // text and colour.
    const auto fires = m_model->testFires();
    m_verdict->setVisible(fires.has_value());
    if (fires) {
        m_verdict->setText(*fires ? QStringLiteral("✔ Trigger fires") : QStringLiteral("✗ Trigger does not fire"));
        QPalette palette = m_verdict->palette();
        palette.setColor(QPalette::WindowText, *fires ? successColor() : secondaryColor(this));
        m_verdict->setPalette(palette);
    }
    const QString& result = m_model->testResult();
    m_resultCaption->setVisible(!result.isEmpty());
    m_result->setVisible(!result.isEmpty());
    m_result->setText(result);
    // The outcome lines have no state worth keeping, so they are made anew on each refresh, errors
    // before warnings.
    while (QLayoutItem* item = m_outcomeLines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& error : m_model->testErrors())
        m_outcomeLines->addWidget(note(error, failureColor(), widget()));
    for (const QString& warning : m_model->testWarnings())
        m_outcomeLines->addWidget(note(warning, warningColor(), widget()));
}

void TriggerEditor::hideEvent(QHideEvent* event)
{
    // A run left going would start its scripts for nobody. The window system hiding it (the
    // window minimised) is no leaving.
    if (!event->spontaneous())
        m_model->stopTest();
    QScrollArea::hideEvent(event);
}

} // namespace qb
