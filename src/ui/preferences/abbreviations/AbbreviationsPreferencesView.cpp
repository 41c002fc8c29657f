#include "ui/preferences/abbreviations/AbbreviationsPreferencesView.h"

#include "ui/preferences/CodeField.h"
#include "ui/preferences/PaneKit.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {

using namespace paneKit;

/// The table's rows: the abbreviations in the state's order, every cell drawn from the list:
/// On is a check, Typed and Kind edit in place, "Expands to" is read-only.
class AbbreviationsTableModel : public PaneTableModel {
public:
    enum Column { on, typed, kind, expands };
    /// The abbreviation's id, in every cell.
    static constexpr int idRole = Qt::UserRole;
    using Edit = std::function<void(const QUuid&, const std::function<void(Abbreviation&)>&)>;

    AbbreviationsTableModel(AbbreviationsPaneModel& pane, Edit edit, QObject* parent)
        : PaneTableModel({QStringLiteral("On"), QStringLiteral("Typed"), QStringLiteral("Kind"), QStringLiteral("Expands to")},
                         [&pane] { return pane.abbreviations().size(); }, parent),
          m_pane(pane), m_edit(std::move(edit))
    {
    }

    static QString kindTitle(AbbreviationKind kind)
    {
        return kind == AbbreviationKind::pipeline ? QStringLiteral("Pipeline") : QStringLiteral("Text");
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Abbreviation& abbreviation = m_pane.abbreviations()[std::size_t(index.row())];
        if (role == idRole)
            return abbreviation.id;
        switch (index.column()) {
        case on:
            if (role == Qt::CheckStateRole)
                return abbreviation.enabled ? Qt::Checked : Qt::Unchecked;
            // A tick alone would be read out as a blank cell.
            if (role == Qt::AccessibleTextRole)
                return abbreviation.enabled ? QStringLiteral("On") : QStringLiteral("Off");
            return {};
        case typed:
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return abbreviation.typed;
            if (role == Qt::FontRole)
                return CodeField::fieldFont(true);
            return {};
        case kind:
            if (role == Qt::DisplayRole)
                return kindTitle(abbreviation.kind);
            if (role == Qt::EditRole)
                return abbreviation.kind == AbbreviationKind::pipeline ? 1 : 0;
            return {};
        case expands:
            if (role == Qt::DisplayRole)
                return AbbreviationsPaneModel::displayText(abbreviation);
            if (role == Qt::FontRole)
                return CodeField::fieldFont(true);
            if (role == Qt::ForegroundRole && !abbreviation.hasExpansion())
                return CodeField::tertiaryColor(QPalette());
            return {};
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = PaneTableModel::flags(index);
        if (index.column() == on)
            flags |= Qt::ItemIsUserCheckable;
        else if (index.column() == typed || index.column() == kind)
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return false;
        const QUuid id = m_pane.abbreviations()[std::size_t(index.row())].id;
        if (index.column() == on && role == Qt::CheckStateRole) {
            const bool enabled = value.toInt() == Qt::Checked;
            m_edit(id, [&](Abbreviation& a) { a.enabled = enabled; });
            return true;
        }
        if (index.column() == typed && role == Qt::EditRole) {
            const QString text = value.toString();
            m_edit(id, [&](Abbreviation& a) { a.typed = text; });
            return true;
        }
        if (index.column() == kind && role == Qt::EditRole) {
            const AbbreviationKind chosen = value.toInt() == 1 ? AbbreviationKind::pipeline : AbbreviationKind::text;
            m_edit(id, [&](Abbreviation& a) { a.kind = chosen; });
            return true;
        }
        return false;
    }

    /// The cells of every row may show something else now.
    void cellsChanged() { columnsChanged(on, expands); }

private:
    AbbreviationsPaneModel& m_pane;
    Edit m_edit;
};

/// Draws the table's cells and makes the one widget of the cell being edited: a line edit for
/// Typed, a pop-up for Kind. The Typed text is written once its edit is done (Return, the focus
/// leaving), never key by key; Tab ends the edit and leaves the table.
class AbbreviationCells : public QStyledItemDelegate {
public:
    using Write = std::function<void(const QUuid&, const QString&)>;

    AbbreviationCells(QAbstractItemView* view, Write write)
        : QStyledItemDelegate(view), m_view(view), m_write(std::move(write))
    {
    }

    /// The Typed text being edited and not written yet, with its abbreviation.
    [[nodiscard]] std::optional<std::pair<QUuid, QString>> pendingTyped() const
    {
        if (m_typed && m_typed->isModified())
            return std::pair{m_typedFor, m_typed->text()};
        return std::nullopt;
    }
    /// What `pendingTyped` answered is written, or will be.
    void markWritten() const
    {
        if (m_typed)
            m_typed->setModified(false);
    }
    /// The field of the Typed cell being edited, if any.
    [[nodiscard]] QLineEdit* typedEditor() const { return m_typed; }
    /// Whether a Kind editor opens its list at once, as a click on a pop-up does.
    void setPopUpOnOpen(bool popUp) { m_popUp = popUp; }
    /// From now on nothing is written: the pane is going.
    void stopWriting() { m_write = nullptr; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        if (index.column() == AbbreviationsTableModel::typed) {
            auto* field = new QLineEdit(parent);
            field->setFrame(false);
            field->setPlaceholderText(QStringLiteral("!keyword"));
            field->setFont(CodeField::fieldFont(true));
            m_typed = field;
            m_typedFor = index.data(AbbreviationsTableModel::idRole).toUuid();
            connect(field, &QLineEdit::editingFinished, this, [this, field] { write(field); });
            return field;
        }
        if (index.column() == AbbreviationsTableModel::kind) {
            auto* box = new QComboBox(parent);
            box->addItem(AbbreviationsTableModel::kindTitle(AbbreviationKind::text));
            box->addItem(AbbreviationsTableModel::kindTitle(AbbreviationKind::pipeline));
            auto* self = const_cast<AbbreviationCells*>(this);
            connect(box, &QComboBox::activated, this, [self, box] {
                Q_EMIT self->commitData(box);
                Q_EMIT self->closeEditor(box);
            });
            if (m_popUp)
                QTimer::singleShot(0, box, [box] { box->showPopup(); });
            return box;
        }
        return nullptr;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* field = qobject_cast<QLineEdit*>(editor)) {
            // What is being typed stays: a change elsewhere in the list never takes it back.
            if (!field->isModified())
                field->setText(index.data(Qt::EditRole).toString());
        } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
            box->setCurrentIndex(index.data(Qt::EditRole).toInt());
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* field = qobject_cast<QLineEdit*>(editor))
            write(field);
        else if (auto* box = qobject_cast<QComboBox*>(editor))
            model->setData(index, box->currentIndex(), Qt::EditRole);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        if (index.column() == AbbreviationsTableModel::kind) {
            // A pop-up, as the cell's editor is: the selection behind it, the box over it.
            item.text.clear();
            style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
            QStyleOptionComboBox box;
            box.initFrom(item.widget);
            box.rect = option.rect.adjusted(2, 2, -2, -2);
            box.currentText = index.data(Qt::DisplayRole).toString();
            box.state = option.state & QStyle::State_Enabled;
            box.editable = false;
            style->drawComplexControl(QStyle::CC_ComboBox, &box, painter, item.widget);
            style->drawControl(QStyle::CE_ComboBoxLabel, &box, painter, item.widget);
            return;
        }
        if (index.column() == AbbreviationsTableModel::typed && item.text.isEmpty()) {
            item.text = QStringLiteral("!keyword");
            item.palette.setColor(QPalette::Text, item.palette.color(QPalette::PlaceholderText));
            item.palette.setColor(QPalette::HighlightedText, item.palette.color(QPalette::PlaceholderText));
        }
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                // Not to the next cell: the Tab goes on from the table, as from anywhere in it.
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, NoHint);
                QCoreApplication::postEvent(m_view, new QKeyEvent(QEvent::KeyPress, key->key(), key->modifiers()));
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    void write(QLineEdit* field) const
    {
        if (field != m_typed || !field->isModified())
            return;
        field->setModified(false);
        if (m_write)
            m_write(m_typedFor, field->text());
    }

    QAbstractItemView* m_view;
    Write m_write;
    mutable QPointer<QLineEdit> m_typed;
    mutable QUuid m_typedFor;
    bool m_popUp = false;
};

namespace {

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
    m_cells->stopWriting();
}

std::optional<std::pair<QUuid, QString>> AbbreviationsPreferencesView::uncommittedTyped() const
{
    return m_cells->pendingTyped();
}

void AbbreviationsPreferencesView::commitTyped(const std::optional<std::pair<QUuid, QString>>& typed)
{
    if (!typed)
        return;
    if (const auto pending = m_cells->pendingTyped(); pending && pending->first == typed->first)
        m_cells->markWritten();
    // Copied: clang before 16 cannot capture a structured binding.
    const QString committed = typed->second;
    edit(typed->first, [&committed](Abbreviation& a) { a.typed = committed; });
}

QLineEdit* AbbreviationsPreferencesView::typedField(int row)
{
    if (row < 0 || row >= m_tableModel->rowCount())
        return nullptr;
    const QModelIndex cell = m_tableModel->index(row, AbbreviationsTableModel::typed);
    QLineEdit* open = m_cells->typedEditor();
    if (open && m_table->indexWidget(cell) == open)
        return open;
    // Another row's field is written and closed first, as a click elsewhere would.
    if (open && !open->isHidden()) {
        Q_EMIT m_cells->commitData(open);
        Q_EMIT m_cells->closeEditor(open, QAbstractItemDelegate::NoHint);
    }
    m_table->setCurrentIndex(cell);
    m_table->edit(cell);
    return m_table->indexWidget(cell) ? m_cells->typedEditor() : nullptr;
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

    m_tableModel = new AbbreviationsTableModel(
        *m_model, [this](const QUuid& id, const std::function<void(Abbreviation&)>& change) { edit(id, change); }, this);
    m_table = new QTableView(this);
    m_table->setModel(m_tableModel);
    m_table->setAccessibleName(QStringLiteral("Abbreviations"));
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    m_cells = new AbbreviationCells(m_table, [this](const QUuid& id, const QString& text) {
        edit(id, [&text](Abbreviation& a) { a.typed = text; });
    });
    m_table->setItemDelegate(m_cells);
    m_table->setTabKeyNavigation(false);
    // A click opens Typed and Kind at once, as their own fields did; a key typed on a cell or
    // F2 opens it from the keyboard.
    m_table->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& cell) {
        if (cell.column() != AbbreviationsTableModel::typed && cell.column() != AbbreviationsTableModel::kind)
            return;
        m_cells->setPopUpOnOpen(cell.column() == AbbreviationsTableModel::kind);
        m_table->edit(cell);
        m_cells->setPopUpOnOpen(false);
    });
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(false);
    m_table->setDragEnabled(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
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
    // A refused typed text is what the user just did, so it is said before an old duplicate.
    const auto duplicate = m_model->typedRefusal() ? m_model->typedRefusal() : m_model->duplicateWarning();
    m_duplicate->setVisible(duplicate.has_value());
    m_duplicate->setText(QStringLiteral("⚠ ") + duplicate.value_or(QString()));
    m_duplicate->setProperty("plainText", duplicate.value_or(QString()));
    m_count->setText(m_model->countText());
    refreshDetail();
}

void AbbreviationsPreferencesView::refreshTable()
{
    const std::vector<Abbreviation>& list = m_model->abbreviations();
    bool same = m_rowIds.size() == list.size();
    for (std::size_t i = 0; same && i < list.size(); ++i)
        same = m_rowIds[i] == list[i].id;
    if (same) {
        m_tableModel->cellsChanged();
    } else {
        // Rows that come or go close the cell being edited: a text typed there is kept.
        const auto pending = uncommittedTyped();
        m_cells->markWritten();
        m_rowIds.clear();
        m_rowIds.reserve(list.size());
        for (const Abbreviation& abbreviation : list)
            m_rowIds.push_back(abbreviation.id);
        m_tableModel->reset();
        if (pending) {
            // The write changes the list again, which lands here with the same rows.
            commitTyped(pending);
            return;
        }
    }
    const auto row = std::find(m_rowIds.begin(), m_rowIds.end(), m_model->selection().value_or(QUuid()));
    QItemSelectionModel* selection = m_table->selectionModel();
    // Told to nobody: moving the current cell would also close the one being edited.
    QSignalBlocker blocker(selection);
    if (!m_model->selection() || row == m_rowIds.end()) {
        selection->clear();
        return;
    }
    const int at = int(row - m_rowIds.begin());
    if (selection->currentIndex().row() != at)
        selection->setCurrentIndex(m_tableModel->index(at, std::max(0, selection->currentIndex().column())),
                                   QItemSelectionModel::NoUpdate);
    if (!selection->isRowSelected(at))
        selection->select(m_tableModel->index(at, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->viewport()->update();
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
