#include "ui/preferences/abbreviations/AbbreviationsPreferencesView.h"

#include "ui/preferences/CodeField.h"
#include "ui/preferences/PaneKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

using namespace paneKit;

/// The table's rows: the abbreviations in the state's order. On, Typed and Kind hold widgets;
/// the model gives the "Expands to" column and the headers.
class AbbreviationsTableModel : public PaneTableModel {
public:
    enum Column { on, typed, kind, expands };

    AbbreviationsTableModel(AbbreviationsPaneModel& pane, QObject* parent)
        : PaneTableModel({QStringLiteral("On"), QStringLiteral("Typed"), QStringLiteral("Kind"), QStringLiteral("Expands to")},
                         [&pane] { return pane.abbreviations().size(); }, parent),
          m_pane(pane)
    {
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Abbreviation& abbreviation = m_pane.abbreviations()[std::size_t(index.row())];
        // The cells under widgets are read out by what their widgets hold.
        if (role == Qt::AccessibleTextRole && index.column() != expands) {
            if (index.column() == on)
                return abbreviation.enabled ? QStringLiteral("On") : QStringLiteral("Off");
            if (index.column() == typed)
                return abbreviation.typed;
            return abbreviation.kind == AbbreviationKind::pipeline ? QStringLiteral("Pipeline") : QStringLiteral("Text");
        }
        if (index.column() != expands)
            return {};
        if (role == Qt::DisplayRole)
            return AbbreviationsPaneModel::displayText(abbreviation);
        if (role == Qt::FontRole)
            return CodeField::fieldFont(true);
        if (role == Qt::ForegroundRole && !abbreviation.hasExpansion())
            return CodeField::tertiaryColor(QPalette());
        return {};
    }

    void textsChanged() { columnsChanged(expands, expands); }

private:
    AbbreviationsPaneModel& m_pane;
};

namespace {

/// Selects a row when one of its cells' widgets takes the focus, as a click on the row would.
class FocusSelects : public QObject {
public:
    FocusSelects(QWidget* cell, std::function<void()> select) : QObject(cell), m_select(std::move(select))
    {
        cell->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            m_select();
        return false;
    }

private:
    std::function<void()> m_select;
};

QLabel* smallNote(const QString& text, const QColor& colour, QWidget* parent, bool markdown = false)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    if (markdown) {
        label->setTextFormat(Qt::RichText);
        label->setText(richText(text));
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setProperty("plainText", text);
    return label;
}

void clear(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* inner = item->layout()) {
            while (QLayoutItem* child = inner->takeAt(0)) {
                delete child->widget();
                delete child;
            }
        }
        delete item->widget();
        delete item;
    }
}

} // namespace

AbbreviationsPreferencesView::AbbreviationsPreferencesView(AppState& state, AbbreviationWatcherControl* watcher,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_model(new AbbreviationsPaneModel(state, watcher, this))
{
    build();
    connect(m_model, &AbbreviationsPaneModel::changed, this, &AbbreviationsPreferencesView::refresh);
    refresh();
}

AbbreviationsPreferencesView::~AbbreviationsPreferencesView()
{
    // The pane goes with a tab switch, which need not take the focus from the field first.
    disconnect(m_model, nullptr, this, nullptr);
    commitTyped(uncommittedTyped());
}

std::vector<std::pair<QUuid, QString>> AbbreviationsPreferencesView::uncommittedTyped() const
{
    std::vector<std::pair<QUuid, QString>> out;
    for (const Cells& cells : m_cells)
        if (cells.typed->isModified())
            out.emplace_back(cells.id, cells.typed->text());
    return out;
}

void AbbreviationsPreferencesView::commitTyped(const std::vector<std::pair<QUuid, QString>>& typed)
{
    for (const auto& [id, text] : typed) {
        for (const Cells& cells : m_cells)
            if (cells.id == id)
                cells.typed->setModified(false);
        // Copied: clang before 16 cannot capture a structured binding.
        const QString committed = text;
        edit(id, [&committed](Abbreviation& a) { a.typed = committed; });
    }
}

QLineEdit* AbbreviationsPreferencesView::typedField(int row) const
{
    return row >= 0 && row < int(m_cells.size()) ? m_cells[std::size_t(row)].typed : nullptr;
}

QStringList AbbreviationsPreferencesView::detailNotes() const
{
    QStringList out;
    for (QVBoxLayout* layout : {m_summary, m_notes})
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            QLayout* row = item->layout();
            for (int j = 0; row && j < row->count(); ++j)
                if (auto* label = qobject_cast<QLabel*>(row->itemAt(j)->widget()); label && label->property("plainText").isValid())
                    out.append(label->property("plainText").toString());
            if (auto* label = qobject_cast<QLabel*>(item->widget()))
                out.append(label->property("plainText").toString());
        }
    return out;
}

void AbbreviationsPreferencesView::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(caption(AbbreviationsPaneModel::explanation, this));

    m_banner = new WarningRow(QString(), this);
    connect(m_banner->addButton(QStringLiteral("Try Again")), &QPushButton::clicked, m_model,
            &AbbreviationsPaneModel::restartWatcher);
    column->addWidget(m_banner);

    m_tableModel = new AbbreviationsTableModel(*m_model, this);
    m_table = new QTableView(this);
    m_table->setModel(m_tableModel);
    m_table->setAccessibleName(QStringLiteral("Abbreviations"));
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(false);
    m_table->setDragEnabled(false);
    // Tab hands on to the next control rather than going round the cells.
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(28);
    QHeaderView* header = m_table->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionResizeMode(AbbreviationsTableModel::on, QHeaderView::Fixed);
    header->resizeSection(AbbreviationsTableModel::on, 32);
    header->resizeSection(AbbreviationsTableModel::typed, 140);
    header->resizeSection(AbbreviationsTableModel::kind, 100);
    header->setSectionResizeMode(AbbreviationsTableModel::expands, QHeaderView::Stretch);
    column->addWidget(m_table, 1);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (current.isValid() && current.row() < int(m_model->abbreviations().size()))
            m_model->setSelection(m_model->abbreviations()[std::size_t(current.row())].id);
    });

    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    m_add = new QToolButton(this);
    m_add->setAutoRaise(true);
    m_add->setIcon(symbol(QStringLiteral("plus")));
    m_add->setToolTip(QStringLiteral("Add an abbreviation"));
    m_add->setAccessibleName(QStringLiteral("Add"));
    connect(m_add, &QToolButton::clicked, m_model, [this] { m_model->add(); });
    m_remove = new QToolButton(this);
    m_remove->setAutoRaise(true);
    m_remove->setIcon(symbol(QStringLiteral("minus")));
    m_remove->setToolTip(QStringLiteral("Remove the selected abbreviation"));
    m_remove->setAccessibleName(QStringLiteral("Remove"));
    connect(m_remove, &QToolButton::clicked, m_model, &AbbreviationsPaneModel::removeSelected);
    bar->addWidget(m_add);
    bar->addWidget(m_remove);
    bar->addStretch();
    m_duplicate = smallNote({}, warningColor(), this);
    m_duplicate->setWordWrap(false);
    bar->addWidget(m_duplicate);
    m_count = smallNote({}, secondaryColor(this), this);
    m_count->setWordWrap(false);
    bar->addWidget(m_count);
    column->addLayout(bar);

    m_detail = new QGroupBox(this);
    auto* detail = new QVBoxLayout(m_detail);
    detail->setContentsMargins(4, 4, 4, 4);
    detail->setSpacing(8);
    m_expansion = new CodeField(QString(), true, 90, m_detail);
    m_expansion->setAccessibleName(QStringLiteral("Expands to"));
    connect(m_expansion, &CodeField::edited, this, [this](const QString& text) {
        if (const auto selected = m_model->selected())
            edit(selected->id, [&](Abbreviation& a) { a.expansion = text; });
    });
    detail->addWidget(m_expansion);
    m_summary = new QVBoxLayout;
    m_summary->setSpacing(4);
    detail->addLayout(m_summary);
    m_previewRow = new QWidget(m_detail);
    auto* preview = new QVBoxLayout(m_previewRow);
    preview->setContentsMargins(0, 0, 0, 0);
    preview->setSpacing(6);
    auto* runRow = new QHBoxLayout;
    m_run = new QPushButton(QStringLiteral("Run It Now"), m_previewRow);
    m_run->setToolTip(QStringLiteral("Runs the pipeline against the clipboard as it is now and shows what would be "
                                     "typed. Nothing is typed anywhere."));
    connect(m_run, &QPushButton::clicked, this, [this] {
        if (const auto selected = m_model->selected())
            m_model->runPreview(selected->id);
    });
    m_progress = new QProgressBar(m_previewRow);
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(60);
    m_progress->setTextVisible(false);
    runRow->addWidget(m_run);
    runRow->addWidget(m_progress);
    runRow->addStretch();
    preview->addLayout(runRow);
    m_previewText = new QLabel(m_previewRow);
    m_previewText->setWordWrap(true);
    m_previewText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    preview->addWidget(m_previewText);
    detail->addWidget(m_previewRow);
    m_notes = new QVBoxLayout;
    m_notes->setSpacing(4);
    detail->addLayout(m_notes);
    column->addWidget(m_detail);

    m_recheck = new QTimer(this);
    m_recheck->setInterval(2000);
    connect(m_recheck, &QTimer::timeout, m_model, &AbbreviationsPaneModel::recheckWatcher);
}

void AbbreviationsPreferencesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->recheckWatcher();
    m_recheck->start();
}

void AbbreviationsPreferencesView::hideEvent(QHideEvent* event)
{
    m_recheck->stop();
    QWidget::hideEvent(event);
}

void AbbreviationsPreferencesView::edit(const QUuid& id, const std::function<void(Abbreviation&)>& change)
{
    if (auto abbreviation = m_model->abbreviation(id)) {
        change(*abbreviation);
        m_model->setAbbreviation(*abbreviation);
    }
}

void AbbreviationsPreferencesView::refresh()
{
    const auto banner = m_model->banner();
    m_banner->setVisible(banner.has_value());
    m_banner->setMessage(banner.value_or(QString()));
    refreshTable();
    m_remove->setEnabled(m_model->canRemove());
    const auto duplicate = m_model->duplicateWarning();
    m_duplicate->setVisible(duplicate.has_value());
    m_duplicate->setText(QStringLiteral("⚠ ") + duplicate.value_or(QString()));
    m_duplicate->setProperty("plainText", duplicate.value_or(QString()));
    m_count->setText(m_model->countText());
    refreshDetail();
}

void AbbreviationsPreferencesView::refreshTable()
{
    const std::vector<Abbreviation>& list = m_model->abbreviations();
    bool same = m_cells.size() == list.size();
    for (std::size_t i = 0; same && i < list.size(); ++i)
        same = m_cells[i].id == list[i].id;
    // Rows that come or go take their fields with them: a text being edited there is kept.
    std::vector<std::pair<QUuid, QString>> pending;
    if (!same) {
        pending = uncommittedTyped();
        m_tableModel->reset();
        m_cells.clear();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const QUuid id = list[i].id;
            const int row = int(i);
            Cells cells{id, new QCheckBox, new QLineEdit, new QComboBox};
            cells.on->setStyleSheet(QStringLiteral("margin-left: 8px;"));
            connect(cells.on, &QCheckBox::clicked, this, [this, id](bool on) { edit(id, [&](Abbreviation& a) { a.enabled = on; }); });
            cells.typed->setFrame(false);
            cells.typed->setPlaceholderText(QStringLiteral("!keyword"));
            cells.typed->setFont(CodeField::fieldFont(true));
            // Written, and armed, once the edit is done: a text armed at every key would be
            // half an abbreviation while it is typed.
            connect(cells.typed, &QLineEdit::editingFinished, this, [this] { commitTyped(uncommittedTyped()); });
            for (QWidget* cell : std::initializer_list<QWidget*>{cells.on, cells.typed, cells.kind})
                new FocusSelects(cell, [this, id] { m_model->setSelection(id); });
            cells.kind->addItem(QStringLiteral("Text"));
            cells.kind->addItem(QStringLiteral("Pipeline"));
            connect(cells.kind, &QComboBox::activated, this, [this, id](int index) {
                edit(id, [&](Abbreviation& a) { a.kind = index == 1 ? AbbreviationKind::pipeline : AbbreviationKind::text; });
            });
            m_table->setIndexWidget(m_tableModel->index(row, AbbreviationsTableModel::on), cells.on);
            m_table->setIndexWidget(m_tableModel->index(row, AbbreviationsTableModel::typed), cells.typed);
            m_table->setIndexWidget(m_tableModel->index(row, AbbreviationsTableModel::kind), cells.kind);
            m_cells.push_back(cells);
        }
    } else {
        m_tableModel->textsChanged();
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        Cells& cells = m_cells[i];
        cells.on->setChecked(list[i].enabled);
        if (!cells.typed->isModified() && cells.typed->text() != list[i].typed)
            cells.typed->setText(list[i].typed);
        cells.kind->setCurrentIndex(list[i].kind == AbbreviationKind::pipeline ? 1 : 0);
    }
    const auto row = std::find_if(list.begin(), list.end(), [&](const Abbreviation& a) { return a.id == m_model->selection(); });
    QSignalBlocker blocker(m_table->selectionModel());
    if (row == list.end())
        m_table->selectionModel()->clear();
    else
        m_table->selectionModel()->setCurrentIndex(m_tableModel->index(int(row - list.begin()), 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    commitTyped(pending);
}

void AbbreviationsPreferencesView::refreshDetail()
{
    const auto selected = m_model->selected();
    m_detail->setVisible(selected.has_value());
    if (!selected)
        return;
    const Abbreviation& abbreviation = *selected;
    m_detail->setTitle(AbbreviationsPaneModel::detailTitle(abbreviation));
    m_expansion->setText(abbreviation.expansion);
    m_expansion->setPlaceholderText(AbbreviationsPaneModel::placeholder(abbreviation.kind));

    const bool pipeline = abbreviation.kind == AbbreviationKind::pipeline;
    clear(m_summary);
    if (pipeline) {
        for (const auto& line : m_model->summary(abbreviation)) {
            auto* row = new QHBoxLayout;
            auto* icon = new QLabel(m_detail);
            icon->setPixmap(symbol(line.symbol).pixmap(12, 12));
            row->addWidget(icon);
            row->addWidget(smallNote(line.text, line.warning ? warningColor() : secondaryColor(this), m_detail), 1);
            m_summary->addLayout(row);
        }
    }
    m_previewRow->setVisible(pipeline);
    m_run->setEnabled(!m_model->previewing());
    m_progress->setVisible(m_model->previewing());
    const AbbreviationsPaneModel::Preview preview = m_model->preview(abbreviation.id);
    QPalette palette = m_previewText->palette();
    if (preview.problem) {
        m_previewText->setText(*preview.problem);
        QFont font;
        font.setPointSizeF(font.pointSizeF() * 0.85);
        m_previewText->setFont(font);
        palette.setColor(QPalette::WindowText, failureColor());
    } else if (preview.text) {
        m_previewText->setText(preview.text->isEmpty() ? QStringLiteral("(nothing)") : *preview.text);
        m_previewText->setFont(CodeField::fieldFont(true));
        palette.setColor(QPalette::WindowText, QPalette().color(QPalette::WindowText));
    } else {
        m_previewText->clear();
    }
    m_previewText->setPalette(palette);
    m_previewText->setVisible(preview.problem || preview.text);

    clear(m_notes);
    for (const QString& warning : AbbreviationsPaneModel::warnings(abbreviation))
        m_notes->addWidget(smallNote(warning, warningColor(), m_detail, true));
}

} // namespace qb
