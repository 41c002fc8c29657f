#include "ui/preferences/PaneKit.h"

#include "util/MarkdownInline.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace qb::paneKit {

namespace {

struct SymbolIcon {
    /// Names in the freedesktop icon naming scheme, tried in order.
    QStringList themeNames;
    QStyle::StandardPixmap fallback;
};

const QHash<QString, SymbolIcon>& symbols()
{
    static const QHash<QString, SymbolIcon> table{
        {QStringLiteral("gearshape"), {{"preferences-system", "emblem-system-symbolic"}, QStyle::SP_FileDialogDetailedView}},
        {QStringLiteral("paintpalette"), {{"preferences-desktop-theme", "applications-graphics", "preferences-desktop-appearance-symbolic"}, QStyle::SP_DesktopIcon}},
        {QStringLiteral("wand.and.stars"), {{"system-run", "system-run-symbolic"}, QStyle::SP_CommandLink}},
        {QStringLiteral("bolt"), {{"media-playback-start", "media-playback-start-symbolic"}, QStyle::SP_MediaPlay}},
        {QStringLiteral("character.cursor.ibeam"), {{"insert-text", "insert-text-symbolic"}, QStyle::SP_FileDialogContentsView}},
        {QStringLiteral("keyboard"), {{"input-keyboard", "preferences-desktop-keyboard", "input-keyboard-symbolic"}, QStyle::SP_ComputerIcon}},
        {QStringLiteral("curlybraces"), {{"text-x-script", "text-x-generic"}, QStyle::SP_FileIcon}},
        {QStringLiteral("speaker.wave.2"), {{"audio-volume-high", "audio-volume-high-symbolic"}, QStyle::SP_MediaVolume}},
        {QStringLiteral("slider.horizontal.3"), {{"preferences-other", "preferences-other-symbolic"}, QStyle::SP_FileDialogListView}},
        {QStringLiteral("exclamationmark.triangle.fill"), {{"dialog-warning", "dialog-warning-symbolic"}, QStyle::SP_MessageBoxWarning}},
        {QStringLiteral("exclamationmark.triangle"), {{"dialog-warning", "dialog-warning-symbolic"}, QStyle::SP_MessageBoxWarning}},
        {QStringLiteral("trash"), {{"user-trash", "edit-delete"}, QStyle::SP_TrashIcon}},
        {QStringLiteral("plus"), {{"list-add", "list-add-symbolic"}, QStyle::SP_FileDialogNewFolder}},
        {QStringLiteral("minus"), {{"list-remove", "list-remove-symbolic"}, QStyle::SP_DialogDiscardButton}},
        {QStringLiteral("lock"), {{"changes-prevent", "system-lock-screen", "changes-prevent-symbolic"}, QStyle::SP_MessageBoxInformation}},
        {QStringLiteral("lock.fill"), {{"changes-prevent", "system-lock-screen", "changes-prevent-symbolic"}, QStyle::SP_MessageBoxInformation}},
        {QStringLiteral("chevron.down"), {{"pan-down-symbolic", "go-down", "go-down-symbolic"}, QStyle::SP_ArrowDown}},
        {QStringLiteral("minus.circle"), {{"list-remove", "list-remove-symbolic"}, QStyle::SP_DialogCancelButton}},
        {QStringLiteral("lock.open"), {{"changes-allow", "changes-allow-symbolic"}, QStyle::SP_MessageBoxInformation}},
        {QStringLiteral("clock.badge.exclamationmark"), {{"appointment-soon", "alarm-symbolic"}, QStyle::SP_MessageBoxWarning}},
        {QStringLiteral("application"), {{"application-x-executable", "application-x-executable-symbolic"}, QStyle::SP_DesktopIcon}},
        {QStringLiteral("checkmark"), {{"object-select", "object-select-symbolic"}, QStyle::SP_DialogApplyButton}},
        {QStringLiteral("checkmark.circle.fill"), {{"emblem-ok", "emblem-default", "object-select"}, QStyle::SP_DialogApplyButton}},
        {QStringLiteral("minus.circle.fill"), {{"list-remove", "list-remove-symbolic"}, QStyle::SP_DialogCancelButton}},
        {QStringLiteral("folder"), {{"folder"}, QStyle::SP_DirIcon}},
        {QStringLiteral("tray"), {{"user-home", "go-home"}, QStyle::SP_DirHomeIcon}},
        {QStringLiteral("chevron.up.chevron.down"), {{"pan-down-symbolic", "go-down"}, QStyle::SP_ArrowDown}},
        {QStringLiteral("chevron.left"), {{"go-previous", "pan-start-symbolic"}, QStyle::SP_ArrowLeft}},
        {QStringLiteral("chevron.right"), {{"go-next", "pan-end-symbolic"}, QStyle::SP_ArrowRight}},
        {QStringLiteral("magnifyingglass"), {{"edit-find", "system-search"}, QStyle::SP_FileDialogContentsView}},
        {QStringLiteral("books.vertical"), {{"accessories-dictionary", "x-office-address-book"}, QStyle::SP_DirIcon}},
        {QStringLiteral("wand.and.rays"), {{"system-run", "system-run-symbolic"}, QStyle::SP_CommandLink}},
        {QStringLiteral("text.book.closed"), {{"help-contents", "help-browser"}, QStyle::SP_DialogHelpButton}},
        {QStringLiteral("play.circle"), {{"media-playback-start", "media-playback-start-symbolic"}, QStyle::SP_MediaPlay}},
        {QStringLiteral("exclamationmark.circle"), {{"dialog-information", "dialog-information-symbolic"}, QStyle::SP_MessageBoxInformation}},
        {QStringLiteral("arrow.right.to.line"), {{"go-last", "go-last-symbolic"}, QStyle::SP_MediaSkipForward}},
        {QStringLiteral("list.bullet"), {{"view-list-text", "format-list-unordered", "view-list-symbolic"}, QStyle::SP_FileDialogListView}},
        {QStringLiteral("doc.on.clipboard"), {{"edit-paste", "edit-paste-symbolic"}, QStyle::SP_FileIcon}},
        {QStringLiteral("command"), {{"input-keyboard", "preferences-desktop-keyboard"}, QStyle::SP_ComputerIcon}},
        {QStringLiteral("bolt.fill"), {{"media-playback-start", "media-playback-start-symbolic"}, QStyle::SP_MediaPlay}},
        {QStringLiteral("bolt.slash"), {{"media-playback-pause", "media-playback-pause-symbolic"}, QStyle::SP_MediaPause}},
        {QStringLiteral("textformat"), {{"format-text-bold", "format-text-bold-symbolic"}, QStyle::SP_FileDialogDetailedView}},
        {QStringLiteral("clock"), {{"appointment-new", "alarm-symbolic"}, QStyle::SP_BrowserReload}},
        {QStringLiteral("folder.badge.plus"), {{"folder-new"}, QStyle::SP_FileDialogNewFolder}},
        {QStringLiteral("plus.square.on.square"), {{"edit-copy"}, QStyle::SP_FileDialogDetailedView}},
        {QStringLiteral("arrow.up"), {{"go-up"}, QStyle::SP_ArrowUp}},
        {QStringLiteral("arrow.down"), {{"go-down"}, QStyle::SP_ArrowDown}},
        {QStringLiteral("xmark.circle.fill"), {{"edit-clear"}, QStyle::SP_LineEditClearButton}},
        {QStringLiteral("xmark.circle"), {{"dialog-cancel", "process-stop"}, QStyle::SP_DialogCancelButton}},
        {QStringLiteral("text.cursor"), {{"insert-text"}, QStyle::SP_FileDialogContentsView}},
    };
    return table;
}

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
};

} // namespace

QIcon symbol(const QString& name)
{
    const auto found = symbols().constFind(name);
    if (found == symbols().cend())
        return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    for (const QString& themeName : found->themeNames)
        if (QIcon::hasThemeIcon(themeName))
            return QIcon::fromTheme(themeName);
    return QApplication::style()->standardIcon(found->fallback);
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
    return out;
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
