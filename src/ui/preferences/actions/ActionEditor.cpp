/*
 * Shows one action for editing in a scrolling column: a banner for library actions, the header,
 * the section of its kind, the help, what uses it, and a test. Edits go from the widgets to an
 * ActionEditorModel, whose changed and testChanged signals lead back to refresh and refreshTest,
 * which write the model's state into the widgets. The frame is built once; the kind's section is
 * made anew when its kind or set of rows changes, and the columns of lines are emptied and
 * refilled. Since a refresh writes to the controls that feed the model, it must not set off their
 * edit signals. The refresh functions use the widgets without null checks, so build has to run
 * first.
 */
#include "ui/preferences/actions/ActionEditor.h"

#include "models/FolderPath.h"
#include "store/AppState.h"
#include "ui/preferences/actions/ActionKindFields.h"
#include "ui/preferences/CodeField.h"
#include "ui/preferences/PaneKit.h"
#include "ui/preferences/PreferencesController.h"
#include "util/Markdown.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

namespace qb {

using namespace paneKit;
using Row = actionKindFields::Row;
using Tone = ActionEditorModel::Tone;

namespace {

// Works on the point size, so the base font must be sized in points: Qt reports -1 for one sized
// in pixels. A 13 point base at 0.85 gives 11.05 points.
QFont scaled(const QFont& base, qreal factor)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    return font;
}

/// The caption text style, and the smaller second one.
constexpr qreal captionScale = 0.85;
constexpr qreal caption2Scale = 0.78;

// A null widget is allowed here and falls back to the default palette, unlike in toneColor, which
// reads the widget's own.
QColor tertiary(const QWidget* widget)
{
    return CodeField::tertiaryColor(widget ? widget->palette() : QPalette());
}

// The colours come from the widget's palette at the time of the call, so a line keeps the colour
// it was given until it is set again.
QColor toneColor(Tone tone, const QWidget* widget)
{
    switch (tone) {
    case Tone::plain:
        return widget->palette().color(QPalette::WindowText);
    case Tone::secondary:
        return secondaryColor(widget);
    case Tone::warning:
        return warningColor();
    case Tone::failure:
        return failureColor();
    }
    // Reached only by a value outside the enumerators. With no default case in the switch, a
    // compiler can point out a tone added later and not handled.
    return secondaryColor(widget);
}

// Sets both roles because labels draw with WindowText and line edits with Text: the header uses
// this for its description field as well as for labels.
void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

/// A symbol and a text beside it, in the caption style and a tone's colour, wrapping or not.
class AdviceLine : public QWidget {
public:
    explicit AdviceLine(QWidget* parent, qreal scale = captionScale, bool wraps = true)
        : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        m_icon = new QLabel(this);
        row->addWidget(m_icon, 0, Qt::AlignTop);
        m_text = new QLabel(this);
        m_text->setTextFormat(Qt::PlainText);
        m_text->setWordWrap(wraps);
        m_text->setFont(scaled(font(), scale));
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A wrapping line takes the width on offer, since its height depends on it. One that does
        // not wrap asks for its own width, so a button can stand right beside the text, as in the
        // "Used by" row.
        m_text->setSizePolicy(wraps ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Minimum);
        row->addWidget(m_text, 1);
    }
    void setLine(const QString& symbolName, const QString& text, const QColor& color)
    {
        // The symbol is a square as high as one line of the text, so it follows the scale the
        // constructor gave the font and sits level with the first line when the text wraps.
        const int side = m_text->fontMetrics().height();
        m_icon->setPixmap(symbol(symbolName).pixmap(side, side));
        m_text->setText(text);
        setTextColor(m_text, color);
        setToolTip(QString());
    }
    [[nodiscard]] QString text() const { return m_text->text(); }

private:
    QLabel* m_icon;
    QLabel* m_text;
};

/// A caption shown exactly as built, backticks and all.
QLabel* plainCaption(const QString& text, QWidget* parent, qreal scale = captionScale)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(scaled(label->font(), scale));
    setTextColor(label, secondaryColor(label));
    // Minimum makes the size hint the least height a layout may give, so the caption can grow but
    // is not squeezed below its text.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

/// A caption with inline Markdown (`code`, **bold**), wrapping to the width it is given.
QLabel* richCaption(const QString& markdown, QWidget* parent)
{
    // Made empty and filled after the format is switched, so the text set is the HTML that
    // richText returns and is read as such.
    QLabel* label = plainCaption(QString(), parent);
    label->setTextFormat(Qt::RichText);
    label->setText(richText(markdown));
    return label;
}

/// Takes a widget off the screen now and deletes it once the event being handled is over: it
/// may be the very control whose signal led here.
void retire(QWidget* widget)
{
    widget->hide();
    // Without a parent the widget is out of its old column at once, and deleting that column no
    // longer deletes it: from here on only deleteLater frees it. Hiding comes first so that it
    // cannot stay up as a window of its own.
    widget->setParent(nullptr);
    widget->deleteLater();
}

/// Clears a column of its lines.
void clearLayout(QWidget* column)
{
    // takeAt hands over the item, so it is deleted here; that does not delete the widget it stood
    // for, which retire sees to. The column must have a layout, and a layout nested in it would
    // leave its widgets behind, so columns hold widgets directly.
    while (QLayoutItem* item = column->layout()->takeAt(0)) {
        if (QWidget* widget = item->widget())
            retire(widget);
        delete item;
    }
}

// Appends to what the column holds. Callers that replace lines run clearLayout first, and
// refreshTest calls this several times to stack its groups.
void addLines(QWidget* column, const std::vector<ActionEditorModel::Line>& lines, qreal scale = captionScale)
{
    for (const auto& line : lines) {
        auto* advice = new AdviceLine(column, scale);
        advice->setLine(line.symbol, line.text, toneColor(line.tone, column));
        column->layout()->addWidget(advice);
    }
}

// The layout must stay a QVBoxLayout: buildHeader and buildHelp cast it back with static_cast,
// which checks nothing at run time.
QWidget* column(QWidget* parent, int spacing)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

QGroupBox* groupBox(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    box->setFlat(false);
    return box;
}

/// Markdown shown read-only; it never fetches anything a help text names (images, styles).
class HelpView : public QTextBrowser {
public:
    explicit HelpView(QWidget* parent)
        : QTextBrowser(parent)
    {
        // A click on a link must not make the browser load the target as its own page, which would
        // put something else in place of the help.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setFrameShape(QFrame::NoFrame);
        // There are no scroll bars because the view is made as tall as its document and the editor
        // around it does the scrolling.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
        document()->setDocumentMargin(0);
        // Runs after new text and after a change of width that wraps the text differently. The
        // height is rounded up so that no part of the last line is cut: a document 100.2 high
        // gives 101 + 4 = 105.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this](const QSizeF& size) { setFixedHeight(int(std::ceil(size.height())) + 4); });
    }
    // The document asks here for images and style sheets by address; an invalid variant means
    // there is none, so nothing is read from disk or network.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

} // namespace

/// The widgets of the kind's section as built for one kind, kept to update them in place.
struct ActionEditor::BodyRows {
    // The kind and the rows are what refreshBody compares with the action to decide between
    // updating these widgets and building new ones.
    ActionKind kind = ActionKind::substitute;
    std::vector<Row> rows;
    // Null when the action's kind is not one of those offered; the section then shows the kind as
    // a plain label. The other pointers are likewise null when their row is absent, so each is
    // tested before use.
    QComboBox* kindPicker = nullptr;
    // The maps only refer to the widgets. They belong to the section's widget and go with it, so
    // the maps must be replaced whenever that widget is.
    std::map<Row, CodeField*> fields;
    std::map<Row, QCheckBox*> checks;
    std::map<Row, AdviceLine*> warnings;
    QLabel* discardExplanation = nullptr;
    QLabel* liveExplanation = nullptr;
    QComboBox* writes = nullptr;
    QLabel* writesExplanation = nullptr;
    AdviceLine* formatPreview = nullptr;
    QLabel* explanation = nullptr;
    QLabel* zoneExplanation = nullptr;
    QWidget* summary = nullptr;
    // The lines now on screen, compared with the model's so that an unchanged summary is left
    // standing.
    std::vector<ActionEditorModel::Line> shownSummary;
};

ActionEditor::ActionEditor(AppState& state, const QUuid& actionId, ActionEditorModel::Services services,
                           QWidget* parent)
    : QScrollArea(parent)
{
    // Filled in before the services are moved into the model, which needs something to call for
    // the "Shortcuts…" button. A caller that passes its own function keeps it.
    if (!services.showShortcuts)
        services.showShortcuts = [] { PreferencesController::shared().show(PreferencesTab::shortcuts); };
    m_model = new ActionEditorModel(state, actionId, std::move(services), this);
    // The content takes the viewport's width, which the wrapping captions and cut labels rely on:
    // there is no horizontal bar to reach anything wider.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // With the bar always there, the width left for the content does not depend on its height, so
    // wrapping text cannot make the bar come and go.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The editor's fields are the stops; the area around them is none.
    setFocusPolicy(Qt::NoFocus);
    build();
    // Connected after build, since both slots use widgets that build makes. The two calls below
    // fill the editor for the first time, as no signal has come yet.
    connect(m_model, &ActionEditorModel::changed, this, &ActionEditor::refresh);
    connect(m_model, &ActionEditorModel::testChanged, this, &ActionEditor::refreshTest);
    refresh();
    refreshTest();
}

// Defined here and not in the header because deleting what m_rows holds needs the complete
// BodyRows, which only this file has.
ActionEditor::~ActionEditor() = default;

void ActionEditor::hideEvent(QHideEvent* event)
{
    // A run left going would start its scripts for nobody. The window system hiding it (the
    // window minimised) is no leaving.
    if (!event->spontaneous())
        m_model->stopTest();
    QScrollArea::hideEvent(event);
}

// Makes the parts in the order they are shown, with no values in them yet; the refresh functions
// supply those and decide which parts are visible.
void ActionEditor::build()
{
    m_content = new QWidget(this);
    auto* outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(18);

    // The library banner.
    m_banner = new QFrame(m_content);
    // The style sheet below selects the frame by this name, so its background and corners apply to
    // the frame and not to the labels inside it.
    m_banner->setObjectName(QStringLiteral("libraryBanner"));
    m_banner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    {
        const QColor ink = palette().color(QPalette::WindowText);
        // The tint is the text colour at an alpha of 13 out of 255, about 5 per cent, so it
        // darkens a light theme slightly and lightens a dark one.
        m_banner->setStyleSheet(QStringLiteral("#libraryBanner { background: rgba(%1, %2, %3, 13); border-radius: 8px; }")
                                    .arg(ink.red())
                                    .arg(ink.green())
                                    .arg(ink.blue()));
        auto* row = new QHBoxLayout(m_banner);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(8);
        auto* icon = new QLabel(m_banner);
        icon->setPixmap(symbol(QStringLiteral("books.vertical")).pixmap(18, 18));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = column(m_banner, 2);
        auto* title = new QLabel(QStringLiteral("Part of the standard library"), texts);
        QFont bold = scaled(title->font(), captionScale);
        bold.setWeight(QFont::DemiBold);
        title->setFont(bold);
        texts->layout()->addWidget(title);
        texts->layout()->addWidget(plainCaption(
            QStringLiteral("It ships with the app and updates with it, so it cannot be edited here. Take a copy to make "
                           "it yours — or switch it off to hide it."),
            texts));
        row->addWidget(texts, 1);
        row->addSpacing(8);
        auto* duplicate = new QPushButton(QStringLiteral("Duplicate to Edit"), m_banner);
        row->addWidget(duplicate, 0, Qt::AlignTop);
        // The editor makes no copy itself: it passes the id on, and whoever owns the editor has to
        // act on the signal.
        connect(duplicate, &QPushButton::clicked, this, [this] { Q_EMIT duplicateRequested(m_model->id()); });
    }
    outer->addWidget(m_banner);
    outer->addWidget(buildHeader(m_content));

    m_bodyBox = groupBox(QStringLiteral("What it does"), m_content);
    auto* bodyLayout = new QVBoxLayout(m_bodyBox);
    bodyLayout->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(m_bodyBox);

    outer->addWidget(buildHelp(m_content));

    m_usedByBox = groupBox(QStringLiteral("Used by"), m_content);
    auto* usedLayout = new QVBoxLayout(m_usedByBox);
    usedLayout->setContentsMargins(4, 4, 4, 4);
    m_usedBy = column(m_usedByBox, 4);
    usedLayout->addWidget(m_usedBy);
    outer->addWidget(m_usedByBox);

    outer->addWidget(buildTest(m_content));
    // Takes up spare height, so that a short editor keeps its boxes at the top instead of
    // spreading them out.
    outer->addStretch(1);
    // The scroll area owns the content from here on. It is set last, when its layout is complete.
    setWidget(m_content);
}

QWidget* ActionEditor::buildHeader(QWidget* parent)
{
    QWidget* header = column(parent, 8);
    auto* layout = static_cast<QVBoxLayout*>(header->layout());

    m_keyword = new QLineEdit(header);
    m_keyword->setFrame(false);
    m_keyword->setPlaceholderText(QStringLiteral("keyword"));
    m_keyword->setAccessibleName(QStringLiteral("Keyword"));
    QFont keywordFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Scales with the desktop font in the ratio 20 to 13: a 13 point font gives a 20 point
    // keyword, a 10 point font about 15.4.
    keywordFont.setPointSizeF(font().pointSizeF() * 20.0 / 13.0);
    keywordFont.setWeight(QFont::DemiBold);
    m_keyword->setFont(keywordFont);
    m_keyword->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    layout->addWidget(m_keyword);
    // textEdited comes from the user's typing and not from setText, so writing the stored keyword
    // back into the field does not start another edit.
    connect(m_keyword, &QLineEdit::textEdited, this, &ActionEditor::keywordEdited);

    m_description = new QLineEdit(header);
    m_description->setFrame(false);
    m_description->setPlaceholderText(QStringLiteral("What it does"));
    m_description->setAccessibleName(QStringLiteral("Description"));
    m_description->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    setTextColor(m_description, secondaryColor(m_description));
    layout->addWidget(m_description);
    connect(m_description, &QLineEdit::textEdited, m_model, &ActionEditorModel::setDescription);

    // A long keyword makes a long line: cut to the editor's width, never widening it.
    m_hint = new OneLineLabel(header);
    m_hint->setTextFormat(Qt::PlainText);
    QFont hintFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    hintFont.setPointSizeF(font().pointSizeF() * caption2Scale);
    m_hint->setFont(hintFont);
    setTextColor(m_hint, tertiary(m_hint));
    layout->addWidget(m_hint);

    auto* switchRow = new QHBoxLayout;
    m_switchRow = switchRow;
    m_header = header;
    // eventFilter reads the switch, the library label and the folder button without checking them.
    // They are made below, so nothing before that may give the header a resize event.
    header->installEventFilter(this);
    switchRow->setSpacing(16);
    m_enabled = new QCheckBox(QStringLiteral("Show in the overlay and tray menu"), header);
    switchRow->addWidget(m_enabled);
    // toggled is also sent when the code calls setChecked, which is why refreshHeader blocks the
    // box's signals while setting it.
    connect(m_enabled, &QCheckBox::toggled, m_model, &ActionEditorModel::setEnabled);
    switchRow->addStretch(1);
    // This label and the folder button below share one place: refreshHeader shows the label for a
    // library action, which cannot be moved, and the button for the others.
    m_libraryFolder = new QWidget(header);
    {
        auto* row = new QHBoxLayout(m_libraryFolder);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        m_folderLabel = new QLabel(m_libraryFolder);
        m_folderLabel->setFont(scaled(m_folderLabel->font(), captionScale));
        setTextColor(m_folderLabel, secondaryColor(m_folderLabel));
        auto* icon = new QLabel(m_libraryFolder);
        // Measured after the font was scaled, so the icon matches the small caption text.
        const int side = m_folderLabel->fontMetrics().height();
        icon->setPixmap(symbol(QStringLiteral("books.vertical")).pixmap(side, side));
        row->addWidget(icon);
        row->addWidget(m_folderLabel);
    }
    switchRow->addWidget(m_libraryFolder);
    // A long folder path is cut in the middle rather than widening the editor.
    m_folderMenu = new ElidingToolButton(Qt::ElideMiddle, header);
    m_folderMenu->setAutoRaise(true);
    m_folderMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_folderMenu->setIcon(symbol(QStringLiteral("folder")));
    m_folderMenu->setAccessibleName(QStringLiteral("Folder"));
    m_folderMenu->setPopupMode(QToolButton::InstantPopup);
    m_folderMenu->setMenu(new QMenu(m_folderMenu));
    // The menu is filled each time it is about to open, so the folders it offers are those the
    // model has at that moment.
    connect(m_folderMenu->menu(), &QMenu::aboutToShow, this, &ActionEditor::fillFolderMenu);
    switchRow->addWidget(m_folderMenu, 0, Qt::AlignLeft);
    layout->addLayout(switchRow);

    m_keywordWarnings = column(header, 4);
    layout->addWidget(m_keywordWarnings);
    return header;
}

bool ActionEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_header && event->type() == QEvent::Resize) {
        // At a large desktop font the switch leaves the folder button too little room: "Top
        // Level" would be cut to "Top…vel". The button then goes under the switch, whole.
        int wanted = m_enabled->sizeHint().width() + m_folderMenu->sizeHint().width() + m_switchRow->spacing();
        // isVisibleTo asks whether the label would show if the header did. isVisible would say no
        // while the editor is still off screen, and the width would come out too small.
        if (m_libraryFolder->isVisibleTo(m_header))
            wanted += m_libraryFolder->sizeHint().width() + m_switchRow->spacing();
        const QMargins margins = m_header->layout()->contentsMargins();
        const int room = m_header->width() - margins.left() - margins.right();
        // With a switch 240 wide, a button 90 wide and a spacing of 16, 346 is wanted: a header
        // with room for 400 keeps one row, one with 300 puts the button underneath. An exact fit
        // stays in a row.
        const auto direction = wanted <= room ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (m_switchRow->direction() != direction)
            m_switchRow->setDirection(direction);
    }
    // The event is passed on, as the filter only watches: the header still has to lay itself out
    // for its new size.
    return QScrollArea::eventFilter(watched, event);
}

void ActionEditor::fillFolderMenu()
{
    QMenu* menu = m_folderMenu->menu();
    // Also deletes the entries of the last opening, which belong to the menu, so nothing piles up.
    menu->clear();
    // The top level is an empty path to the model, so it needs an entry of its own apart from the
    // folder choices.
    menu->addAction(QStringLiteral("Top Level"), m_model, [this] { m_model->moveToFolder(QString()); });
    const QStringList folders = m_model->folderChoices();
    if (!folders.isEmpty()) {
        menu->addSeparator();
        // Each entry shows the folder in its display form but captures the path itself, by value,
        // since the list is gone by the time an entry is chosen.
        for (const QString& folder : folders)
            menu->addAction(folderPath::displayed(folder), m_model, [this, folder] { m_model->moveToFolder(folder); });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("New Folder…"), m_model, [this] { m_model->moveToNewFolder(); });
}

void ActionEditor::keywordEdited(const QString& typed)
{
    // The caret stays after what it followed: the cleaning of the text before it says where.
    const int caret = int(Action::sanitizedKeyword(QStringView(typed).left(m_keyword->cursorPosition())).size());
    // setKeyword can lead to refresh before it returns. The flag keeps refreshHeader from writing
    // the keyword then, so the field is corrected once, below, together with its caret.
    m_typingKeyword = true;
    m_model->setKeyword(typed);
    m_typingKeyword = false;
    const auto action = m_model->action();
    // An action that is gone counts as having an empty keyword, which empties the field.
    const QString stored = action ? action->name : QString();
    // Rewritten only when the model stored something other than what was typed. setText puts the
    // caret at the end, hence the position set after it: if cleaning drops one character before a
    // caret at 5, it lands at 4.
    if (m_keyword->text() != stored) {
        m_keyword->setText(stored);
        m_keyword->setCursorPosition(caret);
    }
}

QGroupBox* ActionEditor::buildHelp(QWidget* parent)
{
    m_helpBox = groupBox(QStringLiteral("Help"), parent);
    auto* layout = new QVBoxLayout(m_helpBox);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(8);

    m_helpModes = new QWidget(m_helpBox);
    auto* modes = new QHBoxLayout(m_helpModes);
    modes->setContentsMargins(0, 0, 0, 0);
    modes->setSpacing(0);
    modes->addStretch(1);
    // The button ids and the page numbers run opposite ways: Write is button 1 but page 0, Read is
    // button 0 but page 1. refreshHelp maps both from the model's editingHelp.
    m_helpMode = new QButtonGroup(m_helpModes);
    m_helpMode->setExclusive(true);
    for (const auto& [title, writing] : {std::pair{QStringLiteral("Write"), true}, std::pair{QStringLiteral("Read"), false}}) {
        auto* segment = new QToolButton(m_helpModes);
        segment->setText(title);
        segment->setCheckable(true);
        segment->setFixedWidth(65);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_helpMode->addButton(segment, writing ? 1 : 0);
        modes->addWidget(segment);
    }
    // idClicked follows a click and not setChecked, so only the user's choice changes the mode.
    // The page turns when the model's change leads back to refreshHelp.
    connect(m_helpMode, &QButtonGroup::idClicked, m_model, [this](int id) { m_model->setEditingHelp(id == 1); });
    layout->addWidget(m_helpModes);

    m_helpPages = new QStackedWidget(m_helpBox);
    QWidget* writing = column(m_helpPages, 8);
    m_helpField = new CodeField(QStringLiteral("Markdown — what this action is for, what it expects, an example."), true,
                                140, writing);
    m_helpField->setAccessibleName(QStringLiteral("Help"));
    connect(m_helpField, &CodeField::edited, m_model, &ActionEditorModel::setHelp);
    writing->layout()->addWidget(m_helpField);
    QLabel* syntax = richCaption(QStringLiteral("Headings, lists, `code`, **bold**, links and ``` fenced blocks."), writing);
    // Scaled from the editor's font and not from the label's own, which richCaption has already
    // made smaller: the two factors together would give about 0.66 instead of 0.78.
    syntax->setFont(scaled(font(), caption2Scale));
    setTextColor(syntax, tertiary(syntax));
    writing->layout()->addWidget(syntax);
    m_helpPages->addWidget(writing);

    QWidget* reading = column(m_helpPages, 0);
    static_cast<QVBoxLayout*>(reading->layout())->setContentsMargins(0, 2, 0, 2);
    m_helpView = new HelpView(reading);
    // Its links are Tab stops: it is named as the field that writes it is.
    m_helpView->setAccessibleName(QStringLiteral("Help"));
    reading->layout()->addWidget(m_helpView);
    // Stands in for the help view when there is no help to read; refreshHelp shows one of the two.
    m_helpPlaceholder = new QLabel(reading);
    m_helpPlaceholder->setTextFormat(Qt::PlainText);
    setTextColor(m_helpPlaceholder, tertiary(m_helpPlaceholder));
    reading->layout()->addWidget(m_helpPlaceholder);
    static_cast<QVBoxLayout*>(reading->layout())->addStretch(1);
    m_helpPages->addWidget(reading);
    layout->addWidget(m_helpPages);
    return m_helpBox;
}

QGroupBox* ActionEditor::buildTest(QWidget* parent)
{
    QGroupBox* box = groupBox(QStringLiteral("Test"), parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(8);

    m_sample = new CodeField(QStringLiteral("Sample clipboard text…"), true, 60, box);
    m_sample->setAccessibleName(QStringLiteral("Sample clipboard text"));
    connect(m_sample, &CodeField::edited, m_model, &ActionEditorModel::setSampleInput);
    layout->addWidget(m_sample);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Enabled during a run too: pressing it again stops that run and starts afresh, so a long
    // pipeline or a slow script never holds the test.
    m_runTest = new QPushButton(QStringLiteral("Run Test"), box);
    connect(m_runTest, &QPushButton::clicked, m_model, &ActionEditorModel::runTest);
    buttons->addWidget(m_runTest);
    auto* clipboard = new QPushButton(QStringLiteral("Use Current Clipboard"), box);
    connect(clipboard, &QPushButton::clicked, m_model, &ActionEditorModel::useCurrentClipboard);
    buttons->addWidget(clipboard);
    m_progress = new QProgressBar(box);
    // An empty range makes the bar a busy indicator, as a run has no known length.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(48, 10);
    buttons->addWidget(m_progress);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Holds the title and the text together, so that both disappear at once when there is no
    // result.
    m_resultBlock = column(box, 4);
    auto* title = new QLabel(QStringLiteral("Result"), m_resultBlock);
    QFont bold = scaled(title->font(), captionScale);
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    setTextColor(title, secondaryColor(title));
    m_resultBlock->layout()->addWidget(title);
    m_result = new QPlainTextEdit(m_resultBlock);
    m_result->setReadOnly(true);
    m_result->setAccessibleName(QStringLiteral("Result"));
    m_result->setFont(CodeField::fieldFont(true));
    // The same limit as in refreshTest, which sets the height to fit the text up to it. Change the
    // two together.
    m_result->setMaximumHeight(120);
    m_result->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    {
        const QColor ink = palette().color(QPalette::WindowText);
        m_result->setStyleSheet(
            QStringLiteral("QPlainTextEdit { background: rgba(%1, %2, %3, 13); border: none; border-radius: 6px; padding: 6px; }")
                .arg(ink.red())
                .arg(ink.green())
                .arg(ink.blue()));
    }
    m_resultBlock->layout()->addWidget(m_result);
    layout->addWidget(m_resultBlock);

    m_testLines = column(box, 4);
    layout->addWidget(m_testLines);
    return box;
}

void ActionEditor::refresh()
{
    const std::optional<Action> action = m_model->action();
    // An action removed meanwhile: the pane is about to drop this editor.
    m_content->setEnabled(action.has_value());
    // The widgets keep their last values, disabled, since there is no action to fill them from.
    if (!action)
        return;
    refreshHeader(*action);
    refreshBody(*action);
    refreshHelp(*action);
    refreshUsedBy();
}

void ActionEditor::refreshHeader(const Action& action)
{
    m_banner->setVisible(action.isBuiltIn);
    // While the user types, keywordEdited does this instead, because it knows where the caret
    // belongs.
    if (!m_typingKeyword && m_keyword->text() != action.name)
        m_keyword->setText(action.name);
    // Compared first because setText moves the caret to the end and drops the undo history: a
    // refresh set off by typing here finds the same text and leaves the field alone.
    if (m_description->text() != action.description)
        m_description->setText(action.description);
    m_keyword->setEnabled(!action.isBuiltIn);
    m_description->setEnabled(!action.isBuiltIn);
    m_hint->setText(m_model->hint());
    {
        // setChecked would send toggled and so call the model's setEnabled from within a refresh.
        const QSignalBlocker blocker(m_enabled);
        m_enabled->setChecked(action.enabled);
    }
    m_libraryFolder->setVisible(action.isBuiltIn);
    m_folderMenu->setVisible(!action.isBuiltIn);
    if (action.isBuiltIn)
        m_folderLabel->setText(m_model->folderLabel());
    else
        m_folderMenu->setText(m_model->folderLabel());
    const QStringList warnings = m_model->keywordWarnings();
    // Refreshes come with each change to the action, so the lines are rebuilt only when the
    // warnings differ from those shown.
    if (warnings != m_shownKeywordWarnings) {
        m_shownKeywordWarnings = warnings;
        clearLayout(m_keywordWarnings);
        std::vector<ActionEditorModel::Line> lines;
        for (const QString& warning : warnings)
            lines.push_back({QStringLiteral("exclamationmark.triangle"), warning, Tone::warning});
        addLines(m_keywordWarnings, lines);
    }
    // Hidden when empty, so that the header's layout keeps no gap for it.
    m_keywordWarnings->setVisible(!warnings.isEmpty());
}

// Builds the section for the action's kind and rows and records them in m_rows. Most texts and all
// states are left empty, so refreshBody has to fill them straight after.
void ActionEditor::rebuildBody(const Action& action)
{
    // A change of kind or of the output switch rebuilds the section from inside one of its
    // controls' signals.
    if (m_body)
        retire(m_body);
    // Drops the pointers to the old section's widgets, which retire has sent off for deletion,
    // before any new ones are recorded.
    m_rows = std::make_unique<BodyRows>();
    m_rows->kind = action.kind;
    m_rows->rows = actionKindFields::rows(action);
    m_body = new QWidget(m_bodyBox);
    auto* stack = new QVBoxLayout(m_body);
    stack->setContentsMargins(4, 4, 4, 4);
    stack->setSpacing(10);
    m_bodyBox->layout()->addWidget(m_body);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setVerticalSpacing(10);
    // Labelled rows gather in the current form; a widget of full width closes it and a new form
    // begins. Kind, one field and then a check box give a form of two rows, the box, and a fresh
    // form for what follows. An empty form is kept for use, so two full-width widgets in a row
    // leave no empty layout between them.
    const auto flushForm = [&] {
        if (form->rowCount() > 0) {
            stack->addLayout(form);
            form = new QFormLayout;
            form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
            form->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
            form->setVerticalSpacing(10);
        }
    };
    const auto add = [&](QWidget* widget) {
        flushForm();
        stack->addWidget(widget);
    };

    if (actionKindFields::isOffered(action.kind)) {
        auto* picker = new QComboBox(m_body);
        // The kind travels as the item's data, so the order of the choices is free to differ from
        // the order of the enumerators.
        for (ActionKind kind : actionKindFields::offered)
            picker->addItem(label(kind), int(kind));
        picker->setFixedWidth(250);
        // activated is sent for the user's choice alone. The new kind can come back as a refresh
        // that retires this very picker while its signal is still running, which retire allows
        // for.
        connect(picker, &QComboBox::activated, m_model,
                [this, picker](int index) { m_model->setKind(ActionKind(picker->itemData(index).toInt())); });
        m_rows->kindPicker = picker;
        form->addRow(QStringLiteral("Kind"), picker);
    } else {
        form->addRow(QStringLiteral("Kind"), new QLabel(label(action.kind), m_body));
    }

    const auto warningLine = [&](Row row) {
        auto* line = new AdviceLine(m_body);
        m_rows->warnings[row] = line;
        add(line);
    };
    // A pointer to the member lets one helper serve each flag of the action. A row added through
    // it also needs an entry in refreshBody's table of flags.
    const auto check = [&](Row row, const QString& title, bool Action::*field) {
        auto* box = new QCheckBox(title, m_body);
        box->setFont(scaled(box->font(), captionScale));
        connect(box, &QCheckBox::toggled, m_model, [this, field](bool on) { m_model->setFlag(field, on); });
        m_rows->checks[row] = box;
        add(box);
    };
    // For long texts that take the full width with no label beside them, so the name is given to
    // assistive tools through the accessible name.
    const auto bareField = [&](Row row, const QString& name, const QString& placeholder, int height, QString Action::*field) {
        auto* code = new CodeField(placeholder, true, height, m_body);
        code->setAccessibleName(name);
        connect(code, &CodeField::edited, m_model, [this, field](const QString& text) { m_model->setText(field, text); });
        m_rows->fields[row] = code;
        add(code);
    };

    // The order of the rows is the order on screen. Those with a parameter description become
    // labelled fields in the form; the rest are built case by case.
    for (Row row : m_rows->rows) {
        if (const auto parameter = actionKindFields::parameter(row)) {
            auto* code = new CodeField(parameter->placeholder, true, 28, m_body);
            // Copied out for the lambda to keep, since the description lasts only for this pass of
            // the loop.
            const auto field = parameter->field;
            connect(code, &CodeField::edited, m_model,
                    [this, field](const QString& text) { m_model->setText(field, text); });
            m_rows->fields[row] = code;
            form->addRow(parameter->label, code);
            continue;
        }
        switch (row) {
        case Row::replaceAll:
            check(row, QStringLiteral("Replace all matches"), &Action::replaceAll);
            break;
        case Row::patternWarning:
        case Row::zoneWarning:
        case Row::spanWarning:
        case Row::numberWarning:
        case Row::indexWarning:
            warningLine(row);
            break;
        case Row::script:
            bareField(row, QStringLiteral("Script"),
                      QStringLiteral("#!/bin/sh — stdout becomes the new clipboard item. $1 is the current text, $2 on "
                                     "are the pipeline's arguments."),
                      120, &Action::script);
            break;
        case Row::discardsOutput:
            check(row, QStringLiteral("Run for what it does — discard the output"), &Action::discardsOutput);
            break;
        case Row::discardExplanation:
            // Empty for now: the text depends on the state of the switch, so refreshBody sets it,
            // as it does for the other explanations made this way.
            m_rows->discardExplanation = plainCaption({}, m_body, caption2Scale);
            add(m_rows->discardExplanation);
            break;
        case Row::writes: {
            auto* writes = new QComboBox(m_body);
            for (const auto& [output, title] : actionKindFields::outputChoices())
                writes->addItem(title, int(output));
            writes->setFixedWidth(250);
            connect(writes, &QComboBox::activated, m_model,
                    [this, writes](int index) { m_model->setScriptOutput(ScriptOutput(writes->itemData(index).toInt())); });
            m_rows->writes = writes;
            // Closes any rows gathered so far, so that the "Writes" row stands in a form of its
            // own with its explanation directly beneath it.
            flushForm();
            form->addRow(QStringLiteral("Writes"), m_rows->writes);
            flushForm();
            m_rows->writesExplanation = plainCaption({}, m_body, caption2Scale);
            add(m_rows->writesExplanation);
            break;
        }
        case Row::livePreview:
            check(row, QStringLiteral("Run while a search-bar pipeline is being typed"), &Action::allowsLivePreview);
            break;
        case Row::livePreviewExplanation:
            m_rows->liveExplanation = plainCaption({}, m_body, caption2Scale);
            add(m_rows->liveExplanation);
            break;
        case Row::pipeline:
            bareField(row, QStringLiteral("Pipeline"), QStringLiteral("| trim | json — a leading | is the text this action is given"), 60,
                      &Action::pipeline);
            break;
        case Row::pipelineSummary:
            // An empty column matches the empty shownSummary of the new BodyRows, so the first
            // refresh adds whatever lines there are.
            m_rows->summary = column(m_body, 4);
            add(m_rows->summary);
            break;
        case Row::formatPreview:
            m_rows->formatPreview = new AdviceLine(m_body);
            add(m_rows->formatPreview);
            break;
        case Row::explanation:
            m_rows->explanation = richCaption(actionKindFields::explanation(action), m_body);
            add(m_rows->explanation);
            break;
        case Row::zoneExplanation:
            m_rows->zoneExplanation = plainCaption({}, m_body);
            add(m_rows->zoneExplanation);
            break;
        default:
            break;
        }
    }
    flushForm();
    // After the last flush the form has no rows and was never added to the stack, so nothing else
    // owns it. The forms that were added belong to the stack and are not touched here.
    delete form;
    // The section's controls are made after the rest of the editor: Tab reaches them in their
    // place, between the header and the help, and not after the last control.
    orderTabsByLayout(m_content);
}

// Updates the section in place where it can, so that a field being typed in keeps its focus, and
// builds a new one only when the kind or the rows differ.
void ActionEditor::refreshBody(const Action& action)
{
    // The rows are compared as well as the kind because they can change within one kind: the
    // output switch of a script alters which of them are shown.
    if (!m_rows || m_rows->kind != action.kind || m_rows->rows != actionKindFields::rows(action))
        rebuildBody(action);
    m_body->setEnabled(!action.isBuiltIn);
    BodyRows& rows = *m_rows;

    if (rows.kindPicker) {
        // The picker exists only for offered kinds, so findData finds the action's kind among its
        // items.
        const QSignalBlocker blocker(rows.kindPicker);
        rows.kindPicker->setCurrentIndex(rows.kindPicker->findData(int(action.kind)));
    }
    for (auto& [row, field] : rows.fields) {
        if (const auto parameter = actionKindFields::parameter(row))
            field->setText(action.*(parameter->field));
        else if (row == Row::script)
            field->setText(action.script);
        else if (row == Row::pipeline)
            field->setText(action.pipeline);
    }
    // The lookup below uses at, which throws for a row not listed here: each row built with the
    // check helper must have its flag in this table.
    const std::map<Row, bool Action::*> flags{{Row::replaceAll, &Action::replaceAll},
                                              {Row::discardsOutput, &Action::discardsOutput},
                                              {Row::livePreview, &Action::allowsLivePreview}};
    for (auto& [row, box] : rows.checks) {
        // Setting the box would otherwise send toggled and write the flag back to the model in the
        // middle of the refresh.
        const QSignalBlocker blocker(box);
        box->setChecked(action.*(flags.at(row)));
    }
    for (auto& [row, line] : rows.warnings) {
        std::optional<QString> warning;
        switch (row) {
        case Row::patternWarning:
            warning = actionKindFields::patternWarning(action.pattern, m_model->variables());
            break;
        case Row::zoneWarning:
            warning = actionKindFields::zoneWarning(action.dateZone);
            break;
        case Row::spanWarning:
            warning = actionKindFields::spanWarning(action.dateOffset);
            break;
        case Row::numberWarning:
            warning = actionKindFields::numberWarning(action.arithmeticOperand);
            break;
        case Row::indexWarning:
            warning = actionKindFields::indexWarning(action.listPosition);
            break;
        default:
            break;
        }
        // An empty optional means nothing is wrong. The line is then hidden, not removed, and
        // takes no space in the section.
        line->setVisible(warning.has_value());
        if (warning)
            line->setLine(QStringLiteral("exclamationmark.triangle"), *warning, warningColor());
    }
    if (rows.discardExplanation)
        rows.discardExplanation->setText(actionKindFields::discardExplanation(action.discardsOutput));
    // The explanation is made together with the combo box, so this one test covers both.
    if (rows.writes) {
        const QSignalBlocker blocker(rows.writes);
        rows.writes->setCurrentIndex(rows.writes->findData(int(action.scriptOutput)));
        rows.writesExplanation->setText(scriptOutputExplanation(action.scriptOutput));
    }
    if (rows.liveExplanation) {
        rows.liveExplanation->setText(actionKindFields::livePreviewExplanation(action.allowsLivePreview));
        // The colour changes with the switch as the text does: a warning while live runs are
        // allowed, an ordinary caption otherwise.
        setTextColor(rows.liveExplanation,
                     action.allowsLivePreview ? warningColor() : secondaryColor(rows.liveExplanation));
    }
    if (rows.summary) {
        const std::vector<ActionEditorModel::Line> summary = m_model->pipelineSummary();
        // Rebuilding would throw away any text the user has selected in the lines, so an equal
        // summary is left as it is.
        if (summary != rows.shownSummary) {
            clearLayout(rows.summary);
            addLines(rows.summary, summary);
            rows.shownSummary = summary;
        }
    }
    // Formats the moment of this refresh: the example time moves on with the next refresh and not
    // by itself.
    if (rows.formatPreview)
        rows.formatPreview->setLine(QStringLiteral("clock"),
                                    actionKindFields::formatPreview(action.dateFormat, QDateTime::currentDateTime()),
                                    secondaryColor(rows.formatPreview));
    // Set again here because the explanation is worked out from the whole action, and a change to
    // it need not rebuild the section.
    if (rows.explanation)
        rows.explanation->setText(richText(actionKindFields::explanation(action)));
    if (rows.zoneExplanation)
        rows.zoneExplanation->setText(actionKindFields::zoneExplanation(action));
}

void ActionEditor::refreshHelp(const Action& action)
{
    m_helpModes->setVisible(!action.isBuiltIn);
    m_helpField->setEnabled(!action.isBuiltIn);
    const bool writing = m_model->editingHelp();
    {
        const QSignalBlocker blocker(m_helpMode);
        // The group is exclusive, so checking one button unchecks the other.
        m_helpMode->button(writing ? 1 : 0)->setChecked(true);
    }
    m_helpPages->setCurrentIndex(writing ? 0 : 1);
    // Set in reading mode too, so the field already holds the current help when the user turns to
    // Write.
    m_helpField->setText(action.help);
    // The help is turned into HTML only while it is being read; during writing each keystroke
    // would pay for a page nobody sees.
    if (!writing) {
        // Emptiness is judged by the parsed blocks and not by the length of the text, so text that
        // yields no block gets the placeholder.
        const bool empty = markdown::blocks(action.help).empty();
        m_helpView->setVisible(!empty);
        m_helpPlaceholder->setVisible(empty);
        m_helpPlaceholder->setText(m_model->helpPlaceholder());
        const QString html = markdown::html(action.help);
        // The HTML last set is kept as a property because the browser's own toHtml returns a
        // rewritten document that would not compare equal. Skipping an equal page keeps the
        // reader's selection.
        if (m_helpView->property("qbSource").toString() != html) {
            m_helpView->setHtml(html);
            m_helpView->setProperty("qbSource", html);
        }
    }
    // The stack is as tall as the page shown. Its size is the box's layout's to give: resizing it
    // here would leave it at its own hint, narrower than the box, until the box's next layout.
    for (int i = 0; i < m_helpPages->count(); ++i)
        m_helpPages->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                              i == m_helpPages->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // An Ignored page no longer counts in the stack's size hint, and this call tells the box's
    // layout to ask for that hint again.
    m_helpPages->updateGeometry();
}

void ActionEditor::refreshUsedBy()
{
    const std::optional<ActionEditorModel::UsedBy> used = m_model->usedBy();
    // Done before the comparison below, so the box is also hidden on a first refresh that finds no
    // use and returns early.
    m_usedByBox->setVisible(used.has_value());
    // Two empty optionals are equal too, so an action that stays unused costs nothing more.
    if (used == m_shownUsedBy)
        return;
    m_shownUsedBy = used;
    // Cleared before the check for no use, so that old lines do not remain in the hidden box.
    clearLayout(m_usedBy);
    if (!used)
        return;
    if (used->shortcut) {
        auto* row = new QWidget(m_usedBy);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        // Not wrapped, so the line is as wide as its text and the button follows directly; the
        // stretch at the end takes the rest of the row.
        auto* line = new AdviceLine(row, captionScale, false);
        line->setLine(QStringLiteral("command"), *used->shortcut, palette().color(QPalette::WindowText));
        layout->addWidget(line, 0);
        QPushButton* shortcuts = linkButton(QStringLiteral("Shortcuts…"), row);
        shortcuts->setFont(scaled(shortcuts->font(), captionScale));
        connect(shortcuts, &QPushButton::clicked, m_model, &ActionEditorModel::showShortcuts);
        layout->addWidget(shortcuts);
        layout->addStretch(1);
        m_usedBy->layout()->addWidget(row);
    }
    addLines(m_usedBy, used->triggers);
    m_usedBy->layout()->addWidget(
        plainCaption(QStringLiteral("Changing this action's keyword will not update them."), m_usedBy, caption2Scale));
    // "Shortcuts…" is made after the rest: Tab reaches it before the test, where it is shown.
    orderTabsByLayout(m_content);
}

// Shows the test's state as the model has it: the sample, the progress, the result and the lines
// below it. It needs no action and runs apart from refresh, so a test's progress does not touch
// the rest of the editor.
void ActionEditor::refreshTest()
{
    m_sample->setText(m_model->sampleInput());
    m_progress->setVisible(m_model->testing());
    m_resultBlock->setVisible(!m_model->testResult().isEmpty());
    // An unchanged result is left alone, which keeps its selection and scroll position through the
    // other changes of a run.
    if (m_result->toPlainText() != m_model->testResult()) {
        m_result->setPlainText(m_model->testResult());
        // As tall as the text up to 120 pixels: the lines, the padding and the document's margins.
        const int lines = std::max(1, int(m_result->document()->size().height()));
        // At a line spacing of 16, three lines give 48 + 24 = 72 pixels and six give exactly 120;
        // longer results stay at 120 and scroll. The 12 is the style sheet's padding of 6 above
        // and below.
        m_result->setFixedHeight(std::min(120, lines * m_result->fontMetrics().lineSpacing() + 12 + 8 + 4));
    }

    // These lines are rebuilt on each call, in a fixed order: the formatting note, the
    // assignments, the errors, the warnings.
    clearLayout(m_testLines);
    if (const auto note = m_model->formattingNote())
        addLines(m_testLines, {{QStringLiteral("textformat"), *note, Tone::secondary}});
    addLines(m_testLines, m_model->assignmentLines());
    for (const QString& error : m_model->testErrors()) {
        // Made by hand because addLines makes lines that wrap, and the errors are shown unwrapped.
        auto* line = new AdviceLine(m_testLines, captionScale, false);
        line->setLine(QStringLiteral("exclamationmark.triangle.fill"), error, failureColor());
        m_testLines->layout()->addWidget(line);
    }
    std::vector<ActionEditorModel::Line> warnings;
    for (const QString& warning : m_model->testWarnings())
        warnings.push_back({QStringLiteral("exclamationmark.circle"), warning, Tone::warning});
    addLines(m_testLines, warnings);
    // Counts the layout's items. The retired lines were taken out of it above, so those still
    // waiting to be deleted do not keep an empty column visible.
    m_testLines->setVisible(m_testLines->layout()->count() > 0);
}

} // namespace qb
