#include "ui/preferences/CodeField.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace qb {

CodeField::CodeField(const QString& placeholder, bool monospaced, int minHeight, QWidget* parent)
    : QPlainTextEdit(parent), m_monospaced(monospaced), m_minHeight(minHeight)
{
    // Plain text only: a paste never brings formatting into a pattern or a script.
    // Tab moves on to the next control, as in every other field of the panes: a tab typed here
    // would trap the keyboard, since Ctrl+Tab already steps through the window's tabs. A tab
    // character still comes in with a paste.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setPlaceholderText(placeholder);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    document()->setDocumentMargin(4);
    applyLook();
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText)
            Q_EMIT edited(toPlainText());
    });
}

void CodeField::setText(const QString& text)
{
    if (text == toPlainText())
        return;
    m_settingText = true;
    // Keep the caret where it was, as far as the new text reaches.
    const int caret = textCursor().position();
    setPlainText(text);
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::min(caret, int(text.size())));
    setTextCursor(cursor);
    m_settingText = false;
}

void CodeField::setMonospaced(bool monospaced)
{
    if (m_monospaced == monospaced)
        return;
    m_monospaced = monospaced;
    applyLook();
}

QFont CodeField::fieldFont(bool monospaced)
{
    QFont font = QApplication::font();
    if (monospaced) {
        const qreal size = font.pointSizeF();
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        if (size > 0)
            font.setPointSizeF(size);
    }
    return font;
}

QColor CodeField::tertiaryColor(const QPalette& palette)
{
    QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    // The text colour at under a third of its strength over the field's own background.
    const auto blend = [](int a, int b) { return int(a * 0.3 + b * 0.7); };
    return QColor(blend(text.red(), base.red()), blend(text.green(), base.green()), blend(text.blue(), base.blue()));
}

int CodeField::leastHeight() const
{
    // A line of the field's font with the document's margins and the frame around them: at a
    // large desktop font one line outgrows the height asked for, and would scroll.
    const int oneLine = fontMetrics().lineSpacing() + int(std::ceil(2 * document()->documentMargin()))
        + 2 * frameWidth() + 4;
    return std::max(m_minHeight, oneLine);
}

void CodeField::setLeastHeight(int height)
{
    m_minHeight = height;
    setMinimumHeight(leastHeight());
    updateGeometry();
}

QSize CodeField::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(), leastHeight()};
}

QSize CodeField::minimumSizeHint() const
{
    return {60, leastHeight()};
}

void CodeField::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyLook();
}

void CodeField::applyLook()
{
    setFont(fieldFont(m_monospaced));
    const QPalette palette = QApplication::palette(this);
    const QColor border = palette.color(QPalette::Active, QPalette::WindowText);
    // The box in the text-background colour with its thin rounded border; the editor inside
    // keeps one point of air on every side.
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: palette(base); border: 1px solid rgba(%1, %2, %3, 38);"
                                 " border-radius: 5px; padding: 1px; }")
                      .arg(border.red())
                      .arg(border.green())
                      .arg(border.blue()));
    QPalette own = this->palette();
    own.setColor(QPalette::PlaceholderText, tertiaryColor(palette));
    setPalette(own);
    setMinimumHeight(leastHeight());
}

QString scriptOutputExplanation(ScriptOutput output)
{
    const auto frame = [](const QString& form) {
        return QStringLiteral("Standard output is read as %1 rather than kept as characters: it becomes the shape the "
                              "item goes on the clipboard in, and the text it reads as becomes the item's value. This "
                              "is the one way an action makes formatting rather than carrying forward formatting a "
                              "copy already had. A later filter that rewrites the text drops it, the way formatting is "
                              "always dropped.")
            .arg(form);
    };
    switch (output) {
    case ScriptOutput::text:
        return QStringLiteral("The text a script writes is the text of the new item, as every other filter's is.");
    case ScriptOutput::html:
        return frame(QStringLiteral("HTML"));
    case ScriptOutput::rtf:
        return frame(QStringLiteral("rich text"));
    }
    return {};
}

} // namespace qb
