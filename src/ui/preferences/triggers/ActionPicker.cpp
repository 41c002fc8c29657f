/*
 * Draws a button that names one action and runs the popup in which another can be picked. The
 * model holds the query, the browsed folder, the highlight and the open state; the widgets pass it
 * keys, typing, hovering and clicks, and redraw when it emits changed. The popup is made on the
 * first click, then hidden and reused. Rows keeps the list last shown, and RowDelegate paints it
 * together with the model's highlight. Opening and hiding are reported to the model, so both sides
 * agree on whether the popup is open.
 */
#include "ui/preferences/triggers/ActionPicker.h"

#include "models/FolderPath.h"
#include "ui/preferences/PaneKit.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

using namespace paneKit;

namespace {

constexpr int popupWidth = 340;
constexpr int popupHeight = 320;

// The base font has to be sized in points, because pointSizeF is -1 for a font sized in pixels. A
// 10 point base at scale 0.8 gives 8 points.
QFont captionFont(const QFont& base, qreal scale)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * scale);
    return font;
}

QFont monospacedFont(const QFont& base)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(base.pointSizeF());
    return font;
}

// Sets the alpha to 0.6 outright, replacing whatever alpha the secondary colour had.
QColor tertiaryColor(const QWidget* widget)
{
    QColor color = secondaryColor(widget);
    color.setAlphaF(0.6);
    return color;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    // A plain frame line is drawn in the WindowText colour, so that role is given the softer Mid
    // colour.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Mid));
    line->setPalette(palette);
    return line;
}

/// A one-line label that cuts its text to its width at the chosen end.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(Qt::TextElideMode mode, QWidget* parent)
        : QLabel(parent), m_mode(mode)
    {
        // With Ignored the layout disregards the width hint, so a long path neither widens the row
        // nor stops it from shrinking.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // The text goes into m_full and not into QLabel, so text() stays empty and fullText is the one
    // to ask. The tooltip carries the uncut text.
    void setFullText(const QString& text)
    {
        m_full = text;
        setToolTip(text);
        update();
    }
    [[nodiscard]] const QString& fullText() const { return m_full; }

protected:
    // Cuts the text anew on every paint, so a resize needs no extra handling.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        painter.drawText(contentsRect(), Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(m_full, m_mode, contentsRect().width()));
    }
    [[nodiscard]] QSize sizeHint() const override { return {80, fontMetrics().height()}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {20, fontMetrics().height()}; }

private:
    Qt::TextElideMode m_mode;
    QString m_full;
};

} // namespace

// --- the button ---------------------------------------------------------------------------

ActionPicker::ActionPicker(AppState& state, const QString& current, QWidget* parent)
    : QPushButton(parent), m_model(new ActionPickerModel(state, current, this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, &ActionPicker::showPopup);
    // Serves both sides: the button repaints its label, and the popup, once it exists, follows the
    // model's open state. Hiding it calls closePopup through hideEvent, by which time the model is
    // already closed.
    connect(m_model, &ActionPickerModel::changed, this, [this] {
        setToolTip(m_model->label());
        update();
        if (m_popup) {
            if (m_model->isOpen())
                m_popup->refresh();
            else
                m_popup->hide();
        }
    });
    connect(m_model, &ActionPickerModel::chosen, this, &ActionPicker::chosen);
    setToolTip(m_model->label());
}

// The popup has no parent, so nothing else deletes it. It must also go before the model it refers
// to, which is a child of this button and is destroyed later, in the QObject destructor.
ActionPicker::~ActionPicker()
{
    delete m_popup;
}

QSize ActionPicker::sizeHint() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    // The label is painted by hand and not set as the button's text, so its width is measured here
    // from the model.
    const QSize content(fontMetrics().horizontalAdvance(m_model->label()) + 4 + 6 + 12, fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

void ActionPicker::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Text and icon are cleared and only the bevel is drawn by the style; chevron and label follow
    // below.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(4, 0, -4, 0);
    const int chevron = 12;
    // Rectangles include their right edge, hence the + 1: with content.right() at 200, the chevron
    // covers 189 to 200 and the text ends at 179.
    const QRect chevronRect(content.right() - chevron + 1, content.center().y() - chevron / 2, chevron, chevron);
    symbol(QStringLiteral("chevron.up.chevron.down")).paint(&painter, chevronRect, Qt::AlignCenter,
                                                           isEnabled() ? QIcon::Normal : QIcon::Disabled);
    QRect textRect = content;
    textRect.setRight(chevronRect.left() - 6 - 4);
    QColor color = m_model->isMissing() ? warningColor() : palette().color(QPalette::ButtonText);
    // Disabled wins over missing, so a disabled button does not show the warning colour.
    if (!isEnabled())
        color = palette().color(QPalette::Disabled, QPalette::ButtonText);
    painter.setPen(color);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(m_model->label(), Qt::ElideRight, textRect.width()));
}

void ActionPicker::showPopup()
{
    if (!m_popup)
        m_popup = new ActionPickerPopup(*m_model);
    // The model is opened before refresh so that the popup is filled from the opened state, and it
    // is moved before show so that it does not appear elsewhere first.
    m_model->openPopup();
    m_popup->refresh();
    m_popup->move(popupPosition(this, QSize(popupWidth, popupHeight)));
    m_popup->show();
}

// --- the popup's rows ---------------------------------------------------------------------

class ActionPickerPopup::Rows : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces all rows in one model reset, which also makes the view drop its scroll position.
    // The searching flag changes with them because it affects row heights.
    void setRows(std::vector<ActionPickerModel::Row> rows, bool searching)
    {
        beginResetModel();
        m_rows = std::move(rows);
        m_searching = searching;
        endResetModel();
    }
    // Does no range check; the index must come from a row of the current list.
    [[nodiscard]] const ActionPickerModel::Row& row(int index) const { return m_rows[std::size_t(index)]; }
    [[nodiscard]] bool searching() const { return m_searching; }

    [[nodiscard]] int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(m_rows.size()))
            return {};
        const ActionPickerModel::Row& row = m_rows[std::size_t(index.row())];
        if (role == Qt::DisplayRole)
            return row.isFolder() ? row.folderName() : row.action().name;
        if (role == Qt::ToolTipRole && !row.isFolder())
            return row.action().description;
        return {};
    }

private:
    std::vector<ActionPickerModel::Row> m_rows;
    bool m_searching = false;
};

class ActionPickerPopup::RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(ActionPickerModel& model, Rows& rows, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_rows(rows)
    {
    }

    // Has to match the layout in paint: 10 is the 5 pixel margin above and below, and 1 is the gap
    // before the path line. With a 17 pixel line and a 14 pixel caption, a row is 27 high, or 42
    // with its path.
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QFont base = option.font;
        int height = QFontMetrics(base).height();
        const ActionPickerModel::Row& row = m_rows.row(index.row());
        if (showsPath(row))
            height += 1 + QFontMetrics(captionFont(base, 0.8)).height();
        return {popupWidth - 12, height + 10};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const ActionPickerModel::Row& row = m_rows.row(index.row());
        const QWidget* widget = option.widget;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The highlight comes from the model and not from the view's selection, so pointer and
        // keyboard share a single one.
        if (index.row() == m_model.highlight()) {
            QColor accent = option.palette.color(QPalette::Highlight);
            accent.setAlphaF(0.25);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            painter->fillPath(shape, accent);
        }
        const QRect inner = option.rect.adjusted(8, 5, -8, -5);
        const QFont base = option.font;
        const QColor primary = option.palette.color(QPalette::Text);
        const QColor secondary = secondaryColor(widget);
        // The free right edge, moved left as each trailing item is drawn. In a folder row starting
        // at 300, the chevron takes 291 to 300 and leaves 282; a count 14 wide takes 269 to 282
        // and leaves 260.
        int right = inner.right();

        if (row.isFolder()) {
            const int icon = 16;
            symbol(QStringLiteral("folder")).paint(painter, QRect(inner.left(), inner.center().y() - icon / 2, icon, icon));
            // The chevron, then the count, from the trailing edge.
            const int chevron = 10;
            symbol(QStringLiteral("chevron.right"))
                .paint(painter, QRect(right - chevron + 1, inner.center().y() - chevron / 2, chevron, chevron));
            right -= chevron + 8;
            const QFont caption = captionFont(base, 0.85);
            const QString count = QString::number(row.count());
            const int countWidth = QFontMetrics(caption).horizontalAdvance(count);
            painter->setFont(caption);
            painter->setPen(secondary);
            painter->drawText(QRect(right - countWidth + 1, inner.top(), countWidth, inner.height()),
                              Qt::AlignVCenter | Qt::AlignRight, count);
            right -= countWidth + 8;
            painter->setFont(base);
            painter->setPen(primary);
            // The width is kept from going negative when the trailing items use up the row.
            const QRect nameRect(inner.left() + icon + 8, inner.top(), std::max(0, right - inner.left() - icon - 8 - 4),
                                 inner.height());
            painter->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                              QFontMetrics(base).elidedText(row.folderName(), Qt::ElideRight, nameRect.width()));
            // This branch returns early, so it needs its own restore to balance the save above.
            painter->restore();
            return;
        }

        const Action& action = row.action();
        const QFont small = captionFont(base, 0.8);
        if (!action.enabled) {
            const QString off = QStringLiteral("off");
            const int width = QFontMetrics(small).horizontalAdvance(off);
            painter->setFont(small);
            painter->setPen(warningColor());
            painter->drawText(QRect(right - width + 1, inner.top(), width, inner.height()),
                              Qt::AlignVCenter | Qt::AlignRight, off);
            right -= width + 4;
        }
        const QFont mono = monospacedFont(base);
        const int lineHeight = QFontMetrics(base).height();
        const QRect first(inner.left(), inner.top(), std::max(0, right - inner.left() - 4), lineHeight);
        painter->setFont(mono);
        painter->setPen(primary);
        // Measured after cutting, so the description starts behind what is really drawn.
        const QString keyword = QFontMetrics(mono).elidedText(action.name, Qt::ElideRight, first.width());
        painter->drawText(first, Qt::AlignVCenter | Qt::AlignLeft, keyword);
        const int keywordWidth = QFontMetrics(mono).horizontalAdvance(keyword);
        // The description needs more than the 6 pixel gap. With 268 pixels, a keyword of 80 leaves
        // 182 for it, while one of 262 leaves none and the description is dropped.
        if (!action.description.isEmpty() && keywordWidth + 6 < first.width()) {
            const QRect rest = first.adjusted(keywordWidth + 6, 0, 0, 0);
            painter->setFont(base);
            painter->setPen(secondary);
            painter->drawText(rest, Qt::AlignVCenter | Qt::AlignLeft,
                              QFontMetrics(base).elidedText(action.description, Qt::ElideRight, rest.width()));
        }
        if (showsPath(row)) {
            const QRect second(inner.left(), first.bottom() + 2, first.width(), QFontMetrics(small).height());
            painter->setFont(small);
            painter->setPen(tertiaryColor(widget));
            // Cut on the left, so the innermost folder stays readable.
            painter->drawText(second, Qt::AlignVCenter | Qt::AlignLeft,
                              QFontMetrics(small).elidedText(folderPath::displayed(row.path), Qt::ElideLeft, second.width()));
        }
        painter->restore();
    }

private:
    // Asked by both sizeHint and paint, so that a row has room for the path exactly when one is
    // drawn. While browsing, the breadcrumb gives the folder; an action outside any folder has no
    // path to show.
    [[nodiscard]] bool showsPath(const ActionPickerModel::Row& row) const
    {
        return !row.isFolder() && m_rows.searching() && !folderPath::components(row.path).isEmpty();
    }

    ActionPickerModel& m_model;
    Rows& m_rows;
};

// --- the popup ------------------------------------------------------------------------------

ActionPickerPopup::ActionPickerPopup(ActionPickerModel& model, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_model(model)
{
    setFrameShape(QFrame::StyledPanel);
    setFixedSize(popupWidth, popupHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(10, 8, 10, 8);
    searchRow->setSpacing(6);
    auto* glass = new QLabel(this);
    glass->setPixmap(symbol(QStringLiteral("magnifyingglass")).pixmap(14, 14));
    searchRow->addWidget(glass);
    m_search = new QLineEdit(this);
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Search actions…"));
    // The keys for moving through the list are caught here, since the search field keeps the
    // keyboard focus while the list and the back button refuse it.
    m_search->installEventFilter(this);
    searchRow->addWidget(m_search, 1);
    column->addLayout(searchRow);
    column->addWidget(divider(this));

    m_breadcrumbRow = new QWidget(this);
    auto* crumbColumn = new QVBoxLayout(m_breadcrumbRow);
    crumbColumn->setContentsMargins(0, 0, 0, 0);
    crumbColumn->setSpacing(0);
    auto* crumb = new QHBoxLayout;
    crumb->setContentsMargins(10, 5, 10, 5);
    crumb->setSpacing(4);
    auto* back = new QToolButton(m_breadcrumbRow);
    back->setAutoRaise(true);
    back->setIcon(symbol(QStringLiteral("chevron.left")));
    back->setIconSize(QSize(12, 12));
    back->setToolTip(QStringLiteral("Up one folder"));
    back->setFocusPolicy(Qt::NoFocus);
    crumb->addWidget(back);
    auto* path = new ElidedLabel(Qt::ElideLeft, m_breadcrumbRow);
    path->setFont(captionFont(font(), 0.85));
    QPalette secondary = path->palette();
    secondary.setColor(QPalette::WindowText, secondaryColor(path));
    path->setPalette(secondary);
    // Stored as a plain QLabel because ElidedLabel is known only in this source file; refresh
    // casts it back, so nothing else may be assigned here.
    m_breadcrumb = path;
    crumb->addWidget(path, 1);
    crumbColumn->addLayout(crumb);
    crumbColumn->addWidget(divider(m_breadcrumbRow));
    column->addWidget(m_breadcrumbRow);
    connect(back, &QToolButton::clicked, this, [this] { m_model.goUp(); });

    m_pages = new QStackedWidget(this);
    m_empty = new QLabel(m_pages);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setTextFormat(Qt::PlainText);
    QPalette emptyPalette = m_empty->palette();
    emptyPalette.setColor(QPalette::WindowText, secondaryColor(m_empty));
    m_empty->setPalette(emptyPalette);
    m_pages->addWidget(m_empty);

    m_rows = new Rows(this);
    m_list = new QListView(m_pages);
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new RowDelegate(m_model, *m_rows, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // No selection, because the delegate paints the highlight itself and a second mark could
    // disagree with it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    // The entered signal used for hovering is emitted only with mouse tracking on.
    m_list->setMouseTracking(true);
    // Rows that show a path are taller than the others, so the view must ask for each height.
    m_list->setUniformItemSizes(false);
    m_list->setSpacing(1);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setContentsMargins(5, 5, 5, 5);
    m_pages->addWidget(m_list);
    column->addWidget(m_pages, 1);

    connect(m_list, &QListView::entered, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        // Raised before setHighlight because a refresh set off by it runs inside that call.
        // Lowered afterwards for the case where no refresh came.
        m_pointerHighlight = true;
        m_model.setHighlight(index.row());
        m_pointerHighlight = false;
    });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            m_model.choose(m_rows->row(index.row()));
    });
    // textEdited reports only the user's typing, so the setText in refresh does not come back as a
    // new query.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setQuery(text); });
    connect(&m_model, &ActionPickerModel::focusSearch, this, [this] {
        // openPopup is called before the popup is shown, so a focus request made then would come
        // too early. It waits for the next turn of the event loop, and is dropped if the popup is
        // hidden by that time.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                m_search->setFocus(Qt::PopupFocusReason);
        });
    });
}

// Brings every widget in line with the model, but touches the text, the rows and the scroll
// position only when they differ from what is shown.
void ActionPickerPopup::refresh()
{
    // setText moves the caret to the end, so setting an equal text would disturb typing in the
    // middle of the query.
    if (m_search->text() != m_model.query())
        m_search->setText(m_model.query());
    m_breadcrumbRow->setVisible(m_model.showsBreadcrumb());
    static_cast<ElidedLabel*>(m_breadcrumb)->setFullText(m_model.breadcrumb());
    std::vector<ActionPickerModel::Row> rows = m_model.rows();
    // Read now, because rows may be moved from below.
    const bool empty = rows.empty();
    // Rebuilt only when the rows themselves change, so hovering does not reset the list.
    QStringList ids;
    for (const auto& row : rows)
        ids.append(row.isFolder() ? row.id() + u' ' + QString::number(row.count())
                                  : row.id() + u' ' + row.action().description + (row.action().enabled ? u'+' : u'-'));
    const bool searching = m_model.isSearching();
    if (ids != m_shownIds || searching != m_rows->searching() || m_model.folder() != m_shownFolder) {
        m_rows->setRows(std::move(rows), searching);
        m_shownIds = ids;
        m_shownFolder = m_model.folder();
        // The reset lost the scroll position, so the highlight counts as not yet shown and is
        // scrolled to again below.
        m_shownHighlight = -1;
    }
    m_empty->setText(m_model.emptyText());
    m_pages->setCurrentWidget(empty ? static_cast<QWidget*>(m_empty) : m_list);
    // A moved highlight changes no data in Rows, so the view would not repaint by itself.
    m_list->viewport()->update();
    if (m_model.highlight() != m_shownHighlight) {
        m_shownHighlight = m_model.highlight();
        // A highlight of -1 gives an invalid index, and nothing is scrolled.
        const QModelIndex index = m_rows->index(m_shownHighlight);
        // A row highlighted by the pointer is already in sight; centring it would slide another
        // row under the pointer, which would highlight and centre that one in turn.
        if (index.isValid() && !m_pointerHighlight)
            m_list->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    m_pointerHighlight = false;
}

// Returning true consumes the key and false leaves it to the search field. For Up, Down and Left
// the model's answer decides.
bool ActionPickerPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
            return m_model.move(-1);
        case Qt::Key_Down:
            return m_model.move(+1);
        case Qt::Key_Left:
            // With Shift, Ctrl or another modifier, Left stays an editing key of the field, for
            // instance to select text. The keypad flag says only where the key sits, so it does
            // not count.
            if (key->modifiers() & ~Qt::KeypadModifier)
                return false;
            return m_model.left();
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Taken even when nothing may be highlighted, so Return never reaches the line edit.
            m_model.chooseHighlighted();
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Runs however the popup was hidden, including when Qt closes it after a click outside, so the
// model always learns of it.
void ActionPickerPopup::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    m_model.closePopup();
}

} // namespace qb
