#include "ui/windows/PasswordFields.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>

#include <algorithm>
#include <memory>

namespace qb {

namespace {

constexpr QChar bullet(0x2022);

QLineEdit* passwordField(QObject* object)
{
    auto* field = qobject_cast<QLineEdit*>(object);
    return field && field->echoMode() != QLineEdit::Normal ? field : nullptr;
}

/// A password field as assistive technology reads it: its text is bullets, one for each
/// character the field counts, so offsets, the cursor and the selection stay where the field
/// has them. Which echo mode the field is in is asked at every call, since Qt keeps an interface
/// for as long as its field lives.
class PasswordFieldAccessible : public QAccessibleWidget,
                                public QAccessibleTextInterface,
                                public QAccessibleEditableTextInterface {
public:
    explicit PasswordFieldAccessible(QLineEdit* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return shown();
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            text = field()->placeholderText();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !field()->isReadOnly();
        state.readOnly = field()->isReadOnly();
        state.passwordEdit = field()->echoMode() != QLineEdit::Normal;
        state.selectableText = true;
        return state;
    }

    // QAccessibleTextInterface

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && field()->hasSelectedText()) {
            *start = field()->selectionStart();
            *end = field()->selectionEnd();
        }
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            field()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            field()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }
    QString text(int start, int end) const override
    {
        const QString all = shown();
        start = std::clamp(start, 0, int(all.size()));
        end = std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint& point) const override
    {
        return field()->cursorPositionAt(field()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int end) override { field()->setCursorPosition(end); }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

    // QAccessibleEditableTextInterface: what a listener writes goes in as typed text would.

    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        if (field()->isReadOnly())
            return;
        field()->setSelection(start, end - start);
        field()->insert(text);
    }

private:
    QLineEdit* field() const { return static_cast<QLineEdit*>(widget()); }

    QString shown() const
    {
        switch (field()->echoMode()) {
        case QLineEdit::Normal:
            return field()->text();
        case QLineEdit::NoEcho:
            return {};
        default:
            return PasswordFields::masked(field()->text());
        }
    }
};

QAccessibleInterface* passwordFieldAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String("QLineEdit"))
        return nullptr;
    QLineEdit* field = passwordField(object);
    return field ? new PasswordFieldAccessible(field) : nullptr;
}

QAccessible::UpdateHandler& next()
{
    static QAccessible::UpdateHandler handler = nullptr;
    return handler;
}

void maskPasswordText(QAccessibleEvent* event);

/// Hands the event on as if no handler were installed. Qt offers no other way to the desktop's
/// bridge than sending it again while the handler is out of the way.
void handOn(QAccessibleEvent* event)
{
    if (next()) {
        next()(event);
        return;
    }
    // Qt has already applied a table's change to the table's own cache before it called the
    // handler, and sending it again would apply it twice; the bridge takes nothing from it.
    if (event->type() == QAccessible::TableModelChanged)
        return;
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(maskPasswordText);
}

/// The event a listener may be told in place of a password field's change of text.
std::unique_ptr<QAccessibleEvent> maskedCopy(QAccessibleEvent* event)
{
    std::unique_ptr<QAccessibleTextCursorEvent> copy;
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        copy = std::make_unique<QAccessibleTextInsertEvent>(event->object(), inserted->changePosition(),
                                                            PasswordFields::masked(inserted->textInserted()));
        break;
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        copy = std::make_unique<QAccessibleTextRemoveEvent>(event->object(), removed->changePosition(),
                                                            PasswordFields::masked(removed->textRemoved()));
        break;
    }
    case QAccessible::TextUpdated: {
        const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        copy = std::make_unique<QAccessibleTextUpdateEvent>(event->object(), updated->changePosition(),
                                                            PasswordFields::masked(updated->textRemoved()),
                                                            PasswordFields::masked(updated->textInserted()));
        break;
    }
    default:
        return nullptr;
    }
    copy->setCursorPosition(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
    return copy;
}

void maskPasswordText(QAccessibleEvent* event)
{
    std::unique_ptr<QAccessibleEvent> masked;
    if (passwordField(event->object()))
        masked = maskedCopy(event);
    handOn(masked ? masked.get() : event);
}

} // namespace

QString PasswordFields::masked(const QString& text)
{
    return QString(text.size(), bullet);
}

void PasswordFields::install()
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(passwordFieldAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(maskPasswordText);
    if (before != maskPasswordText)
        next() = before;
}

} // namespace qb
