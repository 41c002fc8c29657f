/*
 * Shows sections of tickable items as a searchable, foldable list, flattened into one model of
 * lines. A new search or fold asks a serial queue for a fresh listing while the old lines stay on
 * view; the newest request's result is swapped in on the main thread, with the ticks made
 * meanwhile added to its counts. A tick passes from click or key through the model to the
 * checklist, and links from each ref to its groups move the counts it touches. Lines point at rows
 * they do not own, so a listing keeps those rows alive for as long as its lines are used.
 */
#include "ui/windows/ItemChecklistView.h"

#include "models/FolderPath.h"
#include "ui/preferences/PaneKit.h"
#include "util/AppIdentity.h"
#include "util/SerialQueue.h"

#include <algorithm>
#include <utility>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int indentPerLevel = 16;
constexpr int margin = 16;
constexpr int detailWidth = 300;
/// The most an item's title takes of its line, so that a name as long as a pasted page leaves
/// its detail room; the whole title is the line's tip.
constexpr int titleWidth = 360;

QColor secondaryColour() { return QColor(0x6e, 0x6e, 0x73); }
QColor tertiaryColour() { return QColor(0xa1, 0xa1, 0xa6); }
QColor warningColour() { return QColor(0xc3, 0x5a, 0x00); }

QFrame* rule(QFrame::Shape shape)
{
    auto* line = new QFrame;
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QPushButton* smallButton(const QString& text)
{
    auto* button = new QPushButton(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setPointSizeF(9);
    button->setFont(font);
    return button;
}

/// A small magnifying glass, drawn so it shows without an icon theme.
QIcon searchIcon(const QColor& colour)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 3.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QRectF(5, 5, 16, 16));
    painter.drawLine(QPointF(19, 19), QPointF(27, 27));
    return QIcon(pixmap);
}

QString chevron(bool open) { return open ? QStringLiteral("▾") : QStringLiteral("▸"); }

QString sectionSymbol(ItemCategory category)
{
    switch (category) {
    case ItemCategory::actions:
        return QStringLiteral("✦");
    case ItemCategory::triggers:
        return QStringLiteral("⚡");
    case ItemCategory::variables:
        return QStringLiteral("{}");
    case ItemCategory::abbreviations:
        return QStringLiteral("⌶");
    }
    return {};
}

/// The sizes of the lines are given for the desktop's usual 9-point font; a larger desktop font
/// scales them, and the lines' heights with them.
constexpr double designPoints = 9.0;

// With a 12-point desktop font, 10.5 becomes 10.5 × 12 / 9 = 14. A font set in pixels reports no
// positive point size, and the points are then used as given.
double scaled(const QFont& base, double points)
{
    const double size = base.pointSizeF();
    return size > 0 ? points * size / designPoints : points;
}

// `font` must be the desktop's base font, not one this function has returned: its size is the
// scale, so a font passed through twice would be scaled twice.
QFont sized(QFont font, double points, QFont::Weight weight = QFont::Normal)
{
    font.setPointSizeF(scaled(font, points));
    font.setWeight(weight);
    return font;
}

// The family is the system's fixed one but the scale still comes from `base`, so fixed and
// proportional text on a line grow together.
QFont fixed(const QFont& base, double points, QFont::Weight weight = QFont::Normal)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(scaled(base, points));
    font.setWeight(weight);
    return font;
}

using Kind = ItemChecklistLines::Kind;

/// Draws the lines, and takes their clicks: a header or folder folds, its "All" and "None"
/// tick its group; an item line ticks or unticks its row.
class LineDelegate : public QStyledItemDelegate {
public:
    explicit LineDelegate(ItemChecklistView& view) : QStyledItemDelegate(&view), m_view(view) {}

    // Gives heights only, as the single column takes its width from the view. The figures have to
    // agree with the insets in the paint methods, or text is cut off or drifts from its line.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto& line = lineAt(index);
        const QFont base = option.font;
        switch (line.kind) {
        case Kind::header:
            return {0, QFontMetrics(sized(base, 10.5, QFont::DemiBold)).height() + 12};
        case Kind::folder:
            // At least 16 pixels of content, which leaves room for the 14-pixel folder symbol when
            // the font is small.
            return {0, std::max(QFontMetrics(sized(base, 9, QFont::DemiBold)).height(), 16) + 8};
        case Kind::item: {
            // Measured once: the list asks again for every line that comes into sight.
            if (!m_itemHeight) {
                // The 6 pixels are the 3 that `paintItem` leaves above and below. Both heights are
                // set here together, since `m_noteHeight` is read only once `m_itemHeight` has a
                // value. A 17-pixel font beside a 16-pixel box gives 23, and a note adds its own
                // line.
                m_itemHeight = std::max(QFontMetrics(fixed(base, 9.5)).height(), checkSize(option.widget)) + 6;
                m_noteHeight = QFontMetrics(sized(base, 8)).height() + 1;
            }
            return {0, *m_itemHeight + (line.row && line.row->note ? m_noteHeight : 0)};
        }
        case Kind::footnote:
        case Kind::empty: {
            // The option's rectangle can be narrower than the list when a size is asked for, so
            // the viewport's width is the least taken. At 600 pixels the text gets 600 − 32 − 22 =
            // 546, the width a footnote is painted in.
            const int width = std::max(option.rect.width(), viewportWidth()) - 2 * margin - 22;
            const QFont font = sized(base, line.kind == Kind::empty ? 10 : 8);
            // The text wraps within `width`, held to at least 50 pixels, in a box so tall that its
            // height sets no limit.
            const QRect bounds = QFontMetrics(font).boundingRect(QRect(0, 0, std::max(width, 50), 100000),
                                                                 Qt::TextWordWrap, line.text);
            return {0, bounds.height() + (line.kind == Kind::empty ? 2 * margin : 14)};
        }
        }
        return {};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto& line = lineAt(index);
        painter->save();
        if (option.state & QStyle::State_HasFocus) {
            // The line the keyboard is on.
            QColor wash = option.palette.color(QPalette::Highlight);
            // The pen takes the colour before its alpha is lowered, which gives a solid outline
            // round a faint fill. The extra pixel taken off the right and bottom makes room for
            // the outline, which `drawRect` draws one pixel beyond the rectangle there.
            painter->setPen(wash);
            wash.setAlpha(40);
            painter->setBrush(wash);
            painter->drawRect(option.rect.adjusted(margin / 2, 0, -margin / 2 - 1, -1));
        }
        const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
        switch (line.kind) {
        case Kind::header:
        case Kind::folder:
            paintGroup(painter, option, line, area);
            break;
        case Kind::item:
            paintItem(painter, option, line, area);
            break;
        case Kind::footnote:
            painter->setFont(sized(option.font, 8));
            painter->setPen(tertiaryColour());
            // The 22-pixel indent is the one `sizeHint` takes off the width. Were the two to
            // differ, the text could wrap to more lines than were measured.
            painter->drawText(area.adjusted(22, 0, 0, -10), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, line.text);
            break;
        case Kind::empty:
            painter->setFont(sized(option.font, 10));
            painter->setPen(secondaryColour());
            painter->drawText(area.adjusted(0, margin, 0, -margin), Qt::TextWordWrap | Qt::AlignCenter, line.text);
            break;
        }
        painter->restore();
    }

    // Acts when the left button is released. Presses and double-clicks are claimed without doing
    // anything, so a double-click acts once for each of its two releases.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const auto& line = lineAt(index);
        const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
        const QPoint at = mouse->position().toPoint();
        switch (line.kind) {
        case Kind::header:
        case Kind::folder: {
            // The same rectangles are used for painting, so a click lands on the word that is
            // seen.
            const auto [all, none] = groupButtons(option, area);
            // A click on a word that has nothing to change is still used up here, so that it does
            // not fold the group instead.
            if (all.contains(at)) {
                if (line.count.canTickAll())
                    m_view.tickAll(*line.rows, true);
            } else if (none.contains(at)) {
                if (line.count.canTickNone())
                    m_view.tickAll(*line.rows, false);
            } else {
                // Hands over a copy of the key, which does not depend on the line staying in place
                // while the fold is handled.
                m_view.fold(QString(line.foldKey));
            }
            return true;
        }
        case Kind::item:
            if (line.row && line.row->isSelectable) {
                const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
                // Goes through the model, as the space key does in `toggle`, so the counts and the
                // `ticked` signal follow from either.
                model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            }
            return true;
        case Kind::footnote:
        case Kind::empty:
            break;
        }
        return false;
    }

private:
    // The cast holds only while the list shows an `ItemChecklistLines` directly; a proxy model
    // between them would break it. The reference is good until the listing is next replaced.
    static const ItemChecklistLines::Line& lineAt(const QModelIndex& index)
    {
        return static_cast<const ItemChecklistLines*>(index.model())->line(index.row());
    }

    int viewportWidth() const { return m_view.list()->viewport()->width(); }

    static int checkSize(const QWidget* widget)
    {
        return QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
    }

    /// The "All" and "None" of a group line, at its trailing edge.
    static std::pair<QRect, QRect> groupButtons(const QStyleOptionViewItem& option, const QRect& area)
    {
        const QFontMetrics metrics(sized(option.font, 9));
        const int noneWidth = metrics.horizontalAdvance(QStringLiteral("None")) + 12;
        const int allWidth = metrics.horizontalAdvance(QStringLiteral("All")) + 12;
        // `QRect::right()` is the last pixel inside, hence the + 1. With a right edge of 583 and a
        // width of 40, "None" covers 544 to 583, and "All" ends just before it at 543.
        const QRect none(area.right() - noneWidth + 1, area.top(), noneWidth, area.height());
        const QRect all(none.left() - allWidth, area.top(), allWidth, area.height());
        return {all, none};
    }

    // Draws from left to right with `x` as the pen's place: each part is drawn at `x`, which then
    // moves on by the part's width and a gap. The count comes last and uses whatever font the
    // branch above it has set.
    void paintGroup(QPainter* painter, const QStyleOptionViewItem& option, const ItemChecklistLines::Line& line,
                    const QRect& area) const
    {
        const bool header = line.kind == Kind::header;
        const bool searching = m_view.lines()->isSearching();
        const bool open = m_view.lines()->isOpen(line.foldKey);
        QRect text = area.adjusted(line.depth * indentPerLevel, header ? 4 : 2, 0, header ? -4 : 0);
        int x = text.left();
        if (header) {
            painter->setFont(sized(option.font, 10.5, QFont::DemiBold));
            // In a search two spaces stand where the arrow would be, as nothing folds then. The
            // folder branch needs no such case, because a search lists no folder lines.
            const QString title = (searching ? QStringLiteral("  ") : chevron(open) + u' ') +
                                  sectionSymbol(line.category) + u' ' + itemCategory::title(line.category);
            painter->setPen(option.palette.color(QPalette::Text));
            painter->drawText(QRect(x, text.top(), text.width(), text.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
            x += painter->fontMetrics().horizontalAdvance(title) + 6;
            painter->setFont(fixed(option.font, 9));
        } else {
            painter->setFont(sized(option.font, 9));
            painter->setPen(secondaryColour());
            const QString arrow = chevron(open);
            painter->drawText(QRect(x, text.top(), text.width(), text.height()), Qt::AlignLeft | Qt::AlignVCenter, arrow);
            x += painter->fontMetrics().horizontalAdvance(arrow) + 4;
            const QPixmap folder = paneKit::symbol(QStringLiteral("folder")).pixmap(14, 14);
            painter->drawPixmap(x, text.top() + (text.height() - 14) / 2, folder);
            x += 18;
            painter->setFont(sized(option.font, 9, QFont::DemiBold));
            painter->setPen(option.palette.color(QPalette::Text));
            // A long folder name is cut with "…" before it reaches its count and "All".
            const QString count = m_view.checklist().countText(line.count);
            // Measured in the regular font the count is drawn with, not in the bold one the
            // painter holds at this point.
            const int countWidth = QFontMetrics(sized(option.font, 9)).horizontalAdvance(count) + 6;
            // What is left for the name between `x` and "All". With "All" at 500, a count width of
            // 46 and `x` at 80, it is 500 − 6 − 46 − 80 = 368. On a narrow line this can fall
            // below zero, which the `std::max` below catches.
            const int room = groupButtons(option, area).first.left() - 6 - countWidth - x;
            const QString name = painter->fontMetrics().elidedText(folderPath::name(line.text), Qt::ElideRight, std::max(room, 0));
            painter->drawText(QRect(x, text.top(), text.width(), text.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
            x += painter->fontMetrics().horizontalAdvance(name) + 6;
            painter->setFont(sized(option.font, 9));
        }
        painter->setPen(secondaryColour());
        painter->drawText(QRect(x, text.top(), text.right() - x, text.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          ItemChecklist::countText(line.count, searching));

        const auto [all, none] = groupButtons(option, area);
        painter->setFont(sized(option.font, 9));
        // The words are coloured by the same two tests that decide whether a click on them does
        // anything.
        painter->setPen(line.count.canTickAll() ? option.palette.color(QPalette::Link) : tertiaryColour());
        painter->drawText(all, Qt::AlignCenter, QStringLiteral("All"));
        painter->setPen(line.count.canTickNone() ? option.palette.color(QPalette::Link) : tertiaryColour());
        painter->drawText(none, Qt::AlignCenter, QStringLiteral("None"));
    }

    void paintItem(QPainter* painter, const QStyleOptionViewItem& option, const ItemChecklistLines::Line& line,
                   const QRect& area) const
    {
        // `list` gives each item line its row, so the pointer is used without a check.
        const ItemChecklist::Row& row = *line.row;
        const QRect inner = area.adjusted(line.depth * indentPerLevel, 3, 0, -3);
        const int box = checkSize(option.widget);
        // Triggers are shown in the proportional font, the other kinds in the fixed one.
        // `sizeHint` measures with the fixed font whichever it is, as the heights are shared by
        // all item lines.
        const QFont titleFont = line.category == ItemCategory::triggers ? sized(option.font, 9.5, QFont::Medium)
                                                                        : fixed(option.font, 9.5, QFont::Medium);
        const int topHeight = std::max(QFontMetrics(titleFont).height(), box);

        QStyleOptionButton check;
        // The box is centred on the title's line, not on the whole row, so a note below does not
        // pull it down. With a top height of 20 and a box of 16 it starts 2 pixels lower.
        check.rect = QRect(inner.left(), inner.top() + (topHeight - box) / 2, box, box);
        // The tick is asked of the checklist at each painting and is not kept in the line, so a
        // repaint is enough to show a change.
        check.state = (row.isSelectable ? QStyle::State_Enabled : QStyle::State_None) |
                      (m_view.checklist().isOn(row.ref) ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, option.widget);

        int x = inner.left() + box + 8;
        int right = inner.right();
        // A search has no folder lines to say where a row belongs, so the row carries its path at
        // the trailing edge. It is placed first because `right` then marks the end of the room for
        // title and detail.
        if (m_view.lines()->isSearching() && !row.folder.isEmpty()) {
            painter->setFont(sized(option.font, 8));
            painter->setPen(tertiaryColour());
            // The folder keeps its end, and at most half the line.
            const QString path =
                painter->fontMetrics().elidedText(ItemChecklist::pathText(row.folder), Qt::ElideLeft, (right - x) / 2);
            const int width = painter->fontMetrics().horizontalAdvance(path);
            painter->drawText(QRect(right - width, inner.top(), width, topHeight), Qt::AlignRight | Qt::AlignVCenter, path);
            right -= width + 8;
        }
        painter->setFont(titleFont);
        painter->setPen(row.isSelectable ? option.palette.color(QPalette::Text) : secondaryColour());
        // The title gets the room that is left, up to `titleWidth`. The lower bound turns a
        // negative room into an empty one.
        const QString title = painter->fontMetrics().elidedText(row.title, Qt::ElideRight, std::clamp(right - x, 0, titleWidth));
        painter->drawText(QRect(x, inner.top(), right - x, topHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
        const int titleEnd = x + painter->fontMetrics().horizontalAdvance(title) + 6;
        // The detail follows the title as drawn, after any cut, and is skipped when the title has
        // used up the line.
        if (!row.detail.isEmpty() && titleEnd < right) {
            painter->setFont(sized(option.font, 8.5));
            painter->setPen(secondaryColour());
            const QString detail =
                painter->fontMetrics().elidedText(row.detail, Qt::ElideRight, std::min(detailWidth, right - titleEnd));
            painter->drawText(QRect(titleEnd, inner.top(), right - titleEnd, topHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              detail);
        }
        if (row.note) {
            painter->setFont(sized(option.font, 8));
            painter->setPen(row.isSelectable ? warningColour() : tertiaryColour());
            // The note runs to `inner.right()`, not to `right`: the folder path stands on the line
            // above and takes no room from it.
            painter->drawText(QRect(x, inner.top() + topHeight + 1, inner.right() - x, inner.bottom() - topHeight),
                              Qt::AlignLeft | Qt::AlignTop,
                              painter->fontMetrics().elidedText(*row.note, Qt::ElideRight, inner.right() - x));
        }
    }

    ItemChecklistView& m_view;
    mutable std::optional<int> m_itemHeight;
    mutable int m_noteHeight = 0;
};

} // namespace

ItemChecklistLines::ItemChecklistLines(ItemChecklist& checklist, QObject* parent)
    : QAbstractListModel(parent), m_checklist(checklist)
{
}

int ItemChecklistLines::rowCount(const QModelIndex& parent) const
{
    // The list is flat. The tree view also asks for the children of each line, and a valid parent
    // has none.
    return parent.isValid() ? 0 : int(m_listing.m_lines.size());
}

// Answers from the line and its row, while the tick is asked of the checklist each time. Roles
// that suit one kind of line give an empty value on the others, so a caller can ask any line for
// any role.
QVariant ItemChecklistLines::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Line& l = line(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return l.kind == Kind::item ? l.row->title : l.text;
    case Qt::ToolTipRole:
        if (l.kind != Kind::item)
            return {};
        return l.row->detail.isEmpty() ? l.row->title : l.row->title + u'\n' + l.row->detail;
    case Qt::CheckStateRole:
        if (l.kind != Kind::item)
            return {};
        return int(m_checklist.isOn(l.row->ref) ? Qt::Checked : Qt::Unchecked);
    case Qt::AccessibleTextRole:
        return accessibleName(l);
    case Qt::AccessibleDescriptionRole:
        return accessibleDescription(l);
    case kindRole:
        return int(l.kind);
    case depthRole:
        return l.depth;
    case detailRole:
        return l.kind == Kind::item ? l.row->detail : QString();
    case noteRole:
        return l.kind == Kind::item && l.row->note ? QVariant(*l.row->note) : QVariant();
    case selectableRole:
        return l.kind == Kind::item && l.row->isSelectable;
    case countRole:
        return l.kind == Kind::header || l.kind == Kind::folder ? QVariant(ItemChecklist::countText(l.count, isSearching()))
                                                                : QVariant();
    case openRole:
        // Items, footnotes and the empty text have no fold key and so read as not open.
        return !l.foldKey.isEmpty() && isOpen(l.foldKey);
    case categoryRole:
        return json::rawValue(l.category);
    case pathRole:
        return l.kind == Kind::item && isSearching() ? ItemChecklist::pathText(l.row->folder) : QString();
    case canTickAllRole:
        return l.count.canTickAll();
    case canTickNoneRole:
        return l.count.canTickNone();
    default:
        return {};
    }
}

QString ItemChecklistLines::accessibleName(const Line& l) const
{
    switch (l.kind) {
    case Kind::header:
        return itemCategory::title(l.category) + QStringLiteral(", ") + ItemChecklist::countText(l.count, isSearching())
            + QStringLiteral(" ticked");
    case Kind::folder:
        return folderPath::name(l.text) + QStringLiteral(", ") + ItemChecklist::countText(l.count, isSearching())
            + QStringLiteral(" ticked");
    case Kind::item: {
        if (!l.row->title.isEmpty())
            return l.row->title;
        // The line draws no title; a screen reader still says what it is.
        if (l.category == ItemCategory::abbreviations)
            return QStringLiteral("Abbreviation with nothing to type");
        // `section` drops what stands before the first space, so "1 trigger" would become "Trigger
        // with no name". The remaining noun must not be empty, as its first letter is replaced.
        QString noun = itemCategory::counted(l.category, 1).section(u' ', 1);
        noun[0] = noun[0].toUpper();
        return noun + QStringLiteral(" with no name");
    }
    case Kind::footnote:
    case Kind::empty:
        return l.text;
    }
    return {};
}

QString ItemChecklistLines::accessibleDescription(const Line& l) const
{
    // In a search neither "Open" nor "Folded" is told, since the groups cannot be folded then.
    if (l.kind == Kind::header || l.kind == Kind::folder)
        return isSearching() ? QString() : isOpen(l.foldKey) ? QStringLiteral("Open") : QStringLiteral("Folded");
    if (l.kind != Kind::item)
        return {};
    QStringList parts;
    if (!l.row->detail.isEmpty())
        parts << l.row->detail;
    if (l.row->note)
        parts << *l.row->note;
    if (!l.row->isSelectable)
        parts << QStringLiteral("Cannot be ticked");
    if (isSearching() && !l.row->folder.isEmpty())
        parts << ItemChecklist::pathText(l.row->folder);
    return parts.join(QStringLiteral(". "));
}

Qt::ItemFlags ItemChecklistLines::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return Qt::NoItemFlags;
    const Line& l = line(index.row());
    // Every line but the empty list's text is a stop of the arrows, so the keyboard and a screen
    // reader meet what the eye does, a row that cannot be ticked and its reason included.
    if (l.kind == Kind::empty)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (l.kind == Kind::item && l.row->isSelectable)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// Refuses what cannot be ticked, so callers need not have checked. A change goes first to the
// checklist, then to the counts, and then to the view through the signals.
bool ItemChecklistLines::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= rowCount())
        return false;
    const Line& l = line(index.row());
    if (l.kind != Kind::item || !l.row->isSelectable)
        return false;
    // A copy: the host's redraw may list the lines again.
    const ItemRef ref = l.row->ref;
    const bool on = value.toInt() == Qt::Checked;
    // The counts move by the refs `setOn` hands back, not by the one asked for, so a ref that did
    // not change must not be among them.
    counted(m_checklist.setOn(ref, on), on);
    // Tells of this line only. The group lines whose counts moved are redrawn by the view when it
    // gets `ticked`.
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT ticked();
    return true;
}

// Lists the lines first and counts them in a second pass. It reads nothing but its arguments, so
// it can run on the queue with a checklist of its own. When `stopped` turns true the listing comes
// back half counted, and the caller has to drop it.
ItemChecklistLines::Listing ItemChecklistLines::list(const ItemChecklist& checklist, const ItemChecklist::Stopped& stopped)
{
    Listing listing;
    // Search state and folds are copied in, so a listing goes on describing its own lines after
    // the checklist has moved on.
    listing.m_searching = checklist.isSearching();
    listing.m_folded = checklist.folded();
    std::vector<Line>& lines = listing.m_lines;
    // A deque, because lines hold pointers to its elements: adding at the end leaves earlier
    // elements where they are, which a vector would not promise.
    std::deque<std::vector<ItemChecklist::Row>>& kept = listing.m_rows;

    // `rows` are the section's own, or what a search found in it.
    auto listSection = [&](const ItemChecklist::Section& section, const std::vector<ItemChecklist::Row>& rows) {
        const bool open = checklist.isOpen(section.category);
        // The folder outline is used only outside a search, and only if at least one row has a
        // folder. Otherwise the rows are listed one after another at depth 0.
        const bool filed = !listing.m_searching &&
                           std::any_of(rows.cbegin(), rows.cend(),
                                       [](const ItemChecklist::Row& row) { return !row.folder.isEmpty(); });
        // The headers' places are kept so that totals can be taken without a pass over all the
        // lines.
        listing.m_headers.push_back(int(lines.size()));
        // The header points at all the section's rows even when it is folded, so its count and its
        // "All" and "None" cover rows that have no line.
        lines.push_back(Line{.kind = Kind::header,
                             .category = section.category,
                             .foldKey = ItemChecklist::foldKey(section.category),
                             .rows = &rows});
        // A folded section is its header alone; its footnote is left out with its rows.
        if (!open)
            return;
        if (!filed) {
            for (const ItemChecklist::Row& row : rows)
                lines.push_back(Line{.kind = Kind::item, .category = section.category, .row = &row});
        } else {
            std::vector<ItemChecklist::Line> outline = checklist.lines(section);
            // Lines point into this vector, so it must not grow past its reserve: a reallocation
            // would move the rows away from under them. An outline of 2 folders and 5 items
            // reserves 5. The folders add to the deque meanwhile, which leaves this reference
            // good.
            std::vector<ItemChecklist::Row>& items = kept.emplace_back();
            items.reserve(std::size_t(std::count_if(outline.cbegin(), outline.cend(),
                                                    [](const ItemChecklist::Line& line) { return !line.isFolder; })));
            for (ItemChecklist::Line& line : outline) {
                if (line.isFolder) {
                    // The folder's rows are moved into the listing, because `outline` ends with
                    // this block while the line goes on pointing at them.
                    lines.push_back(Line{.kind = Kind::folder,
                                         .category = section.category,
                                         .text = line.path,
                                         .foldKey = ItemChecklist::foldKey(section.category, line.path),
                                         .depth = line.depth,
                                         .rows = &kept.emplace_back(std::move(line.rows))});
                } else {
                    items.push_back(std::move(*line.row));
                    lines.push_back(
                        Line{.kind = Kind::item, .category = section.category, .depth = line.depth, .row = &items.back()});
                }
            }
        }
        if (section.footnote)
            lines.push_back(Line{.kind = Kind::footnote, .category = section.category, .text = *section.footnote});
    };

    if (listing.m_searching) {
        // A search makes rows of its own. They are moved into the listing before `found` goes; the
        // category and the footnote's text are copied into the lines.
        std::vector<ItemChecklist::Section> found = checklist.shown(stopped);
        for (ItemChecklist::Section& section : found)
            listSection(section, kept.emplace_back(std::move(section.rows)));
    } else {
        // Unsearched, the lines point into the sections themselves, which the listing shares:
        // no row is copied, however long the file.
        listing.m_sections = checklist.sharedSections();
        for (const ItemChecklist::Section& section : *listing.m_sections)
            if (!section.rows.empty())
                listSection(section, section.rows);
    }
    if (lines.empty())
        lines.push_back(Line{.kind = Kind::empty, .text = checklist.emptyText()});

    // The one full count: from here on a tick moves only the counts of the groups it touches.
    std::size_t counted = 0;
    // Counts each header and folder over its selectable rows and records where each ref was
    // counted. A row in a folder is met at least twice, for its header and for its folder, and so
    // gets a link for each.
    for (std::size_t at = 0; at < lines.size(); ++at) {
        Line& line = lines[at];
        if (!line.rows)
            continue;
        for (const ItemChecklist::Row& row : *line.rows) {
            // Asked once in 4096 rows, counted across all groups, so that many small groups do not
            // put off the look.
            if (stopped && ++counted % 4096 == 0 && stopped())
                return listing;
            // A row that cannot be ticked enters no count and gets no link, which keeps `total` to
            // what "All" can reach.
            if (!row.isSelectable)
                continue;
            ++line.count.total;
            if (checklist.isOn(row.ref))
                ++line.count.ticked;
            auto first = listing.m_firstLink.find(row.ref);
            if (first == listing.m_firstLink.end())
                first = listing.m_firstLink.insert(row.ref, -1);
            listing.m_links.push_back(Listing::Link{int(at), *first});
            *first = int(listing.m_links.size() - 1);
        }
    }
    return listing;
}

// Walks the ref's chain and changes the ticked count of each group on it. A ref that is not in
// this listing, such as one a search left out, changes nothing.
void ItemChecklistLines::Listing::move(const ItemRef& ref, int step)
{
    const auto first = m_firstLink.constFind(ref);
    if (first == m_firstLink.cend())
        return;
    for (int link = *first; link >= 0; link = m_links[std::size_t(link)].next)
        m_lines[std::size_t(m_links[std::size_t(link)].line)].count.ticked += step;
}

void ItemChecklistLines::Listing::catchUp(const ItemRefs& changed, const ItemRefs& countedWith,
                                          const ItemChecklist::IsOn& isOn)
{
    for (const ItemRef& ref : changed) {
        // Compares the ticks now with those the listing was counted with. A ref ticked since gives
        // 1 − 0 = +1; one ticked and then unticked again gives 0 and is passed over.
        const int step = int(isOn(ref)) - int(countedWith.contains(ref));
        if (step != 0)
            move(ref, step);
    }
}

// Without `countedWith` the counts are taken as they stand, so the listing must have been counted
// with the present ticks. The listing it replaces is returned, which leaves it to the caller where
// to free it.
ItemChecklistLines::Listing ItemChecklistLines::adopt(Listing listing, const std::optional<ItemRefs>& countedWith)
{
    if (countedWith && m_changedSince)
        listing.catchUp(*m_changedSince, *countedWith, [this](const ItemRef& ref) { return m_checklist.isOn(ref); });
    // The record belongs to one awaited listing. From here on ticks move the new listing's counts
    // directly.
    m_changedSince.reset();
    // The swap lies between the two reset calls, so the view gives up its old indices before the
    // rows behind them are exchanged.
    beginResetModel();
    std::swap(m_listing, listing);
    endResetModel();
    return listing;
}

// Starts an empty record, dropping one begun for an earlier request. That loses nothing: the newer
// request takes its own copy of the ticks.
void ItemChecklistLines::awaitListing() { m_changedSince.emplace(); }

// Leaves the model with no lines, so nothing in it points at rows that the caller is about to
// free.
ItemChecklistLines::Listing ItemChecklistLines::release()
{
    beginResetModel();
    Listing out = std::exchange(m_listing, {});
    endResetModel();
    return out;
}

// Lists on the calling thread and frees the old listing there too, so a long list holds up the
// caller.
void ItemChecklistLines::rebuild() { adopt(list(m_checklist)); }

void ItemChecklistLines::remember(const ItemRefs& changed)
{
    // With no listing awaited there is nothing to catch up with, and no record is kept.
    if (!m_changedSince)
        return;
    if (m_changedSince->isEmpty())
        *m_changedSince = changed;
    else
        m_changedSince->unite(changed);
}

// `changed` must hold just the refs whose tick really changed: each moves its groups by one, and a
// ref that was already so would put the counts wrong. The lines on view are moved as well as the
// record, since they stay up until the new listing comes.
void ItemChecklistLines::counted(const ItemRefs& changed, bool on)
{
    remember(changed);
    for (const ItemRef& ref : changed)
        m_listing.move(ref, on ? 1 : -1);
}

void ItemChecklistLines::tickAll(const std::vector<ItemRef>& refs, bool on)
{
    counted(m_checklist.setOn(refs, on), on);
    Q_EMIT ticked();
}

void ItemChecklistLines::tickShown(bool on)
{
    // In a search the buttons act on what was found. Otherwise they act on the whole checklist
    // through one call, without gathering the refs.
    if (m_listing.m_searching) {
        tickAll(shownRefs(), on);
        return;
    }
    // The changed refs are kept for a listing still being made, which was counted with the earlier
    // ticks.
    remember(m_checklist.setEveryOn(on));
    // Every row is now ticked, or none is: each group's count follows without a ref looked up.
    for (Line& line : m_listing.m_lines)
        if (line.rows)
            line.count.ticked = on ? line.count.total : 0;
    Q_EMIT ticked();
}

// Compares addresses, not contents, so `rows` has to be the vector a line points at. With a single
// header and no search, that header's rows are all there are.
bool ItemChecklistLines::isEveryRow(const std::vector<ItemChecklist::Row>& rows) const
{
    return !m_listing.m_searching && m_listing.m_headers.size() == 1
        && m_listing.m_lines[std::size_t(m_listing.m_headers.front())].rows == &rows;
}

// Adds up the headers alone, as a folder's rows are in its header's count already. A section of 10
// with a folder of 4 gives 10, not 14.
ItemChecklist::Count ItemChecklistLines::shownCount() const
{
    ItemChecklist::Count all;
    for (const int header : m_listing.m_headers) {
        all.ticked += m_listing.m_lines[std::size_t(header)].count.ticked;
        all.total += m_listing.m_lines[std::size_t(header)].count.total;
    }
    return all;
}

// Reads the headers' rows, so each is taken once and those in folded folders are included. The
// reserve fits because `total` counts the selectable rows.
std::vector<ItemRef> ItemChecklistLines::shownRefs() const
{
    std::vector<ItemRef> refs;
    refs.reserve(std::size_t(shownCount().total));
    for (const int header : m_listing.m_headers)
        for (const ItemChecklist::Row& row : *m_listing.m_lines[std::size_t(header)].rows)
            if (row.isSelectable)
                refs.push_back(row.ref);
    return refs;
}

// One queue serves all the views, so a listing that is no longer wanted has to stop early to let
// the next one begin.
SerialQueue& ItemChecklistView::listingQueue()
{
    // Kept for the process, so that no window waits on it as it closes.
    static SerialQueue* const queue = new SerialQueue(identity::qualified(u".items.lines"));
    return *queue;
}

namespace {

/// Frees a listing on the queue: a long one takes as long to free as to make.
void freeLater(ItemChecklistLines::Listing listing)
{
    // A short listing is freed right here, as the parameter goes out of scope.
    if (listing.lines().size() < 4096)
        return;
    auto held = std::make_shared<ItemChecklistLines::Listing>(std::move(listing));
    ItemChecklistView::listingQueue().post([held]() mutable { held.reset(); });
}

} // namespace

// The checklist asks `m_ticks` each time and keeps no ticks of its own, so a change on the host's
// side shows at the next painting. When `listed` is given, the checklist has no sections until the
// first `rebuild`; until then the lines live on what the listing holds.
ItemChecklistView::ItemChecklistView(Sections sections, Ticks ticks, ItemChecklist::SetOn setOn,
                                     ItemChecklist::SetEveryOn setEveryOn, std::optional<ItemChecklistLines::Listing> listed, QWidget* parent)
    // The sections are fetched by each `rebuild`: the lines keep what they show.
    : QWidget(parent),
      m_sections(std::move(sections)),
      m_ticks(std::move(ticks)),
      m_checklist(ItemChecklist::SharedSections(), [this](const ItemRef& ref) { return m_ticks().contains(ref); },
                  std::move(setOn), std::move(setEveryOn))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 10);
    bar->setSpacing(8);
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setAccessibleName(QStringLiteral("Search items"));
    m_search->setAccessibleDescription(QStringLiteral("Down arrow goes to the list"));
    m_search->installEventFilter(this);
    m_search->setClearButtonEnabled(true);
    m_search->setFrame(false);
    m_search->addAction(searchIcon(secondaryColour()), QLineEdit::LeadingPosition);
    // Each change of the text asks for a new listing. The one before it is given up, so fast
    // typing does not pile up finished work.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_checklist.setQuery(text);
        rebuild();
    });
    bar->addWidget(m_search, 1);
    auto* divider = rule(QFrame::VLine);
    divider->setFixedHeight(14);
    bar->addWidget(divider);
    m_all = smallButton(QStringLiteral("All"));
    m_none = smallButton(QStringLiteral("None"));
    connect(m_all, &QPushButton::clicked, this, [this] { m_lines->tickShown(true); });
    connect(m_none, &QPushButton::clicked, this, [this] { m_lines->tickShown(false); });
    bar->addWidget(m_all);
    bar->addWidget(m_none);
    layout->addLayout(bar);
    layout->addWidget(rule(QFrame::HLine));

    m_lines = new ItemChecklistLines(m_checklist, this);
    // The view brings itself up to date before passing the signal on, so a listener finds the
    // buttons and counts already right.
    connect(m_lines, &ItemChecklistLines::ticked, this, [this] {
        refresh();
        Q_EMIT ticked();
    });
    m_list = new QTreeView;
    m_list->setModel(m_lines);
    // The list does not own its delegate; the delegate's parent is this view.
    m_list->setItemDelegate(new LineDelegate(*this));
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setHeaderHidden(true);
    // Arrows and indents are drawn by the delegate from each line's depth, so the tree's own are
    // turned off.
    m_list->setRootIsDecorated(false);
    m_list->setIndentation(0);
    m_list->setFrameShape(QFrame::NoFrame);
    // The current line alone marks where the keyboard is. A selection beside it would be a second
    // mark with no meaning here.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->setAccessibleName(QStringLiteral("Items"));
    m_list->setAccessibleDescription(
        QStringLiteral("Space ticks or unticks; on a section or folder, all of it. Left and Right fold and unfold."));
    m_list->installEventFilter(this);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolling by line needs the height of the lines in sight only, not of every line.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QTreeView { background: transparent; }"));
    layout->addWidget(m_list, 1);
    if (!listed) {
        // The first lines are listed here: a window's own items, or a file listed beforehand
        // against a state that has since changed.
        m_checklist.setSections(m_sections());
        listed = ItemChecklistLines::list(m_checklist);
    }
    // Adopted without a set of ticks, so its counts are used as they are: a listing made
    // beforehand must match the ticks at this moment.
    m_lines->adopt(std::move(*listed));
    showListing();
}

ItemChecklistView::~ItemChecklistView()
{
    // Work on a listing no one will take stops at its next look.
    ++*m_requests;
    // The model is emptied first, while the list that shows it still exists, and its listing is
    // then given up for freeing.
    freeLater(m_lines->release());
}

void ItemChecklistView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_search->setFocus();
}

// Gives −1 when no line is current, as after a reset, which clears the current index.
int ItemChecklistView::currentLine() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() && current.row() < m_lines->rowCount() ? current.row() : -1;
}

// Takes the keys that mean something here and returns false for the rest, so that the widget goes
// on handling them.
bool ItemChecklistView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::FocusIn) {
        // Come to by Tab or ↓, the list starts on its first line, drawn as the keyboard's.
        if (currentLine() < 0 && m_lines->rowCount() > 0 && (m_lines->flags(m_lines->index(0)) & Qt::ItemIsEnabled))
            m_list->setCurrentIndex(m_lines->index(0));
        else
            treeKeys::sayLanded(m_list);
        // The focus event is only looked at; the list still has to handle it.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // A key with a modifier keeps its usual meaning. The keypad's flag is let through, because
    // arrows on the keypad carry it.
    if (key->modifiers() & ~(Qt::KeypadModifier))
        return QWidget::eventFilter(watched, event);
    if (watched == m_search) {
        if (key->key() != Qt::Key_Down)
            return false;
        // The focus event this causes comes back to the filter above, which puts the keyboard on
        // the first line if none is current.
        m_list->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (watched != m_list)
        return QWidget::eventFilter(watched, event);
    const int row = currentLine();
    switch (key->key()) {
    case Qt::Key_Space:
    case Qt::Key_Select:
        if (row >= 0)
            toggle(row);
        // Used up even with no current line, so that the tree does not act on the key itself.
        return true;
    case Qt::Key_Left:
        step(row, treeKeys::left(row, keyLines()));
        return true;
    case Qt::Key_Right:
        step(row, treeKeys::right(row, m_lines->rowCount(), keyLines()));
        return true;
    case Qt::Key_Up:
        // Above the first line is the search field.
        if (row <= 0) {
            m_search->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        // Further down, the tree moves up by itself.
        return false;
    default:
        return false;
    }
}

void ItemChecklistView::toggle(int row)
{
    const auto& line = m_lines->line(row);
    if (line.kind == Kind::item) {
        if (!line.row->isSelectable)
            return;
        const QModelIndex index = m_lines->index(row);
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        m_lines->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        announce(row, true);
    } else if (line.kind == Kind::header || line.kind == Kind::folder) {
        // Nothing in the group can change, so nothing is done and nothing is announced.
        if (!line.count.canTickAll() && !line.count.canTickNone())
            return;
        // Ticks the whole group while `canTickAll` holds and unticks it otherwise.
        tickAll(*line.rows, line.count.canTickAll());
        announce(row, false);
    }
}

// The function returned reads the lines when it is called, not now, so it should be used before
// the listing is replaced.
treeKeys::Lines ItemChecklistView::keyLines() const
{
    // Asked of the checklist, which a fold changes at once, not of the lines it is still listing.
    return [this](int row) {
        const auto& line = m_lines->line(row);
        const bool group = line.kind == Kind::header || line.kind == Kind::folder;
        // A section's header holds its lines at depth 0.
        return treeKeys::Line{group, group && !m_checklist.isFolded(line.foldKey),
                              line.kind == Kind::header ? -1 : line.depth};
    };
}

void ItemChecklistView::step(int row, const treeKeys::Step& step)
{
    switch (step.kind) {
    case treeKeys::Step::Kind::none:
        return;
    case treeKeys::Step::Kind::open:
    case treeKeys::Step::Kind::close:
        // What a search found is listed whole: nothing folds meanwhile.
        if (m_checklist.isSearching())
            return;
        // Kept because the new listing resets the model and the current line with it; `arrived`
        // finds the group again by this key.
        m_keptGroup = m_lines->line(row).foldKey;
        fold(m_keptGroup);
        return;
    case treeKeys::Step::Kind::go:
        // Moves the keyboard line and then brings it into sight.
        m_list->setCurrentIndex(m_lines->index(step.row));
        m_list->scrollTo(m_lines->index(step.row));
        return;
    }
}

void ItemChecklistView::announce(int row, bool checkedChanged)
{
    QAccessible::State changed;
    // In this kind of event a set flag names the state that changed, not its new value. A group
    // passes false, as its own line has no tick.
    changed.checked = checkedChanged;
    treeKeys::sayChanged(m_list, row, changed);
}

void ItemChecklistView::fold(const QString& key)
{
    m_checklist.fold(key);
    rebuild();
}

// Fetches the sections anew and has them listed on the queue. Until `arrived` gets the result the
// old lines stay usable, ticks included.
void ItemChecklistView::rebuild()
{
    m_checklist.setSections(m_sections());
    // Raising the shared number cancels the request before it, whose work compares the number with
    // its own. `m_awaited` notes which result this side still wants.
    const quint64 request = ++*m_requests;
    m_awaited = request;
    // The record of changes starts in the same call that copies the ticks, so no tick can fall
    // between the two.
    m_lines->awaitListing();
    // All the queue reads: the sections, shared and never changed, and copies of the search,
    // the folding and the ticks, which share their data until this side changes them.
    listingQueue().post([requests = m_requests, request, view = QPointer(this), sections = m_checklist.sharedSections(),
                         query = m_checklist.query(), folded = m_checklist.folded(), ticks = ItemRefs(m_ticks())] {
        const ItemChecklist::Stopped stopped = [&requests, request] { return requests->load() != request; };
        if (stopped())
            return;
        // A checklist for this job alone: it reads the copied ticks and gets no function for
        // changing them, as listing only asks.
        ItemChecklist asked(sections, [&ticks](const ItemRef& ref) { return ticks.contains(ref); }, {});
        asked.setQuery(query);
        asked.setFolded(folded);
        auto listing = std::make_shared<ItemChecklistLines::Listing>(ItemChecklistLines::list(asked, stopped));
        // If `list` stopped early its result is incomplete. The number only grows, so a request
        // found out of date there is still out of date here, and the part-made listing goes no
        // further.
        if (stopped())
            return;
        // Posted to the application object because the view may be gone by then. The guarded
        // pointer is looked at on the main thread, where the view is deleted, so it cannot vanish
        // between the test and the call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [view, request, listing, ticks] {
                if (view)
                    view->arrived(request, std::move(*listing), ticks);
                else
                    freeLater(std::move(*listing));
            },
            Qt::QueuedConnection);
    });
}

void ItemChecklistView::arrived(quint64 request, ItemChecklistLines::Listing listing, const ItemRefs& countedWith)
{
    // A listing may have been finished and posted just before a newer request was made. If 4
    // arrives while 5 is awaited, 4 is dropped and the lines wait for 5.
    if (request != m_awaited) {
        freeLater(std::move(listing));
        return;
    }
    m_awaited = 0;
    // The reset sends the list back to the top, so the position is read before it and put back
    // after.
    const int scroll = m_list->verticalScrollBar()->value();
    // `countedWith` is the copy of the ticks the queue counted with, from which `adopt` finds what
    // changed since. The listing that was on view is what gets freed.
    freeLater(m_lines->adopt(std::move(listing), countedWith));
    m_list->verticalScrollBar()->setValue(scroll);
    // The keyboard stays on the group it folded or unfolded: one pass over the lines, made only
    // after a fold from the keyboard, and ended at the group.
    if (!m_keptGroup.isEmpty()) {
        for (int row = 0; row < m_lines->rowCount(); ++row) {
            const auto& line = m_lines->line(row);
            if ((line.kind == Kind::header || line.kind == Kind::folder) && line.foldKey == m_keptGroup) {
                // The reset left no current line, so it is set again on the same group, wherever
                // that now stands.
                m_list->setCurrentIndex(m_lines->index(row));
                m_list->scrollTo(m_lines->index(row));
                break;
            }
        }
        m_keptGroup.clear();
    }
    showListing();
    Q_EMIT listed();
}

void ItemChecklistView::showListing()
{
    // Asks the lines, not the search field: the tips describe what is listed now, which can lag
    // behind the text typed.
    const bool searching = m_lines->isSearching();
    m_all->setToolTip(searching ? QStringLiteral("Tick everything the search found") : QStringLiteral("Tick everything"));
    m_none->setToolTip(searching ? QStringLiteral("Untick everything the search found") : QStringLiteral("Untick everything"));
    refresh();
}

void ItemChecklistView::tickAll(const std::vector<ItemChecklist::Row>& rows, bool on)
{
    // A file of one kind: its section's All and None are the list's, taken whole.
    if (m_lines->isEveryRow(rows)) {
        // With one section, its "All" means the same as the bar's, and the shorter way needs no
        // list of refs.
        m_lines->tickShown(on);
        return;
    }
    // Only refs that can be ticked are passed on, the same rows the group's count is made of.
    m_lines->tickAll(ItemChecklist::selectableRefs(rows), on);
}

void ItemChecklistView::refresh()
{
    // The lines draw their ticks and counts as they are painted: a redraw of what is in sight
    // shows them, where a change told for every line would have the list measure every line.
    m_list->viewport()->update();
    // Taken from the headers' running counts, so a tick costs no pass over the rows. Both buttons
    // are off when nothing is listed that they could change.
    const ItemChecklist::Count all = m_lines->shownCount();
    m_all->setEnabled(all.canTickAll());
    m_none->setEnabled(all.canTickNone());
}

} // namespace qb
