/*
 * Builds the Shortcuts form once, then copies the model's answers into its widgets each time the
 * model reports a change. Input travels the other way: a widget's signal calls the model, the
 * model edits the settings, and the change that follows brings refresh round again. Because of
 * that loop, refresh must not write anything back. The command rows last as long as the view,
 * while the binding rows are remade when the list of ids changes and otherwise updated in place.
 * build has to run before the first refresh, which uses the widgets it creates.
 */
#include "ui/preferences/shortcuts/ShortcutsPreferencesView.h"

#include "store/AppState.h"
#include "ui/preferences/PaneKit.h"
#include "ui/preferences/ShortcutRecorder.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

using namespace paneKit;

namespace {

// Reads the commands from the enum's JSON case table, so one added there gets a row without a
// change here. The rows appear in the table's order.
const std::vector<OverlayCommand>& commands()
{
    static const std::vector<OverlayCommand> all = [] {
        std::vector<OverlayCommand> out;
        for (const auto& [command, raw] : json::EnumCases<OverlayCommand>::cases)
            out.push_back(command);
        return out;
    }();
    return all;
}

QFont chordFont(QFont font)
{
    font.setWeight(QFont::Medium);
    return font;
}

// Adds to the menu without clearing it, and calls itself for each folder's submenu. The same
// callback is passed all the way down, so a choice at any depth ends in one place.
void fillMenu(QMenu* menu, const std::vector<ShortcutsPaneModel::ActionChoice>& choices,
              const std::function<void(const QString&)>& choose)
{
    for (const ShortcutsPaneModel::ActionChoice& choice : choices) {
        if (choice.isFolder()) {
            QMenu* sub = menu->addMenu(symbol(QStringLiteral("folder")), choice.title);
            fillMenu(sub, choice.children, choose);
        } else {
            // The lambda runs when the user picks an entry, long after the temporary list of
            // choices is gone, so it holds copies of the keyword and the callback.
            const QString keyword = choice.keyword;
            menu->addAction(choice.title, menu, [choose, keyword] { choose(keyword); });
        }
    }
}

} // namespace

// The model is a child of the view and is deleted with it. The first refresh is called by hand
// because changed tells of later changes and not of the settings as they already stand.
ShortcutsPreferencesView::ShortcutsPreferencesView(AppState& state, std::function<void()> showGeneral,
                                                   RefusedChords* refusedChords, QWidget* parent)
    : QWidget(parent), m_model(new ShortcutsPaneModel(state, std::move(showGeneral), refusedChords, this))
{
    build();
    connect(m_model, &ShortcutsPaneModel::changed, this, &ShortcutsPreferencesView::refresh);
    refresh();
}

void ShortcutsPreferencesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt also sends a show event when a minimised window is restored, so this can run more often
    // than the user switches panes.
    m_model->appeared();
}

void ShortcutsPreferencesView::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* form = new GroupedForm(this);
    outer->addWidget(form);
    QWidget* content = form->widget();

    // Overlay Commands.
    {
        QFormLayout* section = form->addSection(QStringLiteral("Overlay Commands"));
        section->addRow(caption(QStringLiteral("Click a shortcut and press the keys you want. Esc leaves it as it was.")));
        for (OverlayCommand command : commands()) {
            // One line: the texts take what the chord and "Revert" leave, and wrap within it.
            auto* line = new QWidget(content);
            auto* layout = new QHBoxLayout(line);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            // Made without a parent; addLayout below gives it to the line.
            auto* column = new QVBoxLayout;
            column->setSpacing(1);
            auto* name = new QLabel(title(command), line);
            column->addWidget(name);
            QLabel* about = caption(summary(command), line);
            QLabel* where = caption(ShortcutsPaneModel::whereNote(command), line);
            // Each row takes the height its texts wrap to at the row's width; without the flag
            // the row keeps the height of a wider window and a second line is cut off.
            for (QLabel* text : {about, where}) {
                QSizePolicy policy = text->sizePolicy();
                policy.setHeightForWidth(true);
                text->setSizePolicy(policy);
            }
            column->addWidget(about);
            // The place note is set a little smaller than the summary above it: a 10 point caption
            // becomes 9.2.
            QFont small = where->font();
            small.setPointSizeF(small.pointSizeF() * 0.92);
            where->setFont(small);
            column->addWidget(where);
            // Takes the spare height below the texts, which keeps the name at the top, level with
            // the recorder and the button.
            column->addStretch(1);
            // The only item of the line with a stretch, so the texts get all the width that the
            // recorder and the button leave.
            layout->addLayout(column, 1);

            CommandRow row;
            // Command is captured by value because the check is called after the loop has moved
            // on.
            row.recorder = new ShortcutRecorder(
                m_model->chord(command), [this, command](const Shortcut& c) { return m_model->rejection(c, command); }, line);
            row.recorder->setLabel(name);
            row.revert = linkButton(QStringLiteral("Revert"), line);
            row.revert->setToolTip(ShortcutsPaneModel::revertHelp(command));
            // A hint of 46 pixels gives a button 54 wide. The same fixed width in each row, with
            // the space kept while hidden, is what lines up the recorders.
            row.revert->setFixedWidth(row.revert->sizeHint().width() + 8);
            layout->addWidget(row.recorder, 0, Qt::AlignTop);
            // Kept in the layout while hidden, so the chords stay in one column.
            QSizePolicy keep = row.revert->sizePolicy();
            keep.setRetainSizeWhenHidden(true);
            row.revert->setSizePolicy(keep);
            layout->addWidget(row.revert, 0, Qt::AlignTop);
            // The refusal that record may answer is dropped here, since the recorder was given the
            // same check above. After a successful record the row is updated through changed and
            // not from this lambda.
            connect(row.recorder, &ShortcutRecorder::recorded, m_model, [this, command](const Shortcut& c) { m_model->record(command, c); });
            connect(row.revert, &QPushButton::clicked, m_model, [this, command] { m_model->revert(command); });
            section->addRow(line);
            // The row is only a set of pointers; the widgets belong to the line and stay for the
            // life of the view.
            m_commandRows[command] = row;
        }
    }

    // Your Shortcuts.
    {
        QFormLayout* section = form->addSection(QStringLiteral("Your Shortcuts"));
        section->addRow(caption(QStringLiteral(
            "A chord that runs an action on what is on the clipboard, or that puts a command in the search bar ready to be "
            "finished and run. Each works either everywhere — a key taken from every app on the machine for as long as "
            "Quillbarrow is running — or in the overlay alone, where Ctrl+D can run an action and still bookmark a page in "
            "the browser.")));
        // Its visibility is left to refresh, which shows it only while there are no bindings.
        m_noneYet = secondaryText(QStringLiteral("None yet — the chord that opens the overlay is the only key the app claims."), content);
        m_noneYet->setWordWrap(true);
        section->addRow(m_noneYet);
        // The binding rows get a widget and a column of their own, so they can be deleted and
        // added without disturbing the form. makeBindingRow finds this widget again as the
        // column's parent.
        auto* bindings = new QWidget(content);
        m_bindingColumn = new QVBoxLayout(bindings);
        m_bindingColumn->setContentsMargins(0, 0, 0, 0);
        m_bindingColumn->setSpacing(12);
        section->addRow(bindings);
        m_add = new QToolButton(content);
        m_add->setText(QStringLiteral("Add a Shortcut…"));
        m_add->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(m_add);
        // Only the model is told; the new row appears when its changed signal reaches refresh,
        // which sees one id more than it has rows.
        menu->addAction(QStringLiteral("Run an Action"), this, [this] { m_model->add(ShortcutBinding::Kind::action); });
        menu->addAction(QStringLiteral("Open a Command"), this, [this] { m_model->add(ShortcutBinding::Kind::command); });
        m_add->setMenu(menu);
        section->addRow(m_add);
    }

    // Fixed Keys.
    {
        QFormLayout* section = form->addSection(QStringLiteral("Fixed Keys"));
        section->addRow(caption(QStringLiteral("These move around the overlay rather than act on it, so they stay where they are.")));
        for (const ShortcutsPaneModel::FixedKey& key : ShortcutsPaneModel::fixedKeys()) {
            auto* keys = new QLabel(key.keys, content);
            keys->setFont(chordFont(keys->font()));
            section->addRow(keys, secondaryText(key.what, content));
        }
    }

    // The overlay's own chord.
    {
        QFormLayout* section = form->addSection({});
        // Left empty here; refresh fills in the chord.
        m_overlayChord = new QLabel(content);
        m_overlayChord->setFont(chordFont(m_overlayChord->font()));
        QPushButton* change = linkButton(QStringLiteral("Change in General…"), content);
        auto* line = new QWidget(content);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(m_overlayChord);
        layout->addWidget(change);
        layout->addStretch(1);
        section->addRow(QStringLiteral("Opens the overlay"), line);
        section->addRow(caption(QStringLiteral(
            "The chord that brings the overlay up. It is set in General.")));
        // The signal carries a bool, which Qt drops for a slot that takes no arguments.
        connect(change, &QPushButton::clicked, m_model, &ShortcutsPaneModel::showGeneral);
    }
}

// Runs after each change the model reports, including those that began in this pane's own widgets.
void ShortcutsPreferencesView::refresh()
{
    for (auto& [command, row] : m_commandRows) {
        row.recorder->setShortcut(m_model->chord(command));
        row.revert->setVisible(m_model->canRevert(command));
    }
    m_overlayChord->setText(m_model->overlayChord());

    // The reference is held to the end of the method, so nothing in between may edit the bindings.
    const std::vector<ShortcutBinding>& bindings = m_model->bindings();
    m_noneYet->setVisible(bindings.empty());
    // Sizes are compared first, so the loop cannot index past the rows. Then the ids must agree
    // position by position: rows A, B serve the bindings A, B, but A, C or B, A makes them anew.
    bool sameRows = bindings.size() == m_bindingRows.size();
    for (std::size_t i = 0; sameRows && i < bindings.size(); ++i)
        sameRows = bindings[i].id == m_bindingRows[i].first;
    if (!sameRows)
        rebuildBindings();
    // Rows and bindings now agree in number and order, whether the rows were kept or rebuilt, so
    // one index serves both.
    for (std::size_t i = 0; i < bindings.size(); ++i)
        refreshBindingRow(m_bindingRows[i].second, bindings[i]);
}

// Deletes each row and makes new ones, so a field being typed in would lose its focus and cursor;
// refresh therefore calls this only when the ids differ.
void ShortcutsPreferencesView::rebuildBindings()
{
    // Deleting the frame deletes the row's other widgets, which are its children, and takes it out
    // of the column. The pointers left in the list are dangling until it is cleared.
    for (auto& [id, row] : m_bindingRows)
        delete row.frame;
    m_bindingRows.clear();
    for (const ShortcutBinding& binding : m_model->bindings())
        m_bindingRows.emplace_back(binding.id, makeBindingRow(binding));
}

// Creates the widgets and their connections, but leaves the choices, the texts and the note to
// refreshBindingRow, which refresh calls straight afterwards.
ShortcutsPreferencesView::BindingRow ShortcutsPreferencesView::makeBindingRow(const ShortcutBinding& binding)
{
    // The callbacks keep the id and not the binding or its index, because an edit replaces the
    // settings and a removal shifts the positions.
    const QUuid id = binding.id;
    BindingRow row;
    row.frame = new QWidget(m_bindingColumn->parentWidget());
    auto* column = new QVBoxLayout(row.frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    row.recorder = new ShortcutRecorder(binding.shortcut, [this, id](const Shortcut& c) { return m_model->rejection(c, id); }, row.frame);
    connect(row.recorder, &ShortcutRecorder::recorded, m_model, [this, id](const Shortcut& c) { m_model->record(id, c); });
    line->addWidget(row.recorder, 0, Qt::AlignTop);

    row.scope = new QComboBox(row.frame);
    // The item data holds the enum value as an int. The handler converts it back and
    // refreshBindingRow searches for it, so the order of the items does not matter.
    row.scope->addItem(QStringLiteral("everywhere"), int(ShortcutBinding::Scope::everywhere));
    row.scope->addItem(QStringLiteral("in the overlay"), int(ShortcutBinding::Scope::overlay));
    // Qt emits activated only for a choice made by the user, so setting the index in
    // refreshBindingRow does not come back here as an edit.
    connect(row.scope, &QComboBox::activated, m_model, [this, id, scope = row.scope](int index) {
        m_model->setScope(id, ShortcutBinding::Scope(scope->itemData(index).toInt()));
    });
    line->addWidget(row.scope, 0, Qt::AlignTop);

    row.kind = new QComboBox(row.frame);
    row.kind->addItem(QStringLiteral("runs"), int(ShortcutBinding::Kind::action));
    row.kind->addItem(QStringLiteral("opens"), int(ShortcutBinding::Kind::command));
    connect(row.kind, &QComboBox::activated, m_model, [this, id, kind = row.kind](int index) {
        m_model->setKind(id, ShortcutBinding::Kind(kind->itemData(index).toInt()));
    });
    line->addWidget(row.kind, 0, Qt::AlignTop);

    row.action = new QToolButton(row.frame);
    row.action->setPopupMode(QToolButton::InstantPopup);
    // Leaves 20 pixels beyond the 300 to which refreshBindingRow shortens the label.
    row.action->setMaximumWidth(320);
    auto* menu = new QMenu(row.action);
    // Filled as it opens, so it always shows the actions as they are.
    connect(menu, &QMenu::aboutToShow, row.action, [this, id, menu] {
        // Without this, each opening would add the whole list once more below the previous one.
        menu->clear();
        fillMenu(menu, m_model->actionChoices(), [this, id](const QString& keyword) { m_model->setKeyword(id, keyword); });
    });
    row.action->setMenu(menu);
    line->addWidget(row.action, 1, Qt::AlignTop);

    // Has the same stretch as the action button. Only one of the two is visible at a time, so the
    // visible one takes the free width.
    row.command = new QLineEdit(row.frame);
    row.command->setPlaceholderText(QStringLiteral("$1 | trim"));
    row.command->setAccessibleName(QStringLiteral("Command"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    row.command->setFont(mono);
    // Unlike textChanged, textEdited is not emitted for setText, so only typing reaches the model.
    // Each keystroke is an edit of the settings, followed by a refresh.
    connect(row.command, &QLineEdit::textEdited, m_model, [this, id](const QString& text) { m_model->setCommand(id, text); });
    line->addWidget(row.command, 1, Qt::AlignTop);

    row.remove = new QPushButton(symbol(QStringLiteral("minus.circle.fill")), QString(), row.frame);
    row.remove->setFlat(true);
    row.remove->setToolTip(QStringLiteral("Remove this shortcut"));
    connect(row.remove, &QPushButton::clicked, m_model, [this, id] { m_model->remove(id); });
    line->addWidget(row.remove, 0, Qt::AlignTop);
    column->addLayout(line);

    row.note = new QLabel(row.frame);
    row.note->setWordWrap(true);
    QFont small = row.note->font();
    // A 10 point font gives a note of 8.5 points.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    row.note->setFont(small);
    column->addWidget(row.note);
    m_bindingColumn->addWidget(row.frame);
    // A layout shows a new child only on the next turn of the event loop; the row is complete now.
    row.frame->show();
    return row;
}

void ShortcutsPreferencesView::refreshBindingRow(BindingRow& row, const ShortcutBinding& binding)
{
    row.recorder->setShortcut(binding.shortcut);
    {
        // Silences both boxes while their indexes are set, so no listener takes the refresh for a
        // choice. The braces end the block as soon as that is done.
        const QSignalBlocker a(row.scope), b(row.kind);
        row.scope->setCurrentIndex(row.scope->findData(int(binding.scope)));
        row.kind->setCurrentIndex(row.kind->findData(int(binding.kind)));
    }
    const bool runsAction = binding.kind == ShortcutBinding::Kind::action;
    row.action->setVisible(runsAction);
    row.command->setVisible(!runsAction);
    const QString label = m_model->actionLabel(binding);
    // The label is cut with an ellipsis at 300 pixels; the tooltip holds the whole of it.
    row.action->setText(row.action->fontMetrics().elidedText(label, Qt::ElideRight, 300));
    row.action->setToolTip(label);
    // setText moves the cursor to the end. Text just typed in the middle of a command comes back
    // from the settings unchanged, and skipping the call leaves the cursor where the user is
    // typing.
    if (row.command->text() != binding.command) {
        const QSignalBlocker block(row.command);
        row.command->setText(binding.command);
    }
    const std::optional<ShortcutsPaneModel::Note> note = m_model->note(binding);
    // A row without a note gives the label's height back to the layout.
    row.note->setVisible(note.has_value());
    if (note) {
        row.note->setText(note->text);
        QPalette palette = row.note->palette();
        // Set each time, because the same label may show a warning now and a plain hint after the
        // next change.
        palette.setColor(QPalette::WindowText, note->warns ? warningColor() : secondaryColor(row.note));
        row.note->setPalette(palette);
    }
}

} // namespace qb
