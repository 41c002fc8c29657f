/*
 * Builds the windows in which the user ticks items to export or import, on top of a model that
 * holds the ticks. The base constructor makes the summary and buttons; each subclass constructor
 * then calls setUp to lay everything out, wires the buttons and ends with a refresh. A tick
 * reaches the model through the lambdas of checklistOf, and the checklist's ticked signal then
 * runs refresh, which reads the model again for the summary and the go-ahead button. Cancel hands
 * m_finish nothing, while the go-ahead button leads to a path or a result text.
 */
#include "ui/windows/ItemWindows.h"

#include "ui/windows/ItemChecklistView.h"
#include "ui/windows/ItemTransferPanels.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qb {

namespace {

const QString secondary = QStringLiteral("color: #6e6e73;");
const QString warning = QStringLiteral("color: #c35a00;");

QFrame* divider()
{
    // Made without a parent, as the other helpers' widgets are: the layout it is added to gives it
    // one, and with it an owner.
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* wrapped(const QString& text, const QString& style)
{
    auto* label = new QLabel(text);
    // Left to itself, QLabel guesses whether a text is rich and would render anything that looks
    // like markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

QLabel* heading(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(12);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

/// A header of a heading over a line that explains it.
QWidget* header(QLabel* title, const QString& explanation)
{
    auto* widget = new QWidget;
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(6);
    column->addWidget(title);
    column->addWidget(wrapped(explanation, secondary));
    return widget;
}

/// A model's own "All" and "None" of every row, where it has one.
template <class Model> ItemChecklist::SetEveryOn everyOf(Model& model)
{
    // Settled at compile time, so a model without setEverySelected still builds and hands the
    // checklist an empty function.
    if constexpr (requires { model.setEverySelected(true); })
        return [&model](bool on) { return model.setEverySelected(on); };
    else
        return {};
}

/// The checklist over a window's model: its sections, its ticks, its tick rules.
template <class Model>
ItemChecklistView* checklistOf(Model& model, std::optional<ItemChecklistLines::Listing> listed = std::nullopt)
{
    // The lambdas hold the model by reference, so it must outlive the view. The second spells out
    // its return type because a plain lambda would return a copy of the selection. The third swaps
    // the arguments: the view gives the refs first, the model takes the flag first.
    return new ItemChecklistView([&model] { return model.sharedSections(); },
                                 [&model]() -> const ItemRefs& { return model.selection(); },
                                 [&model](const std::vector<ItemRef>& refs, bool on) { return model.setSelected(on, refs); },
                                 everyOf(model), std::move(listed));
}

/// A heading that keeps to one line, cutting a long file name in its middle.
class ElidedHeading : public QLabel {
public:
    explicit ElidedHeading(QString text) : m_text(std::move(text))
    {
        QFont f = font();
        f.setPointSizeF(12);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        // The width comes from the layout alone. Otherwise a long name would ask for its full
        // width, and each text set while resizing would change what the label asks for.
        setMinimumWidth(1);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Cuts from the full name in m_text, not from the text on show, so a wider label gets back
        // the characters a narrower one lost. The label is empty until its first resize.
        setText(fontMetrics().elidedText(m_text, Qt::ElideMiddle, width()));
    }

private:
    QString m_text;
};

} // namespace

ItemWindow::ItemWindow(const QString& title, ItemChecklistView* checklist, const QString& goTitle)
    : m_checklist(checklist),
      m_summary(wrapped(QString(), secondary)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"))),
      m_go(new QPushButton(goTitle))
{
    // A window that asks and is answered: a dialog to assistive technology, where a plain
    // widget's window is only a filler.
    static const bool dialogRole = [] {
        // Runs once per process, through the static's initialiser. Qt calls the factory with each
        // class name from the object's own class upwards, so both subclasses match when the search
        // reaches ItemWindow, before it gets to QWidget.
        QAccessible::installFactory([](const QString& type, QObject* object) -> QAccessibleInterface* {
            auto* window = qobject_cast<ItemWindow*>(object);
            if (type != QLatin1String(ItemWindow::staticMetaObject.className()) || !window)
                return nullptr;
            return new QAccessibleWidget(window, QAccessible::Dialog);
        });
        return true;
    }();
    Q_UNUSED(dialogRole);
    setWindowTitle(title);
    // CustomizeWindowHint drops the default title bar buttons, which leaves the title and the
    // close button on a window of fixed size.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setFixedSize(windowWidth, windowHeight);
    // Undoes the wrapping that wrapped() turns on: the summary shares one row with the buttons.
    m_summary->setWordWrap(false);
    // Marks the button that ReturnKey looks for as the window's default. A plain widget, unlike a
    // QDialog, does not press its default by itself.
    m_go->setDefault(true);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Clicks Cancel instead of closing the window, so Escape takes the same way through m_finish
    // as the button.
    connect(escape, &QShortcut::activated, m_cancel, &QPushButton::click);
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* go = new QShortcut(QKeySequence(key), this);
        connect(go, &QShortcut::activated, this, [this] {
            if (m_go->isEnabled())
                m_go->click();
        });
    }
}

// Called once, from a subclass constructor, since a widget takes only one layout. Until then the
// checklist, summary and buttons have no parent; adding them here makes the window own them. A
// null aboveButtons leaves that row out.
void ItemWindow::setUp(QWidget* top, QWidget* aboveButtons)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(top);
    column->addWidget(divider());
    // The only stretch in the column, so the checklist gets the height that header and footer
    // leave.
    column->addWidget(m_checklist, 1);
    column->addWidget(divider());

    auto* footer = new QWidget;
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(16, 16, 16, 16);
    footerColumn->setSpacing(10);
    if (aboveButtons)
        footerColumn->addWidget(aboveButtons);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_summary);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_go);
    footerColumn->addLayout(buttons);
    column->addWidget(footer);
}

void ItemWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // The title bar's close button comes here without passing through m_finish, so an owner learns
    // of it from this signal.
    Q_EMIT closed();
}

ItemExportWindow::ItemExportWindow(ItemExportModel& model, ItemTransferPanels& panels, Finish finish)
    : ItemWindow(QStringLiteral("Export Items"),
                 checklistOf(model),
                 QStringLiteral("Export…")),
      m_model(model),
      m_panels(panels),
      m_finish(std::move(finish))
{
    setUp(header(heading(QStringLiteral("Export your rules and names")),
                 QStringLiteral("A file of what you have written — actions, triggers, variables and abbreviations. "
                                "Your clipboard history, your settings and the standard library are not in it.")),
          nullptr);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_finish(std::nullopt); });
    connect(m_go, &QPushButton::clicked, this, [this] { save(); });
    // Once the checklist's counts have followed: one redraw for an "All" or "None", not one
    // for each row it ticks.
    connect(m_checklist, &ItemChecklistView::ticked, this, [this] { refresh(); });
    refresh();
}

void ItemExportWindow::save()
{
    // If the window is gone by the time the panel answers, the QPointer is null and the path is
    // dropped.
    m_panels.chooseExportFile(ItemExportModel::suggestedFilename(), [window = QPointer(this)](const std::optional<QString>& path) {
        if (window && path)
            window->m_finish(path);
    });
}

void ItemExportWindow::refresh()
{
    m_checklist->refresh();
    m_summary->setText(tickedSummary(m_model.selection().size(), QStringLiteral("export")));
    // With nothing ticked this also silences the Return shortcuts, which check that the button is
    // enabled.
    m_go->setEnabled(!m_model.selection().isEmpty());
}

ItemImportWindow::ItemImportWindow(ItemImportModel& model, Finish finish,
                                   std::optional<ItemChecklistLines::Listing> listed)
    : ItemWindow(QStringLiteral("Import Items"),
                 checklistOf(model, std::move(listed)),
                 QStringLiteral("Import")),
      m_model(model),
      m_finish(std::move(finish))
{
    // Box and caption share one widget so that refresh can show or hide them together. It must
    // exist before setUp places it.
    m_replaceRow = new QWidget;
    auto* replaceColumn = new QVBoxLayout(m_replaceRow);
    replaceColumn->setContentsMargins(0, 0, 0, 0);
    replaceColumn->setSpacing(2);
    m_replace = new QCheckBox(QStringLiteral("Replace what is already here"));
    m_caption = wrapped(QString(), secondary);
    QFont small = m_caption->font();
    small.setPointSizeF(8.5);
    m_caption->setFont(small);
    m_caption->setContentsMargins(22, 0, 0, 0);
    replaceColumn->addWidget(m_replace);
    replaceColumn->addWidget(m_caption);

    setUp(header(new ElidedHeading(QStringLiteral("Import from ") + model.filename()),
                 QStringLiteral("Everything ticked is added to what you already have. Nothing here touches your "
                                "clipboard history.")),
          m_replaceRow);
    connect(m_replace, &QCheckBox::toggled, this, [this](bool on) { m_model.setReplacesExisting(on); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_finish(std::nullopt); });
    connect(m_go, &QPushButton::clicked, this, [this] {
        // A file of many thousands of items takes a moment: say so, and take no second click.
        m_go->setEnabled(false);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const QString result = m_model.apply();
        // Restored before m_finish, so whatever the callback shows has the normal cursor. m_finish
        // is read at the click, so one given later through setFinish is the one called.
        QGuiApplication::restoreOverrideCursor();
        m_finish(result);
    });
    // Once the checklist's counts have followed: one redraw for an "All" or "None", not one
    // for each row it ticks.
    connect(m_checklist, &ItemChecklistView::ticked, this, [this] { refresh(); });
    connect(&m_model, &ItemImportModel::replacesExistingChanged, this, [this] { refresh(); });
    refresh();
}

void ItemImportWindow::refresh()
{
    m_checklist->refresh();
    const qsizetype clashes = m_model.clashCount();
    // Without clashes there is nothing to replace, so the row goes; the model's choice is left as
    // it was.
    m_replaceRow->setVisible(clashes >= 1);
    // The model decides what the box shows. setChecked emits toggled only on a real change, so a
    // refresh that the box itself set off does not go round again.
    m_replace->setChecked(m_model.replacesExisting());
    const QString items = QString::number(clashes) + (clashes == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
    // With three clashes and replacing on, the caption reads "3 items here will be overwritten by
    // the file's."
    if (m_model.replacesExisting()) {
        m_caption->setText(items + QStringLiteral(" here will be overwritten by the file's."));
        m_caption->setStyleSheet(warning);
    } else {
        m_caption->setText(items + QStringLiteral(" in the file are already here and will be left as they are."));
        m_caption->setStyleSheet(secondary);
    }
    m_summary->setText(tickedSummary(m_model.selection().size(), QStringLiteral("import")));
    m_go->setEnabled(!m_model.selection().isEmpty());
}

} // namespace qb
