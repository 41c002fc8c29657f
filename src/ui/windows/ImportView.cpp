/*
 * Shows the import window and carries it from opening to closing. Ticks and buttons change the
 * model, whose signals bring the rows and the footer up to date; the boxes are set with their
 * signals blocked, so nothing echoes back. Surveys start when the view is shown, and the outcome
 * goes through one callback to the controller, which shows the summary and closes the window. The
 * dialog owns model and view and deletes itself on closing, after which the callback that waited
 * is queued.
 */
#include "ui/windows/ImportView.h"

#include "ui/windows/ReturnKey.h"

#include "util/LocalDates.h"

#include "import/ImportSources.h"
#include "platform/Notices.h"
#include "store/AppState.h"
#include "util/Text.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>


namespace qb {

namespace {

QString count(qint64 number) { return QLocale().toString(number); }

/// A date as the user's locale writes it in its medium style ("May 1, 2024"), no time.
QString mediumDate(const QDateTime& moment) { return localDates::mediumDate(moment.toLocalTime().date()); }

QFrame* divider(int leadingInset = 0)
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setContentsMargins(leadingInset, 0, 0, 0);
    return line;
}

/// Puts `message` in a line above everything else in Qt's file dialog, which has none.
void showMessage(QFileDialog& dialog, const QString& message)
{
    // Qt's own dialog lays itself out in a grid. Under any other layout the message is left out
    // and the dialog works without it.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    // Items are taken from the last to the first, because `takeAt` moves the later ones up; going
    // down, the indices still to come stay right. Each place is read before its item leaves the
    // grid.
    std::vector<Placed> placed;
    for (int index = grid->count() - 1; index >= 0; --index) {
        Placed p{};
        grid->getItemPosition(index, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = grid->takeAt(index);
        placed.push_back(p);
    }
    auto* label = new QLabel(message, &dialog);
    label->setObjectName(QStringLiteral("importFileMessage"));
    label->setWordWrap(true);
    grid->addWidget(label, 0, 0, 1, std::max(1, grid->columnCount()));
    // Walking backwards over a list made backwards restores the first order. Each item returns one
    // row lower, from row 0 to 1 or from 3 to 4, with its column and spans kept. `takeAt` gave up
    // the items' ownership, so one not added back would leak.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it)
        grid->addItem(it->item, it->row + 1, it->column, it->rowSpan, it->columnSpan);
}

class DialogFileChooser : public ImportFileChooser {
public:
    QStringList chooseFiles(QWidget* parent) override
    {
        QFileDialog dialog(parent);
        // Qt's own dialog, the one a message line can be added to.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
        // No title: the message says what to choose. Set last, as a change of mode sets one.
        dialog.setWindowTitle(QString());
        showMessage(dialog, QStringLiteral("Choose a file holding a clipboard history — a JSON list, one item to a "
                                           "line, or a Quillbarrow history.json."));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList{};
    }
};

} // namespace

// Picks the text by what the reading holds, a survey first. A survey of 1,234 items with 2 skipped
// reads "1,234 items · 2 image and file clips cannot be read", and a part with nothing to tell is
// left out.
QString ImportView::detail(const ImportModel::Row& row)
{
    if (const auto* survey = row.survey()) {
        QString text = QStringLiteral("%1 item%2").arg(count(survey->count), survey->count == 1 ? QString() : QStringLiteral("s"));
        if (survey->oldest)
            text += QStringLiteral(", back to ") + mediumDate(*survey->oldest);
        if (survey->skipped >= 1)
            text += QStringLiteral(" · %1 image and file clip%2 cannot be read")
                        .arg(count(survey->skipped), survey->skipped == 1 ? QString() : QStringLiteral("s"));
        if (!survey->leftOut.isEmpty())
            text += QStringLiteral(" · left out: ") + text::joinedWithAnd(survey->leftOut);
        return text;
    }
    if (const auto* failed = std::get_if<ImportModel::Failed>(&row.reading))
        return failed->text;
    if (std::holds_alternative<ImportModel::Checking>(row.reading))
        return QStringLiteral("Looking…");
    // Neither surveyed, failed nor still checking: what is left is a source with nothing in it.
    return QStringLiteral("Its clipboard history is empty.");
}

QString ImportView::importTitle(const ImportModel& model)
{
    qint64 total = 0;
    // The survey is used unchecked, so a selected row must have one. `showRow` keeps to this by
    // enabling a tick only on a row with a survey.
    for (const ImportModel::Row& row : model.selected())
        total += row.survey()->count;
    if (total < 1)
        return QStringLiteral("Import");
    return QStringLiteral("Import %1 Item%2").arg(count(total), total == 1 ? QString() : QStringLiteral("s"));
}

// A null `files` falls back to the real dialog, so `m_files` can be used unchecked. The model is
// kept by reference and has to be there for as long as the view is in use.
ImportView::ImportView(ImportModel& model, std::shared_ptr<ImportFileChooser> files,
                       std::function<void(std::optional<QString>)> finish, QWidget* parent)
    : QWidget(parent), m_model(model), m_files(files ? std::move(files) : std::make_shared<DialogFileChooser>()),
      m_finish(std::move(finish))
{
    setFixedWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    header->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("Bring your clipboard history with you"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    auto* about = new QLabel(QStringLiteral("Quillbarrow can read the history out of the clipboard managers below. "
                                            "Nothing there is moved or changed — each app keeps its own copy."));
    about->setWordWrap(true);
    about->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(title);
    header->addWidget(about);
    column->addLayout(header);
    column->addWidget(divider());

    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 4, 0, 4);
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    column->addWidget(divider());

    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(20, 20, 20, 20);
    footer->setSpacing(12);
    m_retention = new QCheckBox;
    footer->addWidget(m_retention);
    auto* buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("Add a File…"));
    m_notNow = new QPushButton(QStringLiteral("Not Now"));
    m_import = new QPushButton(QStringLiteral("Import"));
    // Return presses this button. The other two have auto-default off, as a `QDialog` would
    // otherwise make whichever of them has the focus the default in its place.
    m_import->setDefault(true);
    m_add->setAutoDefault(false);
    m_notNow->setAutoDefault(false);
    buttons->addWidget(m_add);
    buttons->addStretch();
    buttons->addWidget(m_notNow);
    buttons->addWidget(m_import);
    footer->addLayout(buttons);
    column->addLayout(footer);

    connect(m_retention, &QCheckBox::toggled, &m_model, &ImportModel::setMatchRetention);
    connect(m_add, &QPushButton::clicked, this, [this] {
        for (const QString& path : m_files->chooseFiles(this))
            m_model.add(path);
    });
    connect(m_notNow, &QPushButton::clicked, this, &ImportView::notNow);
    connect(m_import, &QPushButton::clicked, this, &ImportView::startImport);
    // Rows and footer go together: the button's title and its enabled state are worked out from
    // the selected rows.
    connect(&m_model, &ImportModel::rowsChanged, this, [this] {
        refreshRows();
        refreshFooter();
    });
    connect(&m_model, &ImportModel::matchRetentionChanged, this, &ImportView::refreshFooter);
    connect(&m_model, &ImportModel::isImportingChanged, this, &ImportView::refreshFooter);
    // The signals tell of later changes only, so what the model already holds is drawn once here.
    refreshRows();
    refreshFooter();
}

void ImportView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Asked on each show event rather than in the constructor, so building a view reads no source.
    m_model.survey();
}

// Called by the button and by the dialog's rejection. The empty optional marks a refusal, apart
// from an import whose summary is an empty text.
void ImportView::notNow() { m_finish(std::nullopt); }

void ImportView::startImport()
{
    // This can be called without a click, so the button's state is tested again: it holds the
    // whole condition, something selected and no import running.
    if (!m_import->isEnabled())
        return;
    // The window can be closed while the import runs. The guarded pointer is null by then, and the
    // summary is dropped instead of reaching a deleted view.
    QPointer<ImportView> self(this);
    m_model.run([self](const QString& summary) {
        if (self)
            self->m_finish(summary);
    });
}

void ImportView::refreshRows()
{
    // Lines are kept and brought up to date, never rebuilt: a tick's own click changes the model,
    // and the box must outlive the click it is still handling (and the screen reader's look at it).
    const std::vector<ImportModel::Row>& rows = m_model.rows();
    // Keeps the lines that match the rows from the top and makes the rest anew. With lines A, B, C
    // and rows A, C, line A stays, B and C go, and a new line is made for C.
    std::size_t kept = 0;
    while (kept < m_lines.size() && kept < rows.size() && m_lines[kept].id == rows[kept].id())
        ++kept;
    for (std::size_t index = kept; index < m_lines.size(); ++index) {
        // The first line has no divider, hence the null check. A removed widget is hidden at once,
        // since `deleteLater` leaves it alive until the event loop runs and it may still be
        // handling a signal.
        for (QWidget* gone : {static_cast<QWidget*>(m_lines[index].divider), m_lines[index].line}) {
            if (!gone)
                continue;
            m_rows->removeWidget(gone);
            gone->hide();
            gone->deleteLater();
        }
    }
    m_lines.resize(kept);
    for (std::size_t index = kept; index < rows.size(); ++index) {
        m_lines.push_back(makeLine(rows[index].id(), rows[index].source->name(), index == 0));
        if (m_lines.back().divider)
            m_rows->addWidget(m_lines.back().divider);
        m_rows->addWidget(m_lines.back().line);
    }
    // Lines and rows now agree in number and order, so one index serves both. Kept lines are
    // written again too, as their readings and ticks may have changed.
    for (std::size_t index = 0; index < rows.size(); ++index)
        showRow(m_lines[index], rows[index]);
}

// Builds the widgets with what stays the same for a source; the detail text, tick and busy bar are
// left to `showRow`. The divider has no parent until `refreshRows` adds it to the layout.
ImportView::SourceLine ImportView::makeLine(const QString& id, const QString& name, bool first)
{
    SourceLine made;
    made.id = id;
    if (!first)
        made.divider = divider(20);
    made.line = new QWidget;
    auto* layout = new QHBoxLayout(made.line);
    layout->setContentsMargins(20, 8, 20, 8);
    layout->setSpacing(10);
    made.tick = new QCheckBox;
    made.tick->setAccessibleName(name);
    // The id is captured by value: the line outlives this call, and a row's index may change under
    // it.
    connect(made.tick, &QCheckBox::toggled, this, [this, id](bool on) { m_model.setSelected(on, id); });
    layout->addWidget(made.tick, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    made.detail = new QLabel;
    made.detail->setObjectName(QStringLiteral("detail"));
    made.detail->setWordWrap(true);
    QFont caption = made.detail->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    made.detail->setFont(caption);
    texts->addWidget(new QLabel(name));
    texts->addWidget(made.detail);
    layout->addLayout(texts, 1);

    made.busy = new QProgressBar;
    // A range of 0 to 0 makes the bar show activity without a percentage.
    made.busy->setRange(0, 0);
    made.busy->setMaximumWidth(60);
    made.busy->setMaximumHeight(10);
    made.busy->setTextVisible(false);
    layout->addWidget(made.busy, 0, Qt::AlignVCenter);
    return made;
}

void ImportView::showRow(const SourceLine& line, const ImportModel::Row& row)
{
    {
        // `setChecked` would emit `toggled` and send the model's own state back to it as if the
        // user had clicked.
        const QSignalBlocker quiet(line.tick);
        line.tick->setChecked(row.isSelected);
    }
    line.tick->setEnabled(row.survey() != nullptr);
    line.detail->setText(detail(row));
    QPalette palette = line.detail->palette();
    const bool failed = std::holds_alternative<ImportModel::Failed>(row.reading);
    // Set on each call, for both cases, so that a row which failed and is then read again loses
    // the warning colour.
    palette.setColor(QPalette::WindowText,
                     failed ? QColor(0xD9, 0x6C, 0x00) : palette.color(QPalette::PlaceholderText));
    line.detail->setPalette(palette);
    line.busy->setVisible(std::holds_alternative<ImportModel::Checking>(row.reading));
}

void ImportView::refreshFooter()
{
    // With no offer the box is hidden and its old text stays; the text is written again before the
    // box is next shown.
    const auto offer = m_model.adoptableRetention();
    m_retention->setVisible(offer.has_value());
    if (offer)
        m_retention->setText(offer->summary + ImportModel::removalWarning(offer->removes));
    {
        // Blocked for the same reason as a row's tick: the model's value is being shown here, not
        // changed.
        const QSignalBlocker quiet(m_retention);
        m_retention->setChecked(m_model.matchRetention());
    }
    m_import->setText(importTitle(m_model));
    m_import->setEnabled(!m_model.selected().empty() && !m_model.isImporting());
    // Comes last, because it looks at the enabled state set just above.
    focusImportWhenReady();
}

void ImportView::focusImportWhenReady()
{
    if (!m_import->isEnabled() || m_import->hasFocus())
        return;
    // With no focus widget, or one the user did not move to, the focus may be taken. Otherwise it
    // stays put, so that a survey ending late does not pull the keyboard away.
    const QWidget* focus = window()->focusWidget();
    if (!focus || !ReturnKey::focusMovedByUser(focus))
        m_import->setFocus(Qt::OtherFocusReason);
}

ImportController::ImportController() = default;

ImportController& ImportController::shared()
{
    // Made on first use and not deleted, so it is not torn down among the statics after the
    // application object has gone.
    static auto* controller = new ImportController;
    return *controller;
}

void ImportController::show(AppState& state, std::function<void()> then)
{
    // An open window is brought forward instead of a second one being made. The new `then` runs at
    // once, and the callback already waiting for the close stays in `m_whenClosed`.
    if (m_window) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        if (then)
            then();
        return;
    }
    m_whenClosed = std::move(then);
    // Titled and closable only: without the customize hint Qt adds minimise and maximise.
    auto* dialog = new QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Import Clipboard History"));
    // Model and view are children of the dialog and go with it, so the controller keeps only
    // guarded pointers to dialog and view.
    auto* model = new ImportModel(state, ImportSources::installed(m_environment), m_environment, dialog);
    auto* view = new ImportView(*model, m_files, [this](const std::optional<QString>& summary) { finish(summary); }, dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    // Ties the window to its content's size hint, so it grows and shrinks as rows and the
    // retention box come and go.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Escape declines like "Not Now"; closing the window any way runs what waits for it.
    connect(dialog, &QDialog::rejected, view, &ImportView::notNow);
    connect(dialog, &QObject::destroyed, this, [this] { windowClosed(); });
    m_window = dialog;
    m_view = view;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// Closing rejects the dialog, which calls this again through `notNow`. That second call carries no
// summary, so the notice is shown once.
void ImportController::finish(const std::optional<QString>& summary)
{
    if (summary && !summary->isEmpty() && m_notices)
        m_notices->show(*summary, Notices::Tone::plain, 5.0);
    if (m_window)
        m_window->close();
}

// Takes the callback out of `m_whenClosed` as it queues it, so one closing runs it once and a
// window opened from it can store its own.
void ImportController::windowClosed()
{
    m_window = nullptr;
    m_view = nullptr;
    // The window is still being destroyed, its view and model with it: what waits runs once
    // it is wholly gone. A dialog opened from here would otherwise run its loop inside the
    // destructor and hand a survey's late answer to the half-destroyed view. After a quit
    // the main loop delivers nothing more, so nothing new opens on the way out.
    if (auto then = std::exchange(m_whenClosed, nullptr))
        QMetaObject::invokeMethod(this, std::move(then), Qt::QueuedConnection);
}

} // namespace qb
