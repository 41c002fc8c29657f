#pragma once

#include "models/EntryKind.h"

#include <QPlainTextEdit>
#include <QString>

namespace qb {

/// The multi-line field the panes use for anything code-like: a pattern, a script, a pipeline,
/// Markdown help, a sample to test with. A plain editor in a rounded, thinly bordered box, with
/// a placeholder in the tertiary colour while it is empty.
///
/// It keeps nothing of its own: `setText` shows what the owner holds, and every change the user
/// makes is handed out at once through `edited`.
class CodeField : public QPlainTextEdit {
    Q_OBJECT
public:
    CodeField(const QString& placeholder, bool monospaced, int minHeight, QWidget* parent = nullptr);

    [[nodiscard]] QString text() const { return toPlainText(); }
    /// Shows the text; a text equal to the one shown changes nothing, so the caret and an input
    /// method's composition survive the owner writing back what was just typed.
    void setText(const QString& text);

    [[nodiscard]] bool isMonospaced() const { return m_monospaced; }
    void setMonospaced(bool monospaced);

    /// The font of the text and of the placeholder.
    [[nodiscard]] static QFont fieldFont(bool monospaced);
    /// The placeholder's colour: the text colour faded to the tertiary level.
    [[nodiscard]] static QColor tertiaryColor(const QPalette& palette);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    /// Asks for at least `height`, and never less than one whole line of the font.
    void setLeastHeight(int height);

Q_SIGNALS:
    /// The user changed the text.
    void edited(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    /// The height asked for, or one whole line of the font when that is more.
    [[nodiscard]] int leastHeight() const;
    void applyLook();

    bool m_monospaced;
    int m_minHeight;
    bool m_settingText = false;
};

/// What each form of a script's output does, said under the script kind's "Writes" picker.
[[nodiscard]] QString scriptOutputExplanation(ScriptOutput output);

} // namespace qb
