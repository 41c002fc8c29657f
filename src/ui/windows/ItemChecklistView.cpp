#include "ui/windows/ItemChecklistView.h"

#include "models/FolderPath.h"
#include "ui/preferences/PaneKit.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int indentPerLevel = 16;
/// The most an item's title takes of its line, in pixels; its detail follows in at most 300.
constexpr int titleWidth = 360;

QString secondaryColour() { return QStringLiteral("#6e6e73"); }
QString tertiaryColour() { return QStringLiteral("#a1a1a6"); }
QString warningColour() { return QStringLiteral("#c35a00"); }

QLabel* label(const QString& text, double points, const QString& colour, QWidget* parent = nullptr)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QFont font = l->font();
    font.setPointSizeF(points);
    l->setFont(font);
    if (!colour.isEmpty())
        l->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    return l;
}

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
    button->setFocusPolicy(Qt::NoFocus);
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

} // namespace

ItemChecklistView::ItemChecklistView(Sections sections, ItemChecklist::IsOn isOn, ItemChecklist::SetOn setOn, QWidget* parent)
    : QWidget(parent), m_sections(std::move(sections)), m_checklist(m_sections(), std::move(isOn), std::move(setOn))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 10);
    bar->setSpacing(8);
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setClearButtonEnabled(true);
    m_search->setFrame(false);
    m_search->addAction(searchIcon(QColor(secondaryColour())), QLineEdit::LeadingPosition);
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
    connect(m_all, &QPushButton::clicked, this, [this] { tickAll(m_checklist.shownRows(), true); });
    connect(m_none, &QPushButton::clicked, this, [this] { tickAll(m_checklist.shownRows(), false); });
    bar->addWidget(m_all);
    bar->addWidget(m_none);
    layout->addLayout(bar);
    layout->addWidget(rule(QFrame::HLine));

    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);
    rebuild();
}

void ItemChecklistView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_search->setFocus();
}

void ItemChecklistView::rebuildLater()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

void ItemChecklistView::rebuild()
{
    m_rebuildPending = false;
    m_checklist.setSections(m_sections());
    m_groups.clear();
    m_ticks.clear();
    const int scroll = m_scroll->verticalScrollBar()->value();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    const auto shown = m_checklist.shown();
    if (shown.empty()) {
        column->setContentsMargins(16, 16, 16, 16);
        auto* empty = label(m_checklist.emptyText(), 10, secondaryColour());
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        empty->setObjectName(QStringLiteral("emptyText"));
        column->addWidget(empty, 1);
    } else {
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(14);
        for (const ItemChecklist::Section& section : shown) {
            auto* block = new QVBoxLayout;
            block->setSpacing(4);
            block->addWidget(header(section));
            if (m_checklist.isOpen(section.category)) {
                for (const ItemChecklist::Line& line : m_checklist.lines(section))
                    block->addWidget(line.isFolder ? folderLine(section, line) : itemLine(section, line));
                if (section.footnote) {
                    auto* note = label(*section.footnote, 8, tertiaryColour());
                    note->setWordWrap(true);
                    note->setContentsMargins(22, 0, 0, 0);
                    block->addWidget(note);
                }
            }
            column->addLayout(block);
        }
        column->addStretch(1);
    }
    m_scroll->setWidget(content);
    // The new content is laid out on the next pass; keep the place the user had scrolled to.
    QTimer::singleShot(0, this, [this, scroll] { m_scroll->verticalScrollBar()->setValue(scroll); });

    const bool searching = m_checklist.isSearching();
    m_all->setToolTip(searching ? QStringLiteral("Tick everything the search found") : QStringLiteral("Tick everything"));
    m_none->setToolTip(searching ? QStringLiteral("Untick everything the search found") : QStringLiteral("Untick everything"));
    refresh();
}

void ItemChecklistView::tickAll(const std::vector<ItemChecklist::Row>& rows, bool on)
{
    m_tickingAll = true;
    m_checklist.tickAll(rows, on);
    m_tickingAll = false;
    Q_EMIT ticked();
}

void ItemChecklistView::addGroupControls(QLayout* layout, std::vector<ItemChecklist::Row> rows)
{
    Group group;
    group.all = smallButton(QStringLiteral("All"));
    group.none = smallButton(QStringLiteral("None"));
    connect(group.all, &QPushButton::clicked, this, [this, rows] { tickAll(rows, true); });
    connect(group.none, &QPushButton::clicked, this, [this, rows] { tickAll(rows, false); });
    static_cast<QBoxLayout*>(layout)->addStretch(1);
    layout->addWidget(group.all);
    layout->addWidget(group.none);
    group.rows = std::move(rows);
    m_groups.push_back(std::move(group));
}

QWidget* ItemChecklistView::header(const ItemChecklist::Section& section)
{
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 2);
    row->setSpacing(6);
    const QString key = ItemChecklist::foldKey(section.category);
    auto* toggle = new QPushButton;
    toggle->setFlat(true);
    toggle->setFocusPolicy(Qt::NoFocus);
    toggle->setStyleSheet(QStringLiteral("text-align: left; padding: 0;"));
    const bool searching = m_checklist.isSearching();
    toggle->setText((searching ? QStringLiteral("  ") : chevron(!m_checklist.isFolded(key)) + u' ') +
                    sectionSymbol(section.category) + u' ' + itemCategory::title(section.category));
    QFont font = toggle->font();
    font.setPointSizeF(10.5);
    font.setWeight(QFont::DemiBold);
    toggle->setFont(font);
    connect(toggle, &QPushButton::clicked, this, [this, key] {
        m_checklist.fold(key);
        rebuildLater();
    });
    row->addWidget(toggle);
    auto* count = label(m_checklist.countText(m_checklist.count(section.rows)), 9, secondaryColour());
    count->setFont([&] {
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setPointSizeF(9);
        return f;
    }());
    row->addWidget(count);
    addGroupControls(row, section.rows);
    m_groups.back().count = count;
    return line;
}

QWidget* ItemChecklistView::folderLine(const ItemChecklist::Section& section, const ItemChecklist::Line& line)
{
    auto* widget = new QWidget;
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(line.depth * indentPerLevel, 2, 0, 0);
    row->setSpacing(6);
    const QString key = ItemChecklist::foldKey(section.category, line.path);
    // The whole label folds: chevron, folder symbol and name, in this order.
    auto* toggle = new QPushButton;
    toggle->setFlat(true);
    toggle->setFocusPolicy(Qt::NoFocus);
    toggle->setStyleSheet(QStringLiteral("padding: 0;"));
    auto* parts = new QHBoxLayout(toggle);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(4);
    auto* arrow = label(chevron(!m_checklist.isFolded(key)), 9, secondaryColour());
    auto* symbol = new QLabel;
    symbol->setPixmap(paneKit::symbol(QStringLiteral("folder")).pixmap(14, 14));
    auto* name = label(folderPath::name(line.path), 9, QString());
    QFont font = name->font();
    font.setWeight(QFont::DemiBold);
    name->setFont(font);
    for (QWidget* part : {static_cast<QWidget*>(arrow), static_cast<QWidget*>(symbol), static_cast<QWidget*>(name)}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        parts->addWidget(part);
    }
    toggle->setMinimumSize(parts->sizeHint());
    connect(toggle, &QPushButton::clicked, this, [this, key] {
        m_checklist.fold(key);
        rebuildLater();
    });
    row->addWidget(toggle);
    auto* count = label(m_checklist.countText(m_checklist.count(line.rows)), 9, secondaryColour());
    row->addWidget(count);
    addGroupControls(row, line.rows);
    m_groups.back().count = count;
    return widget;
}

QWidget* ItemChecklistView::itemLine(const ItemChecklist::Section& section, const ItemChecklist::Line& line)
{
    const ItemChecklist::Row& item = *line.row;
    auto* widget = new QWidget;
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(line.depth * indentPerLevel, 0, 0, 0);
    row->setSpacing(8);
    auto* box = new QCheckBox;
    box->setEnabled(item.isSelectable);
    box->setFocusPolicy(Qt::NoFocus);
    const ItemRef ref = item.ref;
    connect(box, &QCheckBox::clicked, this, [this, ref](bool on) { m_checklist.setOn(ref, on); });
    row->addWidget(box, 0, Qt::AlignTop);
    m_ticks.push_back({ref, box});

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    auto* title = label(item.title, 9.5, item.isSelectable ? QString() : secondaryColour());
    QFont titleFont = section.category == ItemCategory::triggers ? title->font()
                                                                 : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    titleFont.setPointSizeF(9.5);
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    // A name as long as a pasted page would push the list past its window: cut, whole in the tip.
    const QString shownTitle = title->fontMetrics().elidedText(item.title, Qt::ElideRight, titleWidth);
    if (shownTitle != item.title) {
        title->setText(shownTitle);
        title->setToolTip(item.title);
    }
    top->addWidget(title);
    if (!item.detail.isEmpty()) {
        auto* detail = label(QString(), 8.5, secondaryColour());
        detail->setText(detail->fontMetrics().elidedText(item.detail, Qt::ElideRight, 300));
        detail->setToolTip(item.detail);
        top->addWidget(detail);
    }
    top->addStretch(1);
    texts->addLayout(top);
    if (item.note)
        texts->addWidget(label(*item.note, 8, item.isSelectable ? warningColour() : tertiaryColour()));
    row->addLayout(texts, 1);
    if (m_checklist.isSearching() && !item.folder.isEmpty())
        row->addWidget(label(ItemChecklist::pathText(item.folder), 8, tertiaryColour()), 0, Qt::AlignTop);
    return widget;
}

void ItemChecklistView::refresh()
{
    for (const Tick& tick : m_ticks) {
        if (tick.box)
            tick.box->setChecked(m_checklist.isOn(tick.ref));
    }
    for (const Group& group : m_groups) {
        const ItemChecklist::Count count = m_checklist.count(group.rows);
        if (group.count)
            group.count->setText(m_checklist.countText(count));
        if (group.all)
            group.all->setEnabled(count.canTickAll());
        if (group.none)
            group.none->setEnabled(count.canTickNone());
    }
    const ItemChecklist::Count all = m_checklist.count(m_checklist.shownRows());
    m_all->setEnabled(all.canTickAll());
    m_none->setEnabled(all.canTickNone());
}

} // namespace qb
