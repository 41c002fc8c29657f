#include "ui/preferences/PaneKit.h"

#include "ui/overlay/Spoken.h"
#include "util/MarkdownInline.h"

#include <QAbstractSlider>
#include <QAccessible>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionFrame>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace qb::paneKit {

namespace {

/// The symbol names the panes are written with, to the Material Icons character that draws the
/// same idea: one set of our own, so no window depends on the desktop's icon theme.
const QHash<QString, char16_t>& symbols()
{
    static const QHash<QString, char16_t> table{
        {QStringLiteral("gearshape"), 0xe8b8},                     // settings
        {QStringLiteral("paintpalette"), 0xe40a},                  // palette
        {QStringLiteral("wand.and.stars"), 0xe663},                // auto_fix_high
        {QStringLiteral("bolt"), 0xea0b},                          // bolt
        {QStringLiteral("character.cursor.ibeam"), 0xe261},        // short_text
        {QStringLiteral("keyboard"), 0xe312},                      // keyboard
        {QStringLiteral("curlybraces"), 0xead3},                   // data_object
        {QStringLiteral("speaker.wave.2"), 0xe050},                // volume_up
        {QStringLiteral("slider.horizontal.3"), 0xe429},           // tune
        {QStringLiteral("exclamationmark.triangle.fill"), 0xe002}, // warning
        {QStringLiteral("exclamationmark.triangle"), 0xf083},      // warning_amber
        {QStringLiteral("trash"), 0xe872},                         // delete
        {QStringLiteral("plus"), 0xe145},                          // add
        {QStringLiteral("minus"), 0xe15b},                         // remove
        {QStringLiteral("lock"), 0xe899},                          // lock_outline
        {QStringLiteral("lock.fill"), 0xe897},                     // lock
        {QStringLiteral("lock.open"), 0xe898},                     // lock_open
        {QStringLiteral("chevron.down"), 0xe5cf},                  // expand_more
        {QStringLiteral("chevron.up.chevron.down"), 0xe5d7},       // unfold_more
        {QStringLiteral("chevron.left"), 0xe5cb},                  // chevron_left
        {QStringLiteral("chevron.right"), 0xe5cc},                 // chevron_right
        {QStringLiteral("minus.circle"), 0xe15d},                  // remove_circle_outline
        {QStringLiteral("minus.circle.fill"), 0xe15c},             // remove_circle
        {QStringLiteral("clock.badge.exclamationmark"), 0xe51d},   // running_with_errors
        {QStringLiteral("clock"), 0xe8b5},                         // schedule
        {QStringLiteral("application"), 0xe5c3},                   // apps
        {QStringLiteral("checkmark"), 0xe5ca},                     // check
        {QStringLiteral("checkmark.circle.fill"), 0xe86c},         // check_circle
        {QStringLiteral("folder"), 0xe2c7},                        // folder
        {QStringLiteral("folder.badge.plus"), 0xe2cc},             // create_new_folder
        {QStringLiteral("tray"), 0xe156},                          // inbox
        {QStringLiteral("magnifyingglass"), 0xe8b6},               // search
        {QStringLiteral("books.vertical"), 0xea19},                // menu_book
        {QStringLiteral("text.book.closed"), 0xe865},              // book
        {QStringLiteral("wand.and.rays"), 0xe664},                 // auto_fix_normal
        {QStringLiteral("play.circle"), 0xe039},                   // play_circle_outline
        {QStringLiteral("exclamationmark.circle"), 0xe001},        // error_outline
        {QStringLiteral("arrow.right.to.line"), 0xe5dd},           // last_page
        {QStringLiteral("list.bullet"), 0xe241},                   // format_list_bulleted
        {QStringLiteral("doc.on.clipboard"), 0xe14f},              // content_paste
        {QStringLiteral("command"), 0xeae7},                       // keyboard_command_key
        {QStringLiteral("bolt.fill"), 0xea0b},                     // bolt
        {QStringLiteral("bolt.slash"), 0xe3e6},                    // flash_off
        {QStringLiteral("textformat"), 0xe165},                    // text_format
        {QStringLiteral("text.cursor"), 0xe262},                   // text_fields
        {QStringLiteral("plus.square.on.square"), 0xe02e},         // library_add
        {QStringLiteral("arrow.up"), 0xe5d8},                      // arrow_upward
        {QStringLiteral("arrow.down"), 0xe5db},                    // arrow_downward
        {QStringLiteral("xmark.circle.fill"), 0xe5c9},             // cancel
        {QStringLiteral("xmark.circle"), 0xe888},                  // highlight_off
    };
    return table;
}

/// A symbol drawn from the font at whatever size is asked, in the palette's text colour for the
/// mode, so every icon of a row or a toolbar has the same size and follows a theme change.
class GlyphIconEngine : public QIconEngine {
public:
    explicit GlyphIconEngine(QChar character, QColor colour = {}) : m_character(character), m_colour(colour) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const QPalette palette = QApplication::palette();
        QColor ink = m_colour.isValid() ? m_colour : palette.color(QPalette::Active, QPalette::WindowText);
        if (mode == QIcon::Disabled)
            ink = palette.color(QPalette::Disabled, QPalette::WindowText);
        else if (mode == QIcon::Selected)
            ink = palette.color(QPalette::Active, QPalette::HighlightedText);
        QFont font(glyphFamily);
        font.setPixelSize(std::max(1, std::min(rect.width(), rect.height())));
        font.setHintingPreference(QFont::PreferNoHinting);
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setFont(font);
        painter->setPen(ink);
        painter->drawText(rect, Qt::AlignCenter, QString(m_character));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new GlyphIconEngine(m_character, m_colour); }
    QString key() const override { return QStringLiteral("qb.glyph"); }
    QString iconName() override { return {}; }

private:
    QChar m_character;
    /// Drawn in this colour when it is valid; in the palette's text colours otherwise.
    QColor m_colour;
};

/// A wrapping label that asks for no more than one line at least: the layout gives it the
/// height its width needs, instead of the height of its narrowest possible width.
class WrappingLabel : public QLabel {
public:
    using QLabel::QLabel;
    [[nodiscard]] QSize minimumSizeHint() const override { return {80, fontMetrics().height()}; }
    [[nodiscard]] QSize sizeHint() const override
    {
        // Before the first layout a child widget is 100 pixels wide, which would ask for a
        // line per word; a pane's text runs about this wide.
        const int w = testAttribute(Qt::WA_Resized) && width() > 200 ? width() : 600;
        return {w, heightForWidth(w)};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // The hint follows the width, which a form learns only by laying the label out: told
        // of the new width, it lays out once more and gives the label the height of all its
        // lines. Without this a narrower window kept the height of the wider one's lines.
        if (event->size().width() != event->oldSize().width())
            updateGeometry();
    }
};

/// A control whose value the wheel steps: a box, a spin box, a slider. A scroll bar is none: it
/// is how a scroll area scrolls.
bool stepsWithTheWheel(const QObject* object)
{
    return (qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object)
            || qobject_cast<const QAbstractSlider*>(object))
        && !qobject_cast<const QScrollBar*>(object);
}

/// The control whose value the wheel over this widget would step: itself, or the box, spin box
/// or slider it is part of (a spin box's text field); none over anything else.
QWidget* stepperAt(QObject* object)
{
    if (!object->isWidgetType())
        return nullptr;
    for (auto* widget = static_cast<QWidget*>(object); widget; widget = widget->parentWidget()) {
        if (stepsWithTheWheel(widget))
            return widget;
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

class InputRules : public QObject {
public:
    using QObject::QObject;

    /// Notches closer together than this are one gesture: a roll of the wheel, its pauses
    /// between strokes of the finger included.
    static constexpr ulong gestureGapMs = 600;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            // A control that takes the focus from the wheel would hold it by the time its wheel
            // event arrives: it takes the focus from a click or Tab only.
            if (stepsWithTheWheel(watched))
                holdFocusFromTheWheel(static_cast<QWidget*>(watched));
            break;
        case QEvent::Wheel:
            // Each notch comes to the widget under the pointer first, then to its parents while
            // none takes it: the first sight of a notch that begins a gesture settles the
            // gesture's control. A gesture that began as a scroll goes on scrolling when a
            // control, even one with the focus, slides under the pointer.
            if (beginsGesture(*static_cast<QWheelEvent*>(event))) {
                QWidget* control = stepperAt(watched);
                m_stepping = control && holdsFocus(control) ? control : nullptr;
            }
            if (stepsWithTheWheel(watched) && watched != m_stepping.data()) {
                // Ignored, the wheel goes on to the control's parents: the table or the pane
                // around it scrolls.
                event->ignore();
                return true;
            }
            break;
        case QEvent::FocusIn:
            if (watched->isWidgetType())
                bringIntoView(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason());
            break;
        default:
            break;
        }
        return false;
    }

public:
    static void holdFocusFromTheWheel(QWidget* control)
    {
        if (control->focusPolicy() == Qt::WheelFocus)
            control->setFocusPolicy(Qt::StrongFocus);
    }

private:
    /// Whether the notch begins a gesture (a parent's sight of a notch continues it).
    bool beginsGesture(const QWheelEvent& wheel)
    {
        const ulong time = wheel.timestamp();
        const bool begins = !m_anyNotch || time < m_lastNotch || time - m_lastNotch > gestureGapMs;
        m_anyNotch = true;
        m_lastNotch = time;
        return begins;
    }

    static bool holdsFocus(const QWidget* control)
    {
        const QWidget* focus = QApplication::focusWidget();
        return focus && (control->hasFocus() || control->isAncestorOf(focus));
    }

    static void bringIntoView(QWidget* focused, Qt::FocusReason reason)
    {
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)
            return;
        scrollTo(focused);
        // Taking the focus can change the layout (a page switched, a row opened): the place is
        // settled once the layouts have run, so it is brought into view again then.
        QTimer::singleShot(0, focused, [focused] {
            if (focused->hasFocus())
                scrollTo(focused);
        });
    }

    static void scrollTo(QWidget* focused)
    {
        for (QWidget* above = focused->parentWidget(); above && !above->isWindow(); above = above->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(above); area && area->widget() && area->widget()->isAncestorOf(focused)) {
                // Whole, with a little air, when it fits; its top edge first when it does not.
                // (The area's own ensureWidgetVisible shows only a text field's caret line.)
                const int air = std::max(0, std::min(16, (area->viewport()->height() - focused->height()) / 2));
                const QRect place(focused->mapTo(area->widget(), QPoint(0, 0)), focused->size());
                area->ensureVisible(place.left(), place.bottom(), 0, air);
                area->ensureVisible(place.left(), place.top(), 0, air);
            }
    }

    bool m_anyNotch = false;
    ulong m_lastNotch = 0;
    /// The control the gesture under way steps; none when it began as a scroll.
    QPointer<QWidget> m_stepping;
};

} // namespace

namespace {

void collectStops(QWidget* widget, QList<QWidget*>& stops);

void collectStops(QLayout* layout, QList<QWidget*>& stops, QSet<QWidget*>& laidOut)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            laidOut.insert(widget);
            collectStops(widget, stops);
        } else if (QLayout* inner = item->layout()) {
            collectStops(inner, stops, laidOut);
        }
    }
}

void collectStops(QWidget* widget, QList<QWidget*>& stops)
{
    if (widget->isWindow())
        return;
    if (widget->focusPolicy() & Qt::TabFocus) {
        stops << widget;
        return;
    }
    if (auto* area = qobject_cast<QScrollArea*>(widget)) {
        if (area->widget())
            collectStops(area->widget(), stops);
        return;
    }
    QSet<QWidget*> laidOut;
    if (widget->layout())
        collectStops(widget->layout(), stops, laidOut);
    // Children placed by hand come after the laid-out ones, in the order they were made.
    for (QObject* child : widget->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !laidOut.contains(w))
            collectStops(w, stops);
}

} // namespace

void chainTabs(const QList<QWidget*>& stops)
{
    // A holder that takes no focus itself stands for its controls.
    QList<QWidget*> controls;
    for (QWidget* stop : stops) {
        if (!stop)
            continue;
        if (stop->focusPolicy() & Qt::TabFocus)
            controls << stop;
        else
            collectStops(stop, controls);
    }
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1], controls[i]);
}

void orderTabsByLayout(QWidget* root)
{
    QList<QWidget*> stops;
    collectStops(root, stops);
    chainTabs(stops);
}

void installInputRules()
{
    static QPointer<InputRules> installed;
    if (installed || !qApp)
        return;
    installed = new InputRules(qApp);
    qApp->installEventFilter(installed);
    // Controls polished before now.
    for (QWidget* widget : QApplication::allWidgets())
        if (stepsWithTheWheel(widget))
            InputRules::holdFocusFromTheWheel(widget);
}

QIcon symbol(const QString& name, const QColor& colour)
{
    const auto found = symbols().constFind(name);
    // A name the table does not hold draws as a plain document, so a missing entry shows.
    return QIcon(new GlyphIconEngine(QChar(found == symbols().cend() ? char16_t(0xe24d) : *found), colour));
}

QString symbolCharacter(const QString& name)
{
    const auto found = symbols().constFind(name);
    return found == symbols().cend() ? QString() : QString(QChar(*found));
}

QColor secondaryColor(const QWidget* widget)
{
    // From the application's palette: a widget's own may already hold a secondary colour.
    const QPalette palette = widget ? QApplication::palette(widget) : QApplication::palette();
    QColor text = palette.color(QPalette::WindowText);
    text.setAlphaF(0.6);
    // Blended over the window colour, so it reads the same inside rich text and in tests.
    const QColor window = palette.color(QPalette::Window);
    const auto blend = [](int a, int b) { return int(a * 0.6 + b * 0.4); };
    return QColor(blend(text.red(), window.red()), blend(text.green(), window.green()), blend(text.blue(), window.blue()));
}

QColor warningColor()
{
    return QColor(0xE6, 0x7E, 0x00);
}

QColor failureColor()
{
    return QColor(0xD7, 0x26, 0x1E);
}

QColor successColor()
{
    return QColor(0x2E, 0x9D, 0x4A);
}

QString richText(const QString& markdown)
{
    QString out;
    for (const markdown::InlineRun& run : markdown::inlineRuns(markdown)) {
        QString piece = run.text.toHtmlEscaped();
        piece.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        if (run.code)
            piece = QStringLiteral("<code>") + piece + QStringLiteral("</code>");
        if (run.strong)
            piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
        if (run.emphasis)
            piece = QStringLiteral("<i>") + piece + QStringLiteral("</i>");
        out += piece;
    }
    // Rich text takes its paragraph's direction from its first letter, isolated names
    // included: a text that opens with a right-to-left name would be laid out from the right,
    // its full stop at the left. It runs in the interface's direction whatever it quotes.
    const bool rightToLeft = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    return QStringLiteral("<div dir=\"%1\">%2</div>").arg(rightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr"), out);
}

QLabel* caption(const QString& markdown, QWidget* parent)
{
    auto* label = new WrappingLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(richText(markdown));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryColor(label));
    label->setPalette(palette);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

QLabel* secondaryText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryColor(label));
    label->setPalette(palette);
    return label;
}

QSize OneLineLabel::minimumSizeHint() const
{
    return {20, QLabel::minimumSizeHint().height()};
}

void OneLineLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    setToolTip(shown == text() ? QString() : text());
}

QRect ElidingLineEdit::textRoom() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    // QLineEdit keeps two pixels clear on either side of its text.
    constexpr int lineEditMargin = 2;
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, this)
        .marginsRemoved(textMargins())
        .adjusted(lineEditMargin, 0, -lineEditMargin, 0);
}

QString ElidingLineEdit::shownText() const
{
    if (hasFocus() || echoMode() != QLineEdit::Normal)
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideRight, textRoom().width());
}

void ElidingLineEdit::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    // A right-to-left text stands at the right, as the field itself puts it.
    const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    painter.drawText(textRoom(), int(QStyle::visualAlignment(direction, alignment())) | Qt::TextSingleLine, shown);
}

ElidingToolButton::ElidingToolButton(Qt::TextElideMode mode, QWidget* parent) : QToolButton(parent), m_mode(mode)
{
    // A tool button keeps its size; this one may be narrowed down to its least.
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

QSize ElidingToolButton::minimumSizeHint() const
{
    const QSize whole = sizeHint();
    const int text = fontMetrics().horizontalAdvance(QToolButton::text());
    const int least = std::min(text, fontMetrics().horizontalAdvance(QStringLiteral("Wor…")));
    return {whole.width() - text + least, whole.height()};
}

QString ElidingToolButton::shownText() const
{
    const int overflow = sizeHint().width() - width();
    if (overflow <= 0)
        return text();
    return fontMetrics().elidedText(text(), m_mode, fontMetrics().horizontalAdvance(text()) - overflow);
}

void ElidingToolButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

PaneTableModel::PaneTableModel(QStringList titles, std::function<std::size_t()> rowsInList, QObject* parent)
    : QAbstractTableModel(parent), m_titles(std::move(titles)), m_rowsInList(std::move(rowsInList))
{
}

int PaneTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rowsInList()); }

int PaneTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_titles.size()); }

QVariant PaneTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_titles.size())
        return {};
    return m_titles[section];
}

Qt::ItemFlags PaneTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void PaneTableModel::reset()
{
    beginResetModel();
    endResetModel();
}

void PaneTableModel::columnsChanged(int first, int last)
{
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, first), index(rowCount() - 1, last));
}

QPoint popupPosition(const QWidget* anchor, QSize size)
{
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        if (at.y() + size.height() > area.bottom())
            at.setY(std::max(area.top(), anchor->mapToGlobal(QPoint(0, 0)).y() - size.height()));
    }
    return at;
}

QFont monospaced(const QWidget* like, qreal pointSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(pointSize > 0 ? pointSize : like->font().pointSizeF());
    return font;
}

QLabel* smallLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

void setHelp(QWidget* widget, const QString& help)
{
    if (widget->toolTip() == help)
        return;
    widget->setToolTip(help);
    if (!Spoken::isListening() || !widget->accessibleDescription().isEmpty())
        return;
    QAccessibleEvent changed(widget, QAccessible::DescriptionChanged);
    Spoken::tell(changed);
}

void setColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QPushButton* linkButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
    button->setPalette(palette);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    return button;
}

WarningRow::WarningRow(const QString& message, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* sign = new QLabel(this);
    sign->setPixmap(symbol(QStringLiteral("exclamationmark.triangle.fill")).pixmap(16, 16));
    sign->setAlignment(Qt::AlignTop);
    row->addWidget(sign, 0, Qt::AlignTop);
    m_label = new QLabel(message, this);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    row->addWidget(m_label, 1);
    m_buttons = new QHBoxLayout;
    row->addLayout(m_buttons);
}

QPushButton* WarningRow::addButton(const QString& title)
{
    auto* button = new QPushButton(title, this);
    m_buttons->addWidget(button);
    return button;
}

void WarningRow::setMessage(const QString& message)
{
    m_label->setText(message);
}

GroupedForm::GroupedForm(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Taking the focus, the area would be a stop of its own before the first control, unnamed
    // and without a ring; the keyboard scrolls the pane by moving through its controls.
    setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(this);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(20, 16, 20, 16);
    m_column->setSpacing(14);
    m_column->addStretch(1);
    setWidget(content);
}

QFormLayout* GroupedForm::addSection(const QString& title)
{
    auto* group = new QGroupBox(title, widget());
    auto* form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Clear air after the longest label: a field that draws its text from its very edge (a
    // command in the fixed font) would otherwise read as the label's continuation.
    form->setHorizontalSpacing(12);
    // Before the closing stretch.
    m_column->insertWidget(m_column->count() - 1, group);
    return form;
}

QWidget* GroupedForm::sectionFrame(const QFormLayout* section) const
{
    return section->parentWidget();
}

QLabel* GroupedForm::addFooter(const QString& markdown)
{
    QLabel* label = caption(markdown, widget());
    m_column->insertWidget(m_column->count() - 1, label);
    return label;
}

} // namespace qb::paneKit
