#include "ui/preferences/ShortcutRecorder.h"

#include "hotkey/HotKeySuspension.h"
#include "ui/preferences/PaneKit.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

namespace {

HotKeySuspension* g_suspension = nullptr;
// One recorder holds the keyboard at a time: starting another ends the one recording.
QPointer<ShortcutRecorder> g_recording;

// Qt's key → the stored key number. Shifted punctuation is read as the key it is on in the
// US layout, since the chord is the key and Shift, not the character typed.
const QHash<int, std::uint32_t>& keyNumbers()
{
    static const QHash<int, std::uint32_t> table{
        {Qt::Key_A, 0}, {Qt::Key_S, 1}, {Qt::Key_D, 2}, {Qt::Key_F, 3}, {Qt::Key_H, 4}, {Qt::Key_G, 5},
        {Qt::Key_Z, 6}, {Qt::Key_X, 7}, {Qt::Key_C, 8}, {Qt::Key_V, 9}, {Qt::Key_B, 11}, {Qt::Key_Q, 12},
        {Qt::Key_W, 13}, {Qt::Key_E, 14}, {Qt::Key_R, 15}, {Qt::Key_Y, 16}, {Qt::Key_T, 17}, {Qt::Key_O, 31},
        {Qt::Key_U, 32}, {Qt::Key_I, 34}, {Qt::Key_P, 35}, {Qt::Key_L, 37}, {Qt::Key_J, 38}, {Qt::Key_K, 40},
        {Qt::Key_N, 45}, {Qt::Key_M, 46},
        {Qt::Key_1, 18}, {Qt::Key_2, 19}, {Qt::Key_3, 20}, {Qt::Key_4, 21}, {Qt::Key_6, 22}, {Qt::Key_5, 23},
        {Qt::Key_9, 25}, {Qt::Key_7, 26}, {Qt::Key_8, 28}, {Qt::Key_0, 29},
        {Qt::Key_Exclam, 18}, {Qt::Key_At, 19}, {Qt::Key_NumberSign, 20}, {Qt::Key_Dollar, 21},
        {Qt::Key_AsciiCircum, 22}, {Qt::Key_Percent, 23}, {Qt::Key_ParenLeft, 25}, {Qt::Key_Ampersand, 26},
        {Qt::Key_Asterisk, 28}, {Qt::Key_ParenRight, 29},
        {Qt::Key_Equal, 24}, {Qt::Key_Plus, 24}, {Qt::Key_Minus, 27}, {Qt::Key_Underscore, 27},
        {Qt::Key_BracketRight, 30}, {Qt::Key_BraceRight, 30}, {Qt::Key_BracketLeft, 33}, {Qt::Key_BraceLeft, 33},
        {Qt::Key_Apostrophe, 39}, {Qt::Key_QuoteDbl, 39}, {Qt::Key_Semicolon, 41}, {Qt::Key_Colon, 41},
        {Qt::Key_Backslash, 42}, {Qt::Key_Bar, 42}, {Qt::Key_Comma, 43}, {Qt::Key_Less, 43},
        {Qt::Key_Slash, 44}, {Qt::Key_Question, 44}, {Qt::Key_Period, 47}, {Qt::Key_Greater, 47},
        {Qt::Key_QuoteLeft, 50}, {Qt::Key_AsciiTilde, 50},
        {Qt::Key_Return, 36}, {Qt::Key_Enter, 76}, {Qt::Key_Tab, 48}, {Qt::Key_Backtab, 48}, {Qt::Key_Space, 49},
        {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53}, {Qt::Key_Home, 115}, {Qt::Key_PageUp, 116},
        {Qt::Key_Delete, 117}, {Qt::Key_End, 119}, {Qt::Key_PageDown, 121}, {Qt::Key_Left, 123},
        {Qt::Key_Right, 124}, {Qt::Key_Down, 125}, {Qt::Key_Up, 126},
        {Qt::Key_F1, 122}, {Qt::Key_F2, 120}, {Qt::Key_F3, 99}, {Qt::Key_F4, 118}, {Qt::Key_F5, 96},
        {Qt::Key_F6, 97}, {Qt::Key_F7, 98}, {Qt::Key_F8, 100}, {Qt::Key_F9, 101}, {Qt::Key_F10, 109},
        {Qt::Key_F11, 103}, {Qt::Key_F12, 111},
    };
    return table;
}

/// The recorder's button as a screen reader sees it: a toggle button named by its chord and
/// labelled by the label whose buddy it is. Qt finds a label only among a widget's siblings,
/// and the label of a recorder stands beside the recorder, not inside it.
class RecorderButtonAccessible : public QAccessibleWidget {
public:
    explicit RecorderButtonAccessible(QPushButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && button()->accessibleName().isEmpty())
            return button()->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        state.pressed = button()->isDown();
        return state;
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        QList<QPair<QAccessibleInterface*, QAccessible::Relation>> found = QAccessibleWidget::relations(match);
        if (match & QAccessible::Label)
            for (QLabel* label : button()->window()->findChildren<QLabel*>())
                if (label->buddy() == button())
                    found.append({QAccessible::queryAccessibleInterface(label), QAccessible::Label});
        return found;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& action) override
    {
        if (action == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QPushButton* button() const { return static_cast<QPushButton*>(widget()); }
};

QAccessibleInterface* recorderButtonAccessible(const QString& className, QObject* object)
{
    auto* button = qobject_cast<QPushButton*>(object);
    if (className != QLatin1String("QPushButton") || !button || !qobject_cast<ShortcutRecorder*>(button->parent()))
        return nullptr;
    return new RecorderButtonAccessible(button);
}

} // namespace

ShortcutRecorder::ShortcutRecorder(std::optional<Shortcut> shortcut, Rejection rejection, QWidget* parent)
    : QWidget(parent), m_shortcut(std::move(shortcut)), m_rejection(std::move(rejection))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(recorderButtonAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_button = new QPushButton(this);
    m_button->setMinimumWidth(120);
    m_button->setCheckable(true);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont font = m_button->font();
    font.setWeight(QFont::Medium);
    m_button->setFont(font);
    m_button->installEventFilter(this);
    column->addWidget(m_button, 0, Qt::AlignLeft);
    m_warning = new QLabel(this);
    m_warning->setWordWrap(true);
    // A refusal wraps in the room kept for it rather than widening the recorder, which would
    // move the button wherever the recorder is laid out from its right; it is given the height
    // of every line it wraps to.
    QSizePolicy wrapping(QSizePolicy::Ignored, QSizePolicy::Preferred);
    wrapping.setHeightForWidth(true);
    m_warning->setSizePolicy(wrapping);
    setMinimumWidth(warningWidth);
    m_warning->setTextFormat(Qt::PlainText);
    QPalette palette = m_warning->palette();
    palette.setColor(QPalette::WindowText, paneKit::warningColor());
    m_warning->setPalette(palette);
    m_warning->hide();
    m_warning->installEventFilter(this);
    column->addWidget(m_warning);
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_recording)
            stopRecording();
        else
            startRecording();
    });
    refresh();
}

ShortcutRecorder::~ShortcutRecorder()
{
    if (m_recording)
        stopRecording();
}

void ShortcutRecorder::setShortcut(const std::optional<Shortcut>& shortcut)
{
    if (shortcut == m_shortcut)
        return;
    m_shortcut = shortcut;
    refresh();
}

void ShortcutRecorder::setLabel(QLabel* label)
{
    label->setBuddy(m_button);
}

QString ShortcutRecorder::warning() const
{
    return m_warning->isHidden() ? QString() : m_warning->text();
}

void ShortcutRecorder::startRecording()
{
    if (m_recording)
        return;
    if (g_recording && g_recording != this)
        g_recording->stopRecording();
    g_recording = this;
    m_recording = true;
    showWarning({});
    if (g_suspension)
        g_suspension->suspend();
    m_button->setFocus(Qt::OtherFocusReason);
    m_button->grabKeyboard();
    refresh();
}

void ShortcutRecorder::stopRecording()
{
    if (!m_recording)
        return;
    m_recording = false;
    if (g_recording == this)
        g_recording = nullptr;
    m_button->releaseKeyboard();
    showWarning({});
    if (g_suspension)
        g_suspension->resume();
    refresh();
}

void ShortcutRecorder::setSuspension(HotKeySuspension* suspension)
{
    g_suspension = suspension;
}

std::optional<Shortcut> ShortcutRecorder::chordFor(int key, Qt::KeyboardModifiers modifiers)
{
    const auto found = keyNumbers().constFind(key);
    if (found == keyNumbers().cend())
        return std::nullopt;
    Shortcut chord{*found, 0};
    if (modifiers & Qt::ControlModifier)
        chord.carbonModifiers |= std::uint32_t(Shortcut::Modifier::command);
    if (modifiers & Qt::AltModifier)
        chord.carbonModifiers |= std::uint32_t(Shortcut::Modifier::option);
    if (modifiers & Qt::ShiftModifier || key == Qt::Key_Backtab)
        chord.carbonModifiers |= std::uint32_t(Shortcut::Modifier::shift);
    if (modifiers & Qt::MetaModifier)
        chord.carbonModifiers |= std::uint32_t(Shortcut::Modifier::control);
    return chord;
}

bool ShortcutRecorder::press(int key, Qt::KeyboardModifiers modifiers)
{
    if (!m_recording)
        return false;
    if (key == Qt::Key_Escape && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier))) {
        stopRecording();
        return true;
    }
    const std::optional<Shortcut> chord = chordFor(key, modifiers);
    if (!chord)
        return true; // a modifier on its own, or a key with no number: keep listening
    if (const std::optional<QString> refusal = m_rejection ? m_rejection(*chord) : std::nullopt) {
        showWarning(*refusal);
        return true;
    }
    stopRecording();
    m_shortcut = *chord;
    refresh();
    Q_EMIT recorded(*chord);
    return true;
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_warning && event->type() == QEvent::Resize) {
        fitWarning();
        return false;
    }
    if (watched == m_button && m_recording) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taken before any window or application shortcut can have it.
            event->accept();
            return true;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            return press(key->key(), key->modifiers());
        }
        case QEvent::KeyRelease:
            return true;
        case QEvent::FocusOut:
            // Clicking elsewhere or leaving the window ends recording: the keyboard is not kept.
            stopRecording();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShortcutRecorder::hideEvent(QHideEvent* event)
{
    stopRecording();
    QWidget::hideEvent(event);
}

void ShortcutRecorder::setNote(const QString& note)
{
    if (note == m_note)
        return;
    m_note = note;
    if (!m_recording)
        showWarning({});
}

void ShortcutRecorder::showWarning(const QString& text)
{
    // A refusal while recording says why that chord was not taken; the note is about the chord
    // shown, which recording is about to replace.
    const QString shown = !text.isEmpty() ? text : m_recording ? QString() : m_note;
    m_warning->setText(shown);
    m_warning->setVisible(!shown.isEmpty());
    fitWarning();
}

void ShortcutRecorder::fitWarning()
{
    // The forms the recorder stands in lay it out by its least height, not by the height its
    // width gives: the note asks for every line it wraps to at the width it has.
    const int width = m_warning->width() > 0 ? m_warning->width() : warningWidth;
    const int height = m_warning->text().isEmpty() ? 0 : m_warning->heightForWidth(width);
    if (m_warning->minimumHeight() != height)
        m_warning->setMinimumHeight(height);
}

void ShortcutRecorder::refresh()
{
    QPalette palette = m_button->palette();
    palette.setColor(QPalette::ButtonText, QApplication::palette().color(QPalette::ButtonText));
    if (m_recording) {
        m_button->setText(recordingTitle);
    } else if (m_shortcut) {
        m_button->setText(m_shortcut->displayString());
    } else {
        m_button->setText(emptyTitle);
        palette.setColor(QPalette::ButtonText, paneKit::secondaryColor(m_button));
    }
    m_button->setPalette(palette);
    m_button->setChecked(m_recording);
}

} // namespace qb
