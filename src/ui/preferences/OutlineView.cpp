/*
 * Draws the outline as a flat list of rows in a tree view and turns clicks, keys and drops into
 * calls on the pane model. The item model holds a copy of the pane's rows, replaced only by
 * refresh, and folder nesting exists only as each row's depth. The delegate works out one geometry
 * per row and uses it for painting, clicks and tool tips alike. The list marks the pane's
 * selection apart from the keyboard's current row, and a flag stops its own updates from being
 * sent back to the pane.
 */
#include "ui/preferences/OutlineView.h"

#include "ui/preferences/PaneKit.h"
#include "ui/windows/TreeKeys.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontDatabase>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <utility>

namespace qb {

namespace {

// One step per level of depth, and also the width of the chevron column that items leave blank.
constexpr int indentStep = 14;
constexpr int margin = 6;

// Scales the point size, so 10 pt becomes 8.5 pt by default; the base font must have been set in
// points.
QFont smallFont(const QFont& base, qreal factor = 0.85)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    return font;
}

QColor tertiaryColor(const QPalette& palette)
{
    QColor colour = palette.color(QPalette::Text);
    colour.setAlphaF(0.4f);
    return colour;
}

QFont titleFont(const QFont& base, const OutlineRowInfo& info)
{
    if (!info.monospacedTitle)
        return base;
    // Family from the system's fixed-width font, size from the list's own, so both kinds of title
    // stay comparable in height.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(base.pointSizeF());
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

// --- the model ---

OutlineItemModel::OutlineItemModel(OutlinePaneModel& pane, QObject* parent)
    : QAbstractListModel(parent)
    , m_pane(pane)
{
    // Taken directly, without a reset, as no view is attached yet.
    m_rows = pane.rows();
}

void OutlineItemModel::refresh()
{
    std::vector<OutlineRowInfo> rows = m_pane.rows();
    // Unchanged rows keep their indexes, so a click that only selects leaves a drag it may
    // start intact.
    if (rows == m_rows)
        return;
    // A reset makes the view forget its selection, its current row and its open folders.
    // OutlineListView::refresh puts them back after calling this.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Gives -1 both for no selection and for a selection that has no row in the list at present.
int OutlineItemModel::rowOf(const std::optional<OutlineSelection>& selection) const
{
    if (!selection)
        return -1;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].selection == *selection)
            return int(i);
    return -1;
}

// A folder row takes the drop itself; an item row passes it to the folder the item is in, so
// dropping on an item files beside it.
QString OutlineItemModel::dropFolder(int row) const
{
    const OutlineRowInfo& row_ = info(row);
    return row_.isFolder() ? row_.path() : row_.itemFolder;
}

int OutlineItemModel::rowCount(const QModelIndex& parent) const
{
    // No row has child rows, whatever hasChildren says about folders.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant OutlineItemModel::data(const QModelIndex& index, int role) const
{
    // An index left from a longer list falls outside the current rows and gets no data.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const OutlineRowInfo& row = info(index.row());
    switch (role) {
    case Qt::DisplayRole: return row.title;
    case Qt::AccessibleDescriptionRole: return row.subtitle;
    // The switch is the row's check to assistive technology, which names it by the row.
    case Qt::CheckStateRole:
        return row.isFolder() ? QVariant() : QVariant(int(row.enabled ? Qt::Checked : Qt::Unchecked));
    default: return {};
    }
}

bool OutlineItemModel::hasChildren(const QModelIndex& parent) const
{
    // A folder's lines follow it in the flat list; to the tree view, and so to assistive
    // technology, a folder is what opens and shuts, with no child rows of its own.
    if (parent.isValid())
        return parent.row() < rowCount() && info(parent.row()).isFolder();
    return rowCount() > 0;
}

// The invalid index is the list's blank area, which accepts drops too. A row can be checked only
// when it is an item whose switch may be changed.
Qt::ItemFlags OutlineItemModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    const OutlineRowInfo& row = info(index.row());
    if (row.draggable)
        flags |= Qt::ItemIsDragEnabled;
    if (!row.isFolder() && row.switchEnabled)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QStringList OutlineItemModel::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

// Writes one line per draggable row, which dropMimeData splits again at the line breaks. Null when
// no row may be dragged, and startDrag then gives up.
QMimeData* OutlineItemModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList texts;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && info(index.row()).draggable)
            texts.append(info(index.row()).selection.dragged());
    if (texts.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setText(texts.join(u'\n'));
    return data;
}

// Looks only at whether there is text and whether the target folder refuses drops; what the text
// says is left to the pane when it is dropped. The blank area, with no valid parent, takes any
// text.
bool OutlineItemModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent) const
{
    if (!data || !data->hasText())
        return false;
    if (parent.isValid() && m_pane.refusesDrops(dropFolder(parent.row())))
        return false;
    return true;
}

bool OutlineItemModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // Empty lines are dropped, so a trailing line break does not count as an entry.
    const QStringList texts = data->text().split(u'\n', Qt::SkipEmptyParts);
    // A drop between rows or below the last one is a drop on the list itself.
    if (parent.isValid())
        return m_pane.take(texts, dropFolder(parent.row()));
    return m_pane.dropOnTopLevel(texts);
}

// --- the delegate ---

OutlineRowDelegate::OutlineRowDelegate(OutlinePaneModel& pane, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_pane(pane)
{
}

// Places the parts of a row. With the left edge at 0 and depth 1, x starts at 6 + 14 = 20. A
// folder then has its chevron at 20, icon at 40 and text at 62; an item has its check box at 34
// and text at 58. Moving a part here moves its click and tool tip areas as well.
OutlineRowDelegate::Geometry OutlineRowDelegate::geometry(const QRect& rect, const OutlineRowInfo& info)
{
    Geometry g;
    int x = rect.left() + margin + info.depth * indentStep;
    const int midY = rect.center().y();
    if (info.isFolder()) {
        g.chevron = QRect(x, midY - 7, indentStep, 14);
        x += indentStep + 6;
        g.icon = QRect(x, midY - 8, 16, 16);
        x += 16 + 6;
    } else {
        x += indentStep;
        g.check = QRect(x, midY - 8, 16, 16);
        x += 16 + 8;
    }
    // The width stops at 0 when a narrow column or a deep row leaves no room.
    g.text = QRect(x, rect.top() + 2, std::max(0, rect.right() - margin - x), rect.height() - 4);
    return g;
}

void OutlineRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Expects the outline's own model directly on the view; with any other, a proxy included,
    // nothing is painted.
    const auto* model = qobject_cast<const OutlineItemModel*>(index.model());
    if (!model)
        return;
    const OutlineRowInfo& info = model->info(index.row());
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    // Draws only the background and the selection; the row's content is painted by hand below.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);

    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette& palette = opt.palette;
    const QColor primary = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = primary;
    secondary.setAlphaF(selected ? 0.8f : 0.6f);
    // On a selected row the faintest text uses the secondary colour, so it stays readable against
    // the highlight.
    const QColor tertiary = selected ? secondary : tertiaryColor(palette);
    const Geometry g = geometry(opt.rect, info);

    painter->save();
    if (info.isFolder()) {
        QStyleOption arrow;
        arrow.rect = g.chevron.adjusted(2, 2, -2, -2);
        arrow.palette = palette;
        arrow.palette.setColor(QPalette::ButtonText, secondary);
        arrow.palette.setColor(QPalette::WindowText, secondary);
        style->drawPrimitive(info.expanded ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight, &arrow,
                             painter, opt.widget);
        paneKit::symbol(info.library ? QStringLiteral("books.vertical") : QStringLiteral("folder")).paint(painter, g.icon);
        const QString count = QString::number(info.count);
        const QFont countFont = smallFont(opt.font, 0.8);
        const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
        painter->setFont(countFont);
        painter->setPen(tertiary);
        painter->drawText(g.text, Qt::AlignRight | Qt::AlignVCenter, count);
        painter->setFont(opt.font);
        painter->setPen(primary);
        // Leaves the count its place at the right: with 200 pixels of text and a count 20 wide,
        // the name is cut to 176.
        const QRect nameRect = g.text.adjusted(0, 0, -(countWidth + 4), 0);
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(opt.font).elidedText(info.title, Qt::ElideRight, nameRect.width()));
    } else {
        QStyleOptionButton check;
        check.rect = g.check;
        check.palette = palette;
        check.state = (info.enabled ? QStyle::State_On : QStyle::State_Off)
                    | (info.switchEnabled ? QStyle::State_Enabled : QStyle::State_None);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, opt.widget);

        const QFont title = titleFont(opt.font, info);
        const QFont small = smallFont(opt.font);
        const QFontMetrics titleMetrics(title);
        const QFontMetrics smallMetrics(small);
        int y = g.text.top();
        painter->setFont(title);
        painter->setPen(info.enabled ? primary : secondary);
        // The 14 pixels kept for a locked item are the 4 of gap and 10 of lock drawn after the
        // name.
        const QString name = titleMetrics.elidedText(info.title, Qt::ElideRight, g.text.width() - (info.locked ? 14 : 0));
        painter->drawText(QRect(g.text.left(), y, g.text.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          name);
        if (info.locked) {
            const int lx = g.text.left() + titleMetrics.horizontalAdvance(name) + 4;
            paneKit::symbol(QStringLiteral("lock")).paint(painter, QRect(lx, y + (titleMetrics.height() - 10) / 2, 10, 10));
        }
        // The line heights and the single pixel between them are the ones sizeHint adds up; change
        // both together or lines are cut off.
        y += titleMetrics.height() + 1;
        painter->setFont(small);
        painter->setPen(secondary);
        painter->drawText(QRect(g.text.left(), y, g.text.width(), smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(info.subtitle, Qt::ElideRight, g.text.width()));
        // Cut from the left, unlike the other lines, so the end of the folder line stays visible.
        // Its text starts 13 pixels in, past the 10-pixel icon and a gap of 3.
        if (!info.folderLine.isEmpty()) {
            y += smallMetrics.height() + 1;
            paneKit::symbol(QStringLiteral("folder")).paint(painter, QRect(g.text.left(), y + 1, 10, 10));
            painter->setPen(tertiary);
            const QRect lineRect(g.text.left() + 13, y, g.text.width() - 13, smallMetrics.height());
            painter->drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter,
                              smallMetrics.elidedText(info.folderLine, Qt::ElideLeft, lineRect.width()));
        }
    }
    painter->restore();
}

// With a title 16 high and small text 13 high, an item needs 16 + 1 + 13 + 8 = 38, or 52 with a
// folder line. A folder needs its text height plus 8 but at least 22, which leaves room for the
// 16-pixel icon. The width is nominal.
QSize OutlineRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const OutlineItemModel*>(index.model());
    if (!model)
        return {};
    const OutlineRowInfo& info = model->info(index.row());
    const QFontMetrics metrics(option.font);
    if (info.isFolder())
        return {200, std::max(22, metrics.height() + 8)};
    const int small = QFontMetrics(smallFont(option.font)).height();
    const int lines = QFontMetrics(titleFont(option.font, info)).height() + 1 + small
                    + (info.folderLine.isEmpty() ? 0 : small + 1);
    return {200, lines + 8};
}

// Acts when the left button is released over the chevron or the check box. Returning true ends the
// handling of the event there; anything else returns false and is left to the view.
bool OutlineRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    auto* outline = qobject_cast<OutlineItemModel*>(model);
    if (!outline || event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // A copy, not a reference: changing the pane can lead to a refresh that replaces the rows
    // while this is still in use.
    const OutlineRowInfo info = outline->info(index.row());
    const Geometry g = geometry(option.rect, info);
    const QPoint at = mouse->position().toPoint();
    // The target is larger than the drawing, 18 by 22 around a chevron of 14 by 14, to make it
    // easier to hit. The check box grows from 16 to 20 each way.
    if (info.isFolder() && g.chevron.adjusted(-2, -4, 2, 4).contains(at)) {
        m_pane.toggle(info.path());
        return true;
    }
    if (!info.isFolder() && g.check.adjusted(-2, -2, 2, 2).contains(at)) {
        // A click on a switch that cannot be changed is still used up, but alters nothing.
        if (info.switchEnabled)
            m_pane.setItemEnabled(info.selection.itemId(), !info.enabled);
        return true;
    }
    return false;
}

bool OutlineRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    const auto* outline = qobject_cast<const OutlineItemModel*>(index.model());
    if (!outline || event->type() != QEvent::ToolTip)
        return false;
    const OutlineRowInfo& info = outline->info(index.row());
    const Geometry g = geometry(option.rect, info);
    QString tip;
    if (info.isFolder() && g.chevron.contains(event->pos()))
        tip = info.expanded ? QStringLiteral("Close this folder") : QStringLiteral("Open this folder");
    else if (!info.isFolder() && g.check.contains(event->pos()))
        tip = info.switchHelp;
    // Over the rest of the row a tip still on show is taken away. Returning true keeps the default
    // tool tip handling out of it.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

// --- the list ---

OutlineListView::OutlineListView(OutlinePaneModel& pane, QWidget* parent)
    : QTreeView(parent)
    , m_pane(pane)
    , m_model(new OutlineItemModel(pane, this))
    , m_noMatch(new QLabel(viewport()))
{
    setModel(m_model);
    setItemDelegate(new OutlineRowDelegate(pane, this));
    setTextElideMode(Qt::ElideRight);
    setHeaderHidden(true);
    // The delegate draws chevrons and indentation from the row's depth, so the tree view's own are
    // off. With items not expandable by the user, opening and shutting goes through the pane;
    // setExpanded in refresh still works.
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    // Folder rows, items and items with a folder line all differ in height, so one row cannot be
    // measured for all.
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Offered as a copy because the view never removes rows itself; they change when the pane
    // does.
    setDefaultDropAction(Qt::CopyAction);
    // Drops land on rows, never between them: a drop files into a folder, it does not reorder.
    setDragDropOverwriteMode(true);
    setMouseTracking(true);

    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setWordWrap(true);
    // The label lies over the viewport, so clicks have to pass through it to the list.
    m_noMatch->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = m_noMatch->palette();
    palette.setColor(QPalette::WindowText, paneKit::secondaryColor(this));
    m_noMatch->setPalette(palette);
    m_noMatch->hide();

    // The selection model exists only once setModel has run, so this has to follow it. While the
    // list updates itself the change is ignored, and losing the current row does not clear the
    // pane's selection.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (m_syncing || !current.isValid())
            return;
        m_pane.setSelection(m_model->info(current.row()).selection);
    });
    refresh();
}

// Brings rows, open folders, selection and the no-match text in step with the pane. The rows come
// first, since every index used afterwards belongs to them.
void OutlineListView::refresh()
{
    // Until this is cleared, changes of current row are the list's own doing and are not passed to
    // the pane as a choice of the user.
    m_syncing = true;
    m_model->refresh();
    // The open folders, told to the tree view only so that assistive technology hears them.
    for (int line = 0; line < m_model->rowCount(); ++line)
        if (m_model->info(line).isFolder())
            setExpanded(m_model->index(line), m_model->info(line).expanded);
    const int row = m_model->rowOf(m_pane.selection());
    if (row >= 0) {
        const QModelIndex index = m_model->index(row);
        // Rebuilt while the user types in the editor beside it, the list marks the row selected
        // and takes no keyboard line: that would tell a screen reader the row has the focus.
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The current row is set only if the list has the focus; otherwise it is removed and just
        // the selection mark remains.
        placeKeyboardLine(hasFocus());
        scrollTo(index);
    } else {
        // Clears the current row along with the selection, as the pane's selection has no row
        // here.
        selectionModel()->clear();
    }
    const QString noMatch = m_pane.noMatchText();
    m_noMatch->setText(noMatch);
    m_noMatch->setVisible(!noMatch.isEmpty());
    m_noMatch->setGeometry(viewport()->rect().adjusted(12, 12, -12, -12));
    m_syncing = false;
    // Told once the rows are the new ones: the lines of the rows before are gone.
    if (m_toTell) {
        // Set by a key press before it changed the pane. The row is looked up anew from the
        // selection, because opening a folder or a new order may have shifted it, and the reset
        // makes sure it is told only once.
        treeKeys::sayChanged(this, m_model->rowOf(m_toTell->first), m_toTell->second);
        m_toTell.reset();
    }
}

// In viewport coordinates; empty when the selection has no row.
QRect OutlineListView::rowRect(const OutlineSelection& selection) const
{
    const int row = m_model->rowOf(selection);
    return row < 0 ? QRect() : visualRect(m_model->index(row));
}

void OutlineListView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    // The label is in no layout, so it has to be fitted by hand, with the same 12-pixel inset as
    // in refresh.
    m_noMatch->setGeometry(viewport()->rect().adjusted(12, 12, -12, -12));
}

// Builds a new menu owned by the given parent. Handlers keep their own copy of the path and run on
// the pane, so they do not depend on a row that a refresh may replace while the menu is open.
QMenu* OutlineListView::folderMenu(const QString& path, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    if (m_pane.isReadOnlyFolder(path)) {
        // A disabled line serves as the explanation, and nothing that would change the folder is
        // offered.
        menu->addAction(QStringLiteral("The standard library ships with the app."))->setEnabled(false);
        return menu;
    }
    OutlinePaneModel* pane = &m_pane;
    connect(menu->addAction(m_pane.newItemHereTitle()), &QAction::triggered, pane, [pane, path] { pane->newItemHere(path); });
    connect(menu->addAction(QStringLiteral("New Folder Here")), &QAction::triggered, pane,
            [pane, path] { pane->newFolderHere(path); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Rename…")), &QAction::triggered, pane, [pane, path] { pane->beginRename(path); });
    QAction* top = menu->addAction(QStringLiteral("Move to Top Level"));
    top->setEnabled(m_pane.canMoveToTopLevel(path));
    connect(top, &QAction::triggered, pane, [pane, path] { pane->move(path, {}); });
    QMenu* into = menu->addMenu(QStringLiteral("Move Into"));
    const QStringList destinations = m_pane.destinations(path);
    // Shown greyed out rather than left out when there is nowhere to move to.
    into->setEnabled(!destinations.isEmpty());
    for (const QString& destination : destinations)
        connect(into->addAction(OutlinePaneModel::displayPath(destination)), &QAction::triggered, pane,
                [pane, path, destination] { pane->move(path, destination); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Delete Folder")), &QAction::triggered, pane,
            [pane, path] { pane->deleteFolder(path); });
    return menu;
}

void OutlineListView::startDrag(Qt::DropActions supportedActions)
{
    const QModelIndex index = currentIndex();
    // Checked again here because the current row may be one that cannot be dragged.
    if (!index.isValid() || !m_model->info(index.row()).draggable)
        return;
    QMimeData* data = m_model->mimeData({index});
    if (!data)
        return;
    // Refers into the model's rows, so it is used only before exec, which runs its own event loop
    // where a drop can lead to new rows.
    const OutlineRowInfo& info = m_model->info(index.row());
    QPixmap image;
    if (info.isFolder()) {
        const QFontMetrics metrics(font());
        // The width is 16 of icon, 6 of gap, the title and 8 at the end: a title 60 wide gives 90.
        // The height is at least 18, the icon with a pixel above and below.
        const QSize logical(22 + metrics.horizontalAdvance(info.title) + 8, std::max(18, metrics.height() + 4));
        // Made in device pixels and then marked with the ratio, so it is sharp on dense screens:
        // 90 by 18 at ratio 2 is 180 by 36.
        image = QPixmap(logical * devicePixelRatioF());
        image.setDevicePixelRatio(devicePixelRatioF());
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paneKit::symbol(QStringLiteral("folder")).paint(&painter, QRect(0, 1, 16, 16));
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRect(22, 0, logical.width() - 22, logical.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, info.title);
    } else {
        image = viewport()->grab(visualRect(index));
    }
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data from here on.
    drag->setMimeData(data);
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(8, 8));
    // Copy is used whenever it is allowed; otherwise the actions offered are passed on as they
    // are.
    drag->exec(supportedActions & Qt::CopyAction ? Qt::CopyAction : supportedActions, Qt::CopyAction);
}

// Takes over the left and right arrows, Space and Select on a current row. Everything else,
// including any key with a modifier other than the keypad's, goes to the tree view.
void OutlineListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || (event->modifiers() & ~Qt::KeypadModifier)) {
        QTreeView::keyPressEvent(event);
        return;
    }
    const int row = current.row();
    // Describes a line by its kind, state and depth, which lets treeKeys work out steps through a
    // tree that the model holds as a flat list.
    const auto lines = [this](int line) {
        const OutlineRowInfo& info = m_model->info(line);
        return treeKeys::Line{info.isFolder(), info.expanded, info.depth};
    };
    std::optional<treeKeys::Step> step;
    switch (event->key()) {
    case Qt::Key_Right:
        step = treeKeys::right(row, m_model->rowCount(), lines);
        break;
    case Qt::Key_Left:
        step = treeKeys::left(row, lines);
        break;
    case Qt::Key_Space:
    case Qt::Key_Select: {
        // Copied, as the rows may be replaced while the switch is being changed.
        const OutlineRowInfo info = m_model->info(row);
        if (!info.isFolder() && info.switchEnabled) {
            QAccessible::State changed;
            // Marks that the checked state changed, not what it became: it is true for switching
            // off as well.
            changed.checked = true;
            // Stored before the pane is changed, so that it is in place whenever the refresh
            // comes.
            m_toTell = {info.selection, changed};
            m_pane.setItemEnabled(info.selection.itemId(), !info.enabled);
        }
        // Accepted even on a folder or a fixed switch, so the tree view does not act on the key
        // itself.
        event->accept();
        return;
    }
    default:
        QTreeView::keyPressEvent(event);
        return;
    }
    event->accept();
    // Each case that gets this far has set the step; the others have returned.
    switch (step->kind) {
    case treeKeys::Step::Kind::none:
        return;
    case treeKeys::Step::Kind::open:
    case treeKeys::Step::Kind::close: {
        QAccessible::State changed;
        changed.expanded = true;
        m_toTell = {m_model->info(row).selection, changed};
        m_pane.toggle(m_model->info(row).path());
        return;
    }
    case treeKeys::Step::Kind::go:
        // The pane's selection follows the keyboard, as with ↑ and ↓.
        setCurrentIndex(m_model->index(step->row));
        scrollTo(m_model->index(step->row));
        return;
    }
}

// Moves the keyboard's current row onto the pane's selection, or removes it, without altering
// which row is marked selected.
void OutlineListView::placeKeyboardLine(bool onSelection)
{
    const int row = onSelection ? m_model->rowOf(m_pane.selection()) : -1;
    const QModelIndex line = row >= 0 ? m_model->index(row) : QModelIndex();
    if (line == currentIndex())
        return;
    // The earlier value is put back rather than false, because refresh calls this with the flag
    // already set and still needs it afterwards.
    const bool syncing = std::exchange(m_syncing, true);
    selectionModel()->setCurrentIndex(line, QItemSelectionModel::NoUpdate);
    m_syncing = syncing;
}

void OutlineListView::focusInEvent(QFocusEvent* event)
{
    // Done before the base class handles the focus, as that may pick a current row of its own when
    // there is none.
    placeKeyboardLine(true);
    const bool had = currentIndex().isValid();
    QTreeView::focusInEvent(event);
    // Spoken only if the line was on the selection before the base class ran, not for a row the
    // base class chose.
    if (had)
        treeKeys::sayLanded(this);
}

void OutlineListView::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    // A menu of the list's own keeps its line; the keyboard comes straight back.
    if (event->reason() != Qt::PopupFocusReason)
        placeKeyboardLine(false);
}

// Only folders have a menu; on items and blank space the event is left without one.
void OutlineListView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid() || !m_model->info(index.row()).isFolder())
        return;
    QMenu* menu = folderMenu(m_model->info(index.row()).path(), this);
    // popup returns at once, so the menu has to outlive this call and deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace qb
