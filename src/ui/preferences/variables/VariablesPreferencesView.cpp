/*
 * Lays out the Variables pane once and from then on redraws it from the pane model. What the user
 * does goes to VariablesPaneModel, with a variable's edits sent by its id; the model answers with
 * changed(), and refresh() brings the table, control bar, warnings and history box in line with
 * it. The table's rows, the entries of m_cells and the model's variables share one order, so a row
 * number is valid in all three only while refresh() keeps them in step. Fields are kept while the
 * rows stay the same and built again when they do not.
 */
#include "ui/preferences/variables/VariablesPreferencesView.h"

#include "store/AppState.h"
#include "ui/preferences/variables/ListValueEditor.h"
#include "ui/preferences/PaneKit.h"
#include "ui/preferences/variables/SecretValueEditor.h"
#include "ui/preferences/variables/VersionRow.h"

#include <QAction>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {

using namespace paneKit;

/// The table's rows: the variables in the state's order. The Name and Value columns hold
/// widgets; this model gives the two count columns and the headers.
class VariablesTableModel : public PaneTableModel {
public:
    // The two count columns come last and side by side: data() tests for them with column >=
    // items, and countsChanged() names them as one range. The titles given in the constructor must
    // stay in this order too.
    enum Column { name, value, items, valuesKept };

    // The row count is asked of the pane through the function, not stored, so it follows additions
    // and removals. The pane is held by reference and must outlive this model.
    VariablesTableModel(VariablesPaneModel& pane, QObject* parent)
        : PaneTableModel({QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Items"), QStringLiteral("Values kept")},
                         [&pane] { return pane.variables().size(); }, parent),
          m_pane(pane)
    {
    }

    // Reads the variable afresh from the pane for each role, so nothing here can go stale. A role
    // or column without an answer gets an empty QVariant, which leaves the view to its defaults.
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The row becomes an index into the variables below, so one past the end has to stop here.
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Entry& variable = m_pane.variables()[std::size_t(index.row())];
        // The Name and Value cells draw nothing of their own under their widgets; what they
        // hold is read out as the cell's text.
        if (role == Qt::AccessibleTextRole) {
            if (index.column() == name)
                return variable.token();
            if (index.column() == value)
                return VariablesPaneModel::spokenValue(variable);
        }
        if (role == Qt::DisplayRole) {
            if (index.column() == items)
                return VariablesPaneModel::itemsText(variable);
            if (index.column() == valuesKept)
                return VariablesPaneModel::valuesKeptText(variable);
        }
        if (role == Qt::ForegroundRole && index.column() >= items)
            return secondaryColor();
        // The count columns are set smaller than the default font: 10 points become 8.5.
        if (role == Qt::FontRole && index.column() >= items) {
            QFont font;
            font.setPointSizeF(font.pointSizeF() * 0.85);
            return font;
        }
        if (role == Qt::TextAlignmentRole && index.column() >= items)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

    // Announces the two count columns alone. Meant for a refresh where the rows are the same and
    // the widgets in the Name and Value columns stay in place.
    void countsChanged() { columnsChanged(items, valuesKept); }

private:
    VariablesPaneModel& m_pane;
};

namespace {

// The button shows an icon only, so its name reaches a screen reader through the accessible name
// and the mouse user through the help text.
QToolButton* symbolButton(const QString& symbolName, const QString& name, const QString& help, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAccessibleName(name);
    button->setIcon(symbol(symbolName));
    button->setAutoRaise(true);
    button->setToolTip(help);
    return button;
}

} // namespace

// The order matters: refresh() writes into widgets that build() makes, and the call at the end
// shows the state as it is before any change has been signalled.
VariablesPreferencesView::VariablesPreferencesView(AppState& state, QWidget* parent)
    : QWidget(parent), m_model(new VariablesPaneModel(state, this))
{
    build();
    connect(m_model, &VariablesPaneModel::changed, this, &VariablesPreferencesView::refresh);
    refresh();
}

QLineEdit* VariablesPreferencesView::nameField(int row) const
{
    return row >= 0 && row < int(m_cells.size()) ? m_cells[std::size_t(row)].name : nullptr;
}

// Null for a row outside the cells, as with nameField(). Both answer from the cells of the last
// refresh.
QWidget* VariablesPreferencesView::valueCell(int row) const
{
    return row >= 0 && row < int(m_cells.size()) ? m_cells[std::size_t(row)].valueCell : nullptr;
}

// Runs once, from the constructor, and makes the fixed widgets with their connections. It puts in
// no variables, no vault state and no warning; refresh() does that.
void VariablesPreferencesView::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    column->addWidget(caption(QStringLiteral(
        "Variables can be used in patterns and replacements as `${name}`. A capture group of the same name overrides the "
        "variable. Scripts receive them as `QB_VAR_name`. A **list** holds several values under one name: `@name` reads "
        "the items, `$name` reads them as text, one to a line. Its Value column drops down to a field per item, which is "
        "where a list is corrected by hand.")));
    column->addWidget(caption(QStringLiteral(
        "A **secret** is a variable whose name begins with `!` — `$!token`. Its value is encrypted on disk, never searched "
        "for, and read only after your login password. Scripts receive one as `QB_SECRET_name`.")));

    m_tableModel = new VariablesTableModel(*m_model, this);
    m_table = new QTableView(this);
    m_table->setModel(m_tableModel);
    m_table->setAccessibleName(QStringLiteral("Variables"));
    // The cells' fields cut their texts with "…" themselves (ElidingLineEdit); the rest as the table does.
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows must stay in the state's order, because a row number is used directly as an index into
    // the variables and into m_cells.
    m_table->setSortingEnabled(false);
    m_table->setDragEnabled(false);
    m_table->setShowGrid(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(30);
    m_table->setMinimumHeight(120);
    // Tab goes through the cells' fields once and on out of the table, never round its cells.
    m_table->setTabKeyNavigation(false);
    QHeaderView* header = m_table->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionResizeMode(VariablesTableModel::name, QHeaderView::Interactive);
    // Value takes whatever width the other three columns leave; those keep their own width and can
    // be dragged.
    header->setSectionResizeMode(VariablesTableModel::value, QHeaderView::Stretch);
    header->setSectionResizeMode(VariablesTableModel::items, QHeaderView::Interactive);
    header->setSectionResizeMode(VariablesTableModel::valuesKept, QHeaderView::Interactive);
    header->setMinimumSectionSize(60);
    header->resizeSection(VariablesTableModel::name, 180);
    // The count columns are as wide as their titles in the desktop's font, whatever its size.
    header->resizeSection(VariablesTableModel::items, std::max(70, header->sectionSizeHint(VariablesTableModel::items)));
    // The larger of the two wins: a title that needs 95 pixels gets 95, one that needs 50 still
    // gets 80.
    header->resizeSection(VariablesTableModel::valuesKept,
                          std::max(80, header->sectionSizeHint(VariablesTableModel::valuesKept)));
    column->addWidget(m_table, 1);
    // Carries the user's selection to the model. It has to be connected after setModel(), which
    // gives the table a new selection model. The prefixes are coloured first, so they are right
    // even when the handler returns early.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        colourPrefixes();
        const QModelIndexList rows = m_table->selectionModel()->selectedRows();
        // An emptied selection is not passed on, so the table losing its selected row does not by
        // itself clear the model's selection.
        if (rows.isEmpty())
            return;
        const int row = rows.first().row();
        // The row comes from the table and is checked against the variables as they are now before
        // it is used as an index.
        if (row >= 0 && row < int(m_model->variables().size()))
            m_model->setSelection(m_model->variables()[std::size_t(row)].id);
    });

    // The control bar.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    m_add = symbolButton(QStringLiteral("plus"), QStringLiteral("Add"), QStringLiteral("Add a variable, or a secret whose value is kept encrypted"), this);
    // A click on the button itself adds a plain variable at once; only the arrow beside it opens
    // the menu with both kinds.
    m_add->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(m_add);
    menu->addAction(QStringLiteral("Variable"), m_model, [this] { m_model->addVariable(); });
    // The returned id is not needed: the model selects the new secret itself, and a failed seal is
    // reported through its vault problem, which refresh() shows.
    m_addSecret = menu->addAction(QStringLiteral("Secret…"), m_model, [this] { (void)m_model->addSecret(); });
    // Asked afresh each time the menu opens.
    connect(menu, &QMenu::aboutToShow, this, [this] { m_addSecret->setEnabled(m_model->canAddSecret()); });
    m_add->setMenu(menu);
    connect(m_add, &QToolButton::clicked, m_model, [this] { m_model->addVariable(); });
    bar->addWidget(m_add);
    m_remove = symbolButton(QStringLiteral("minus"), QStringLiteral("Remove"), QStringLiteral("Remove the selected variable"), this);
    connect(m_remove, &QToolButton::clicked, m_model, &VariablesPaneModel::removeSelected);
    bar->addWidget(m_remove);
    m_makeSecret = new QPushButton(QStringLiteral("Make Secret"), this);
    m_makeSecret->setFlat(true);
    m_makeSecret->setToolTip(QStringLiteral(
        "Encrypt this variable's value and keep it that way. Its past values are dropped: they were written down in the "
        "clear, and sealing the current one would not unwrite them."));
    connect(m_makeSecret, &QPushButton::clicked, m_model, &VariablesPaneModel::makeSecret);
    bar->addWidget(m_makeSecret);
    bar->addStretch(1);

    // The vault has two forms in the bar: icon and text when it is locked or has a problem, the
    // button when it is unlocked. All three widgets are made here and refresh() shows one form or
    // neither.
    m_vaultIcon = new QLabel(this);
    m_vaultText = smallLabel(this);
    m_vaultButton = new QPushButton(symbol(QStringLiteral("lock.open")), QStringLiteral("Secrets unlocked"), this);
    m_vaultButton->setFlat(true);
    m_vaultButton->setFont(m_vaultText->font());
    m_vaultButton->setToolTip(VariablesPaneModel::unlockedHelp);
    connect(m_vaultButton, &QPushButton::clicked, m_model, &VariablesPaneModel::lockNow);
    bar->addWidget(m_vaultIcon);
    bar->addWidget(m_vaultText);
    bar->addWidget(m_vaultButton);

    m_warningIcon = new QLabel(this);
    m_warningText = smallLabel(this);
    // A long warning wraps within 360 pixels instead of pushing the rest of the bar aside.
    m_warningText->setWordWrap(true);
    m_warningText->setMaximumWidth(360);
    bar->addWidget(m_warningIcon);
    bar->addWidget(m_warningText);

    m_count = smallLabel(this);
    setColour(m_count, secondaryColor(this));
    bar->addWidget(m_count);
    column->addLayout(bar);

    // Starts empty. rebuildHistory() fills the layout and hides the box while no variable is
    // selected.
    m_history = new QGroupBox(this);
    m_historyLayout = new QVBoxLayout(m_history);
    column->addWidget(m_history);
}

// Runs on every changed() of the model, including those that come from typing in this pane's own
// fields. So it must leave a field that is being edited in place and must not cause another change
// itself.
void VariablesPreferencesView::refresh()
{
    const std::vector<Entry>& variables = m_model->variables();
    // The rows count as the same only if number, ids, order and kinds all match. The kind matters
    // because a variable that turns from plain into a secret needs another editor in its Value
    // cell, even with the same id in the same row. On the first call m_cells is empty, so any
    // variable leads to a rebuild.
    bool sameRows = variables.size() == m_cells.size();
    for (std::size_t i = 0; sameRows && i < variables.size(); ++i)
        sameRows = m_cells[i].id == variables[i].id && m_cells[i].kind == VariablesPaneModel::valueKind(variables[i]);
    // With the same rows the widgets stay and only their texts are brought up to date. A rebuild
    // here would take away the field the user is typing in, with its focus and cursor.
    if (sameRows) {
        m_tableModel->countsChanged();
        refreshCells();
    } else {
        // The reset comes before the cells: a view drops its index widgets when its model is
        // reset, so in the other order the new cells would be lost.
        m_tableModel->reset();
        rebuildCells();
    }

    // The table's selection follows the model's.
    const std::optional<QUuid>& selected = m_model->selection();
    // Stays -1 when nothing is selected or the selected id is no longer among the variables; the
    // table's selection is then cleared.
    int selectedRow = -1;
    for (std::size_t i = 0; selected && i < variables.size(); ++i)
        if (variables[i].id == *selected)
            selectedRow = int(i);
    {
        // Without the blocker, selecting the row would run the handler from build(), which calls
        // setSelection() on the model in the middle of this refresh.
        const QSignalBlocker blocker(m_table->selectionModel());
        if (selectedRow >= 0)
            m_table->selectRow(selectedRow);
        else
            m_table->clearSelection();
    }
    // Called by hand because the blocked signal did not reach the handler that normally does it.
    // It also gives new cells their first colours.
    colourPrefixes();

    m_remove->setEnabled(m_model->canRemove());
    m_makeSecret->setEnabled(m_model->canMakeSecret());

    const std::optional<VariablesPaneModel::VaultState> vault = m_model->vaultState();
    using Kind = VariablesPaneModel::VaultState::Kind;
    // No vault state at all hides both forms: the button here, and the icon and text through
    // plainState below.
    m_vaultButton->setVisible(vault && vault->kind == Kind::unlocked);
    const bool plainState = vault && vault->kind != Kind::unlocked;
    m_vaultIcon->setVisible(plainState);
    m_vaultText->setVisible(plainState);
    if (plainState) {
        const bool problem = vault->kind == Kind::problem;
        m_vaultIcon->setPixmap(symbol(problem ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("lock")).pixmap(14, 14));
        m_vaultText->setText(vault->text);
        setColour(m_vaultText, problem ? warningColor() : secondaryColor(this));
    }

    const std::optional<VariablesPaneModel::NameWarning> warning = m_model->nameWarning();
    m_warningIcon->setVisible(warning.has_value());
    m_warningText->setVisible(warning.has_value());
    if (warning) {
        // An unreachable variable gets the filled triangle and the failure colour, other name
        // warnings the outlined one and the warning colour.
        m_warningIcon->setPixmap(symbol(warning->unreachable ? QStringLiteral("exclamationmark.triangle.fill")
                                                             : QStringLiteral("exclamationmark.triangle"))
                                     .pixmap(14, 14));
        m_warningText->setText(warning->text);
        setColour(m_warningText, warning->unreachable ? failureColor() : warningColor());
    }
    m_count->setText(m_model->countText());

    rebuildHistory();
}

// Expects the table model to have been reset just before. Each variable gets its two widgets, a
// record of them in m_cells at the same position as its row, and its place in the tab order.
void VariablesPreferencesView::rebuildCells()
{
    // Drops only the records. The widgets belong to the table, which was given them through
    // setIndexWidget().
    m_cells.clear();
    const std::vector<Entry>& variables = m_model->variables();
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const Entry& variable = variables[i];
        Cells cells{variable.id, VariablesPaneModel::valueKind(variable)};

        // Made without a parent, because setIndexWidget() hands it to the table further down.
        auto* nameCell = new QWidget;
        auto* line = new QHBoxLayout(nameCell);
        line->setContentsMargins(4, 0, 4, 0);
        line->setSpacing(4);
        cells.prefix = new QLabel(VariablesPaneModel::prefix(variable), nameCell);
        cells.prefix->setFont(monospaced(nameCell));
        line->addWidget(cells.prefix);
        cells.name = new ElidingLineEdit(VariablesPaneModel::bareName(variable), nameCell);
        cells.name->setPlaceholderText(QStringLiteral("name"));
        cells.name->setFont(monospaced(nameCell));
        cells.name->setFrame(false);
        cells.name->setAccessibleName(QStringLiteral("Name"));
        line->addWidget(cells.name, 1);
        // The connection keeps the id, not the reference or the row: the variables may move or be
        // removed while the field is still there.
        const QUuid id = variable.id;
        // textEdited comes from the user's typing and not from setText(), so what refreshCells()
        // writes into the field is not sent back to the model as an edit.
        connect(cells.name, &QLineEdit::textEdited, m_model, [this, id](const QString& text) { m_model->setBareName(id, text); });
        m_table->setIndexWidget(m_tableModel->index(int(i), VariablesTableModel::name), nameCell);

        cells.valueCell = makeValueCell(variable);
        // For a secret or a list the pointer stays null, which is how refreshCells() knows to pass
        // over the cell.
        if (cells.kind == VariablesPaneModel::ValueKind::plain)
            cells.value = qobject_cast<QLineEdit*>(cells.valueCell);
        m_table->setIndexWidget(m_tableModel->index(int(i), VariablesTableModel::value), cells.valueCell);
        m_cells.push_back(cells);
    }
    // The cells' fields follow the table, row by row, and then the bar under it.
    QList<QWidget*> stops{m_table};
    for (const Cells& cells : m_cells)
        stops << cells.name << cells.valueCell;
    // With two rows the order is table, name 1, value 1, name 2, value 2, Add.
    stops << m_add;
    chainTabs(stops);
}

// Picks the editor by the variable's kind and returns it without a parent; the caller hands it to
// the table. The secret and list editors get a handle made of the model and the id, while the
// plain field is connected to setValue() here.
QWidget* VariablesPreferencesView::makeValueCell(const Entry& variable)
{
    const QUuid id = variable.id;
    switch (VariablesPaneModel::valueKind(variable)) {
    case VariablesPaneModel::ValueKind::secret: return new SecretValueEditor(VariableHandle(*m_model, id));
    case VariablesPaneModel::ValueKind::list: return new ListValueEditor(VariableHandle(*m_model, id));
    case VariablesPaneModel::ValueKind::plain: break;
    }
    auto* field = new ElidingLineEdit(variable.value());
    field->setPlaceholderText(QStringLiteral("value"));
    field->setFont(monospaced(this));
    field->setFrame(false);
    field->setAccessibleName(QStringLiteral("Value"));
    connect(field, &QLineEdit::textEdited, m_model, [this, id](const QString& text) { m_model->setValue(id, text); });
    return field;
}

// Goes by the table's selection, not the model's, so the colours match the highlight on screen.
// Called when the user selects a row and at each refresh, once the cells fit the rows.
void VariablesPreferencesView::colourPrefixes()
{
    // A secret's "$!" is in the accent colour, which is also the selection's: on a selected row
    // it takes the selection's text colour instead, as the rest of the row does.
    const QItemSelectionModel* selection = m_table->selectionModel();
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const Cells& cells = m_cells[i];
        const bool selected = selection && selection->isRowSelected(int(i), QModelIndex());
        // Being selected comes before being a secret: a selected secret has the highlighted text's
        // colour, an unselected one the accent, and other rows the secondary colour.
        QColor colour = secondaryColor(this);
        if (selected)
            colour = palette().color(QPalette::HighlightedText);
        else if (cells.kind == VariablesPaneModel::ValueKind::secret)
            colour = palette().color(QPalette::Highlight);
        setColour(cells.prefix, colour);
    }
}

// Called only when refresh() has found the same rows, so m_cells and the variables have equal
// length and one index serves both. A field can differ from its variable even right after typing:
// "a!b" is kept as "ab", and the field is then set to "ab".
void VariablesPreferencesView::refreshCells()
{
    const std::vector<Entry>& variables = m_model->variables();
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const Entry& variable = variables[i];
        Cells& cells = m_cells[i];
        cells.prefix->setText(VariablesPaneModel::prefix(variable));
        // Only a real difference is written back, so typing keeps its cursor.
        if (cells.name->text() != VariablesPaneModel::bareName(variable))
            cells.name->setText(VariablesPaneModel::bareName(variable));
        // Lists and secrets have no plain field and are left alone here.
        if (cells.value && cells.value->text() != variable.value())
            cells.value->setText(variable.value());
    }
}

// Shows the selected variable's versions, or one sentence if it has held a single value. The box's
// contents are thrown away and built anew only if the selected variable differs from the one last
// shown, so a refresh for something else keeps the scroll position.
void VariablesPreferencesView::rebuildHistory()
{
    const std::optional<Entry> selected = m_model->selectedVariable();
    // Set before the early return. At the start both values are empty and equal, and the box still
    // has to be hidden.
    m_history->setVisible(selected.has_value());
    if (selected == m_historyOf)
        return;
    m_historyOf = selected;
    // takeAt() hands the item over to the caller but does not delete its widget, so both are
    // deleted here. The scroll area takes its version rows with it.
    while (QLayoutItem* item = m_historyLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!selected)
        return;
    m_history->setTitle(VariablesPaneModel::historyTitle(*selected));
    if (const std::optional<QString> only = VariablesPaneModel::onlyValueText(*selected)) {
        m_historyLayout->addWidget(caption(*only, m_history));
        return;
    }
    auto* scroll = new QScrollArea(m_history);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows' buttons are the stops; the area around them is none.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Works with the minimum set below: rows that need 90 pixels get at least 90, rows that need
    // 300 get exactly 160 and scroll.
    scroll->setMaximumHeight(160);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // Copied for the buttons' functions, which are called long after the local copy of the
    // variable is gone.
    const QUuid variableId = selected->id;
    for (qsizetype i = 0; i < selected->versions.size(); ++i) {
        const EntryVersion& version = selected->versions[i];
        const QUuid versionId = version.id;
        // The first version is the one marked as current, so the versions must be ordered with the
        // current one in front. The restore function is passed for that row too, but VersionRow
        // gives it no button.
        auto* row = new VersionRow(version, i == 0, [this, variableId, versionId] { m_model->restore(variableId, versionId); }, list);
        rows->addWidget(row);
    }
    // Takes up spare height below the rows, so that a few of them stay together at the top.
    rows->addStretch(1);
    scroll->setWidget(list);
    // As tall as its rows up to the limit, so the table above cannot squeeze it away.
    scroll->setMinimumHeight(std::min(list->sizeHint().height(), 160));
    m_historyLayout->addWidget(scroll);
    QPushButton* forget = linkButton(QStringLiteral("Forget Past Values"), m_history);
    QFont font = forget->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    forget->setFont(font);
    // Only reached with more than one version; a variable with a single value has returned above
    // and has no such button.
    connect(forget, &QPushButton::clicked, m_model, [this, variableId] { m_model->forgetPastValues(variableId); });
    m_historyLayout->addWidget(forget, 0, Qt::AlignRight);
}

} // namespace qb
