#pragma once

#include "models/Shortcut.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace qb {

class HotKeySuspension;

/// A button that shows a chord and records a new one when clicked. While recording it holds the
/// keyboard, takes every key for itself and keeps the global chords suspended; Esc ends with
/// the chord as it was, and any other chord is offered to the rejection function: a refusal is
/// shown under the button and recording goes on, anything else is announced through `recorded`
/// and ends recording. It never clears a chord. Main thread only.
class ShortcutRecorder : public QWidget {
    Q_OBJECT
public:
    /// Why a chord cannot be taken, or nothing when it can.
    using Rejection = std::function<std::optional<QString>(const Shortcut&)>;

    static inline const QString emptyTitle = QStringLiteral("Click to set");
    static inline const QString recordingTitle = QStringLiteral("Press keys…");
    /// The width the recorder keeps whether or not it shows a refusal.
    static constexpr int warningWidth = 200;

    ShortcutRecorder(std::optional<Shortcut> shortcut, Rejection rejection, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    /// The chord shown; set from outside when the bound value changes.
    [[nodiscard]] const std::optional<Shortcut>& shortcut() const { return m_shortcut; }
    void setShortcut(const std::optional<Shortcut>& shortcut);
    /// Replaces the rejection function, e.g. when the binding's scope changed.
    void setRejection(Rejection rejection) { m_rejection = std::move(rejection); }

    [[nodiscard]] bool isRecording() const { return m_recording; }
    /// The refusal shown under the button, or else the note; empty when neither is shown.
    [[nodiscard]] QString warning() const;
    /// What stands under the button while nothing is being recorded, in the warning's colour:
    /// why the chord shown does not work. Empty for none.
    void setNote(const QString& note);
    [[nodiscard]] QPushButton* button() const { return m_button; }
    /// Makes the label beside the recorder the one a screen reader names its button by.
    void setLabel(QLabel* label);

    void startRecording();
    void stopRecording();

    /// What the recorder suspends while it records; none until the hot-key manager gives one.
    static void setSuspension(HotKeySuspension* suspension);

    /// The chord a key press makes, in the stored key numbering: Ctrl is ⌘, Alt ⌥, Shift ⇧ and
    /// Super ⌃. Nothing for a modifier key alone or a key that has no number.
    [[nodiscard]] static std::optional<Shortcut> chordFor(int key, Qt::KeyboardModifiers modifiers);

Q_SIGNALS:
    /// A chord the rejection function let through; the owner stores it.
    void recorded(const qb::Shortcut& shortcut);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    /// Answers whether the key was taken.
    bool press(int key, Qt::KeyboardModifiers modifiers);
    void showWarning(const QString& text);
    void fitWarning();
    void refresh();

    std::optional<Shortcut> m_shortcut;
    Rejection m_rejection;
    QPushButton* m_button;
    QLabel* m_warning;
    QString m_note;
    bool m_recording = false;
};

} // namespace qb
