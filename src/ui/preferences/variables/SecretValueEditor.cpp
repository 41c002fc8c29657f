/*
 * Builds the popup of a secret's Value cell and moves plaintext in and out of it. Reading goes
 * from reveal() through unlock() to the secret store and ends in setRevealed(). Writing goes from
 * the draft field through save(), which seals the text before the variable is touched. Problems
 * take a detour: setProblem() stores them in the pane model, whose change signal brings them back
 * through refresh() into the label. Every closing of the popup ends in forget(), which empties
 * both the label and the field.
 */
#include "ui/preferences/variables/SecretValueEditor.h"

#include "store/AppState.h"
#include "store/SecretStore.h"
#include "ui/preferences/PaneKit.h"
#include "ui/preferences/variables/VariablesPaneModel.h"
#include "util/EmbeddedName.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

using namespace paneKit;

namespace {

// A fixed text set once and not derived from the secret, so the cell does not give away even the
// value's length.
const QString masked = QStringLiteral("••••••••");

} // namespace

// The order matters: forget() and refresh() use widgets that buildPopup() creates, so the signal
// is connected and the first refresh made only afterwards.
SecretValueEditor::SecretValueEditor(VariableHandle variable, QWidget* parent)
    : ValueCellEditor(std::move(variable), {QStringLiteral("lock.fill"), QStringLiteral("Set or reveal this secret"), 300, 10},
                      parent)
{
    cell()->setSummary(masked);
    buildPopup();
    connect(popup(), &ValuePopup::closed, this, &SecretValueEditor::forget);
    refresh();
}

// The child widgets are deleted later, by the QWidget base destructor, so the field and label
// still exist here.
SecretValueEditor::~SecretValueEditor() { forget(); }

void SecretValueEditor::buildPopup()
{
    QVBoxLayout* column = this->column();
    QWidget* frame = popup();

    m_reveal = new QPushButton(QStringLiteral("Reveal"), frame);
    m_reveal->setToolTip(revealHelp);
    // Inside a dialog, Return can press an auto-default button; this keeps it from starting a
    // reveal.
    m_reveal->setAutoDefault(false);
    connect(m_reveal, &QPushButton::clicked, this, &SecretValueEditor::reveal);
    column->addWidget(m_reveal, 0, Qt::AlignLeft);

    m_revealed = new QLabel(frame);
    // A secret that happens to contain markup is shown character for character.
    m_revealed->setTextFormat(Qt::PlainText);
    m_revealed->setFont(monospaced(frame));
    m_revealed->setWordWrap(true);
    m_revealed->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_revealed->setContentsMargins(6, 6, 6, 6);
    m_revealed->setObjectName(QStringLiteral("revealedValue"));
    m_revealed->setStyleSheet(QStringLiteral("#revealedValue { background: rgba(128, 128, 128, 26); border-radius: 5px; }"));
    m_revealed->hide();
    column->addWidget(m_revealed);

    auto* divider = new QFrame(frame);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    QLabel* newValue = smallLabel(frame);
    newValue->setText(QStringLiteral("New value"));
    setColour(newValue, secondaryColor(newValue));
    column->addWidget(newValue);

    m_draft = new QLineEdit(frame);
    m_draft->setEchoMode(QLineEdit::Password);
    m_draft->setPlaceholderText(QStringLiteral("value"));
    m_draft->setAccessibleName(QStringLiteral("New value"));
    m_draft->setFont(monospaced(frame));
    // Return seals through the field, not as the dialog default, so an empty field does nothing.
    connect(m_draft, &QLineEdit::returnPressed, this, &SecretValueEditor::save);
    // m_save is created further down. The handler needs it only when the text changes, which does
    // not happen while the popup is being built.
    connect(m_draft, &QLineEdit::textChanged, this, [this](const QString& text) { m_save->setEnabled(!text.isEmpty()); });
    column->addWidget(m_draft);
    // The popup opens ready for a new value.
    frame->setFocusProxy(m_draft);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_save = new QPushButton(QStringLiteral("Save"), frame);
    m_save->setDefault(true);
    m_save->setEnabled(false);
    connect(m_save, &QPushButton::clicked, this, &SecretValueEditor::save);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    m_problem = smallLabel(frame);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    setColour(m_problem, warningColor());
    m_problem->hide();
    column->addWidget(m_problem);
}

void SecretValueEditor::reveal()
{
    const std::optional<Entry> variable = m_variable.read();
    if (!variable)
        return;
    const QString reason = QStringLiteral("reveal %1").arg(text::quotedName(variable->name));
    unlock(reason, [this] {
        // Read again, because the variable may have been edited or removed while the owner was
        // answering the prompt. The first read only supplied the name for the prompt.
        const std::optional<Entry> now = m_variable.read();
        if (!now) {
            setShowing(false);
            return;
        }
        const std::optional<SealedValue>& sealed = now->current().sealed;
        if (!sealed) {
            // An empty text, unlike nullopt, still counts as revealed and shows "(empty)".
            setRevealed(QString());
            return;
        }
        Result<QString, SecretStore::Failure> opened = m_variable.model().state().secretStore().open(*sealed);
        if (opened)
            setRevealed(std::move(opened).value());
        else
            setProblem(opened.error().message());
    });
}

void SecretValueEditor::unlock(const QString& reason, std::function<void()> then)
{
    setProblem(std::nullopt);
    AppState& state = m_variable.model().state();
    const std::chrono::milliseconds window = Settings::length(state.settings().secretUnlockWindow);
    // The prompt may outlive this cell: the table rebuilds its cells when rows come or go.
    QPointer<SecretValueEditor> self(this);
    state.secretStore().unlock(reason, window, [self, then = std::move(then)](const std::optional<SecretStore::Failure>& failure) {
        if (!self)
            return;
        // The password window takes the keyboard and so closes the popup; what the unlock
        // leads to (the value, or why not) is shown in it all the same.
        self->setShowing(true);
        if (failure)
            self->setProblem(failure->message());
        else
            then();
    });
}

void SecretValueEditor::save()
{
    const QString draft = m_draft->text();
    // Return in the field gets here even while the Save button is disabled.
    if (draft.isEmpty())
        return;
    setProblem(std::nullopt);
    AppState& state = m_variable.model().state();
    Result<SealedValue, SecretStore::Failure> sealed = state.secretStore().seal(draft);
    // On failure the popup stays open and the draft stays in the field, so the owner can try again
    // without retyping.
    if (!sealed) {
        setProblem(sealed.error().message());
        return;
    }
    std::optional<Entry> variable = m_variable.read();
    if (variable) {
        variable->updateToSealed(sealed.value(), std::nullopt, state.now());
        m_variable.write(*variable);
    }
    // Closing emits closed(), which already runs forget(). The direct call after it covers a popup
    // that was hidden beforehand, where setShowing() returns early.
    setShowing(false);
    forget();
}

// Shows either the Reveal button or the value, not both: nullopt brings the button back, a text
// replaces it.
void SecretValueEditor::setRevealed(const std::optional<QString>& plaintext)
{
    if (!plaintext) {
        m_revealed->clear();
        m_revealed->hide();
        m_reveal->show();
    } else {
        m_revealed->setText(plaintext->isEmpty() ? QStringLiteral("(empty)") : *plaintext);
        m_revealed->show();
        m_reveal->hide();
    }
    popup()->adjustSize();
}

// The problem belongs to the model, so the other secret cells of the same pane show it too.
void SecretValueEditor::setProblem(const std::optional<QString>& problem)
{
    m_variable.model().setVaultProblem(problem);
}

void SecretValueEditor::refresh()
{
    if (!refreshTitle())
        return;
    const std::optional<QString>& problem = m_variable.model().vaultProblem();
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());
    popup()->adjustSize();
}

void SecretValueEditor::forget()
{
    // Clearing a filled field emits textChanged, which also disables Save again.
    m_draft->clear();
    setRevealed(std::nullopt);
}

} // namespace qb
