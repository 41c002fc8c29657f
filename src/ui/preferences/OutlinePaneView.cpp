/*
 * Builds a preferences pane with an outline on the left and the editor of the selected folder or
 * item on the right. State lives in the pane model: buttons, fields and dialogs only call it, and
 * the widgets read it back when it reports a change. Changes to the pane are gathered into one
 * refresh on the next turn of the event loop, while a folder editor and the rename dialog follow
 * the model at once. The right column is rebuilt only when the key of what it shows differs from
 * the last one.
 */
#include "ui/preferences/OutlinePaneView.h"

#include "models/FolderPath.h"
#include "ui/preferences/OutlineView.h"
#include "ui/preferences/PaneKit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

using namespace paneKit;

namespace {

// Works on point sizes, so the base font must have one: a 10 pt base with factor 1.4 gives 14 pt.
// A font set in pixels reports -1 here.
QFont scaled(const QFont& base, qreal factor)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    return font;
}

/// A symbol-only button, named for assistive technology by what it does.
QToolButton* barButton(const QString& symbolName, const QString& name, const QString& help, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAccessibleName(name);
    button->setAutoRaise(true);
    button->setIcon(symbol(symbolName));
    button->setToolTip(help);
    return button;
}

} // namespace

// --- the folder editor ---

OutlineFolderEditor::OutlineFolderEditor(OutlinePaneModel& pane, QString path, QWidget* parent)
    : QWidget(parent)
    , m_pane(pane)
    , m_path(std::move(path))
    , m_name(new QLabel(this))
    , m_inside(new QToolButton(this))
    , m_lines(new QVBoxLayout)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(symbol(QStringLiteral("folder")).pixmap(24, 24));
    header->addWidget(icon);
    m_name->setFont(scaled(font(), 1.4));
    header->addWidget(m_name);
    header->addStretch();
    auto* rename = new QPushButton(QStringLiteral("Rename…"), this);
    // The button only asks the model. The dialog itself is opened by OutlinePaneView::followRename
    // when the model signals that renaming has changed.
    connect(rename, &QPushButton::clicked, this, [this] { m_pane.beginRename(m_path); });
    header->addWidget(rename);
    column->addLayout(header);

    auto* inside = new QFormLayout;
    m_inside->setAutoRaise(true);
    m_inside->setPopupMode(QToolButton::InstantPopup);
    m_inside->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The menu is made once and refilled by refresh. It is parented to the button because setMenu
    // does not take ownership.
    m_inside->setMenu(new QMenu(m_inside));
    auto* insideLabel = new QLabel(QStringLiteral("Inside"), this);
    inside->addRow(insideLabel, m_inside);
    const QString help = m_pane.insideHelp();
    insideLabel->setToolTip(help);
    m_inside->setToolTip(help);
    column->addLayout(inside);

    // Empty until refresh fills it. Only the explanatory labels go in here, so refresh can throw
    // out the whole content without touching the rest of the column.
    m_lines->setSpacing(4);
    column->addLayout(m_lines);
    column->addStretch();

    auto* remove = new QPushButton(QStringLiteral("Delete Folder"), this);
    QPalette palette = remove->palette();
    palette.setColor(QPalette::ButtonText, failureColor());
    remove->setPalette(palette);
    connect(remove, &QPushButton::clicked, this, [this] { m_pane.deleteFolder(m_path); });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(remove);
    bottom->addStretch();
    column->addLayout(bottom);

    // Connected straight to refresh, without the one-turn delay of the pane view, so this can run
    // for a path the pane is about to replace. The path never changes within one editor: another
    // folder gets a new editor.
    connect(&pane, &OutlinePaneModel::changed, this, &OutlineFolderEditor::refresh);
    refresh();
}

// Reads the text back from the labels on show, in layout order, so it reports what refresh last
// put there and not a fresh answer from the model.
QStringList OutlineFolderEditor::explanation() const
{
    QStringList out;
    for (int i = 0; i < m_lines->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(m_lines->itemAt(i)->widget()))
            out.append(label->text());
    return out;
}

void OutlineFolderEditor::refresh()
{
    m_name->setText(folderPath::name(m_path));
    const OutlinePaneModel::Label label = OutlinePaneModel::insideLabel(m_path);
    m_inside->setText(label.text);
    m_inside->setIcon(symbol(label.symbol));
    QMenu* menu = m_inside->menu();
    // Clearing deletes the actions the menu owns, and their connections with them, so repeated
    // refreshes do not stack up handlers.
    menu->clear();
    const auto moveTo = [this](const QString& destination) { m_pane.moveFromEditor(m_path, destination); };
    // An empty destination stands for the top level.
    connect(menu->addAction(QStringLiteral("Top Level")), &QAction::triggered, this, [moveTo] { moveTo({}); });
    const QStringList destinations = m_pane.destinations(m_path);
    if (!destinations.isEmpty())
        menu->addSeparator();
    // Each handler keeps its own copy of the destination, as the list is gone when refresh
    // returns.
    for (const QString& destination : destinations)
        connect(menu->addAction(OutlinePaneModel::displayPath(destination)), &QAction::triggered, this,
                [moveTo, destination] { moveTo(destination); });

    const QStringList lines = m_pane.folderEditorLines(m_pane.count(m_path));
    // takeAt hands over the layout item but not its widget, so both are deleted. Taking index 0
    // until nothing is left avoids skipping items as the rest move up.
    while (QLayoutItem* item = m_lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& line : lines) {
        QLabel* text = secondaryText(line, this);
        text->setWordWrap(true);
        m_lines->addWidget(text);
        // A child added to a parent that is already visible stays hidden until it is shown, which
        // is the case on every refresh after the first.
        text->show();
    }
}

// --- the rename alert ---

OutlineRenameDialog::OutlineRenameDialog(OutlinePaneModel& pane, QWidget* parent)
    : QDialog(parent)
    , m_field(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Rename Folder"));
    // Blocks only the window the dialog belongs to, not the whole application.
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Rename Folder"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    column->addWidget(new QLabel(QStringLiteral("Everything inside the folder moves with it."), this));
    m_field->setPlaceholderText(QStringLiteral("Name"));
    m_field->setText(pane.folderName());
    // The old name starts out selected, so typing replaces it.
    m_field->selectAll();
    // The model holds the name as it is typed, which is why commitRename needs no argument.
    // textEdited reports the user's edits only, not text set by code.
    connect(m_field, &QLineEdit::textEdited, this, [&pane](const QString& text) { pane.setFolderName(text); });
    column->addWidget(m_field);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* rename = buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    rename->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    // Accepting and rejecting are the two ways the dialog answers the model. Closing a dialog that
    // is still visible also rejects it, so cancelRename can arrive after followRename closes it
    // for a rename that the model has already ended.
    connect(this, &QDialog::accepted, &pane, &OutlinePaneModel::commitRename);
    connect(this, &QDialog::rejected, &pane, &OutlinePaneModel::cancelRename);
}

// --- the pane ---

OutlinePaneView::OutlinePaneView(OutlinePaneModel& pane, ItemEditor itemEditor, QWidget* parent)
    : QWidget(parent)
    , m_pane(pane)
    , m_itemEditor(std::move(itemEditor))
    , m_search(new QLineEdit)
    , m_clear(new QToolButton)
    , m_list(new OutlineListView(pane))
    , m_detailHolder(new QVBoxLayout)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    // Keeps either side from being dragged down to nothing; the minimum widths below then hold.
    split->setChildrenCollapsible(false);
    outer->addWidget(split);

    auto* left = new QWidget(split);
    left->setMinimumWidth(240);
    left->setMaximumWidth(380);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QLabel* intro = caption(pane.introText(), left);
    intro->setContentsMargins(8, 8, 8, 8);
    column->addWidget(intro);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(8, 0, 8, 6);
    searchRow->setSpacing(6);
    auto* glass = new QLabel(left);
    glass->setPixmap(symbol(QStringLiteral("magnifyingglass")).pixmap(12, 12));
    searchRow->addWidget(glass);
    // The field, the clear button and the list were created without a parent, so each is given to
    // the left column as it is placed.
    m_search->setParent(left);
    m_search->setFrame(false);
    m_search->setPlaceholderText(pane.searchPlaceholder());
    m_search->setAccessibleName(QStringLiteral("Search"));
    // Only typing reaches the model this way. The setText in refresh does not emit textEdited, so
    // the query is not echoed back.
    connect(m_search, &QLineEdit::textEdited, &pane, &OutlinePaneModel::setQuery);
    searchRow->addWidget(m_search, 1);
    m_clear->setParent(left);
    m_clear->setAutoRaise(true);
    m_clear->setIcon(symbol(QStringLiteral("xmark.circle.fill")));
    m_clear->setToolTip(QStringLiteral("Show the folders again"));
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    connect(m_clear, &QToolButton::clicked, &pane, [&pane] { pane.setQuery({}); });
    searchRow->addWidget(m_clear);
    column->addLayout(searchRow);

    m_list->setParent(left);
    m_list->setAccessibleName(pane.listName());
    column->addWidget(m_list, 1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    bar->setSpacing(4);
    // Makes one bar button, wires it and files it under its command. refresh and command() find
    // the buttons through that map, so a command left out here would give refresh a null pointer.
    const auto add = [&](Command which, const QString& symbolName, const QString& name, const QString& help, auto action) {
        QToolButton* button = barButton(symbolName, name, help, left);
        connect(button, &QToolButton::clicked, &pane, action);
        bar->addWidget(button);
        m_commands[which] = button;
    };
    add(Command::add, QStringLiteral("plus"), QStringLiteral("Add"), pane.addItemHelp(), [&pane] { pane.addItem(); });
    add(Command::addFolder, QStringLiteral("folder.badge.plus"), QStringLiteral("Add folder"),
        QStringLiteral("Add a folder beside the selected one — use a folder's menu to make one inside it"),
        [&pane] { pane.addFolder(); });
    add(Command::duplicate, QStringLiteral("plus.square.on.square"), QStringLiteral("Duplicate"), {}, [&pane] { pane.duplicate(); });
    add(Command::remove, QStringLiteral("minus"), QStringLiteral("Remove"), {}, [this, &pane] {
        // Pressed by keys, Remove may go grey with the row selected next, and the keyboard would
        // go on to whatever follows it: it goes on in the list, on that row.
        const bool byKeys = m_commands[Command::remove]->hasFocus();
        pane.remove();
        // The focus was noted before removing, since the button may lose it as a result.
        // Refreshing now instead of next turn gives the list its new rows before it takes the
        // focus, and clears m_scheduled so the pending refresh does nothing.
        if (byKeys) {
            refresh();
            m_list->setFocus(Qt::TabFocusReason);
        }
    });
    bar->addStretch();
    // The steps match those refresh passes to canMove: -1 is up, 1 is down.
    add(Command::up, QStringLiteral("arrow.up"), QStringLiteral("Move up"), {}, [&pane] { pane.moveBy(-1); });
    add(Command::down, QStringLiteral("arrow.down"), QStringLiteral("Move down"), {}, [&pane] { pane.moveBy(1); });
    column->addLayout(bar);

    auto* right = new QWidget(split);
    right->setMinimumWidth(460);
    m_detailHolder->setParent(nullptr);
    right->setLayout(m_detailHolder);
    m_detailHolder->setContentsMargins(0, 0, 0, 0);
    split->addWidget(left);
    split->addWidget(right);
    // Extra width goes to the right column. The starting split of 280 and 620 respects the limits
    // set above: 240 to 380 on the left, at least 460 on the right.
    split->setStretchFactor(1, 1);
    split->setSizes({280, 620});

    connect(&pane, &OutlinePaneModel::changed, this, &OutlinePaneView::scheduleRefresh);
    connect(&pane, &OutlinePaneModel::renamingChanged, this, &OutlinePaneView::followRename);
    // Has to come after the buttons are added, because it sets the state of those in m_commands.
    refresh();
}

OutlinePaneView::~OutlinePaneView()
{
    // The pane model outlives the widgets torn down after this, which must not call back here.
    disconnect(&m_pane, nullptr, this, nullptr);
}

// Throws if the command has no button; the constructor adds one for each value of Command.
QToolButton* OutlinePaneView::command(Command which) const
{
    return m_commands.at(which);
}

void OutlinePaneView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The model is told first, so the refresh that follows already shows whatever it changed on
    // appearing.
    m_pane.appear();
    refresh();
}

void OutlinePaneView::scheduleRefresh()
{
    // However many changes arrive in one turn, a single refresh runs: the first sets the flag and
    // starts the timer, the others return here.
    if (m_scheduled)
        return;
    m_scheduled = true;
    // A drop or a click in the list changes the pane while the list is still handling it; the
    // rows are rebuilt once that is over.
    QTimer::singleShot(0, this, [this] {
        // A direct call to refresh in the meantime has cleared the flag, and the work is not done
        // twice.
        if (m_scheduled)
            refresh();
    });
}

// Names what the right column should show. A folder "Work" gives "folder:Work", an item gives its
// dragged text, and an empty key means the placeholder, which also covers a selected item that no
// longer exists.
QString OutlinePaneView::detailKey() const
{
    if (const auto folder = m_pane.selectedFolder())
        return QStringLiteral("folder:") + *folder;
    if (const auto id = m_pane.selectedItemId(); id && m_pane.itemExists(*id))
        return m_pane.selection()->dragged();
    return {};
}

void OutlinePaneView::refresh()
{
    m_scheduled = false;
    // Setting the text moves the cursor to the end, so it is left alone while it already agrees
    // with the query, as it does during typing.
    if (m_search->text() != m_pane.query())
        m_search->setText(m_pane.query());
    m_clear->setVisible(m_pane.searching());
    m_list->refresh();

    const bool item = m_pane.selectedItemId().has_value();
    m_commands[Command::duplicate]->setEnabled(item);
    paneKit::setHelp(m_commands[Command::duplicate], m_pane.duplicateHelp());
    m_commands[Command::remove]->setEnabled(m_pane.canRemove());
    paneKit::setHelp(m_commands[Command::remove], m_pane.removeHelp());
    m_commands[Command::up]->setEnabled(m_pane.canMove(-1));
    m_commands[Command::down]->setEnabled(m_pane.canMove(1));
    paneKit::setHelp(m_commands[Command::down], m_pane.arrowHelp());

    const QString key = detailKey();
    // The same key keeps the same widget, so focus and half-typed text in the editor survive a
    // refresh. The pointer is checked too, since it turns null if the widget was destroyed
    // elsewhere.
    if (key == m_detailKey && m_detail)
        return;
    m_detailKey = key;
    if (m_detail) {
        // Leaving the layout does not hide a widget, hence the hide. Deletion waits for the event
        // loop, so a handler of the old editor that is still running can finish.
        m_detailHolder->removeWidget(m_detail);
        m_detail->hide();
        m_detail->deleteLater();
    }
    QWidget* detail = nullptr;
    if (const auto folder = m_pane.selectedFolder()) {
        detail = new OutlineFolderEditor(m_pane, *folder);
    } else if (!key.isEmpty()) {
        // With no folder selected, a non-empty key can only come from the item branch of
        // detailKey, so the id is there to dereference.
        detail = m_itemEditor(*m_pane.selectedItemId());
    }
    // Reached with nothing to edit, and also when the item editor callback returns null.
    if (!detail) {
        detail = new QWidget;
        auto* column = new QVBoxLayout(detail);
        column->setSpacing(8);
        column->addStretch();
        auto* icon = new QLabel(detail);
        icon->setPixmap(symbol(m_pane.placeholderSymbol()).pixmap(34, 34));
        icon->setAlignment(Qt::AlignCenter);
        icon->setEnabled(false);
        column->addWidget(icon);
        QLabel* text = secondaryText(m_pane.placeholderText(), detail);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        column->addStretch();
    }
    m_detail = detail;
    // Adding it to the layout makes the right column its parent, and so its owner.
    m_detailHolder->addWidget(detail);
    detail->show();
}

// Keeps the dialog in step with the model in both directions: opened when a rename begins, closed
// when it ends by whatever route.
void OutlinePaneView::followRename()
{
    if (m_pane.renamingFolder()) {
        if (!m_rename) {
            m_rename = new OutlineRenameDialog(m_pane, this);
            // Deletion on close empties the QPointer, and the next rename then gets a new dialog
            // holding the current name.
            m_rename->setAttribute(Qt::WA_DeleteOnClose);
            // Unlike exec, this returns at once; the answer comes back through accepted and
            // rejected.
            m_rename->open();
        }
    } else if (m_rename) {
        m_rename->close();
    }
}

} // namespace qb
