#include "ui/windows/PasswordFields.h"

#include "support/ListeningAccessibility.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace qb;
using qbtest::ListeningAccessibility;

namespace {

// The text events a listener was told about `field`: removed, then inserted, text.
std::vector<std::pair<QString, QString>> textTold(const QObject* field)
{
    std::vector<std::pair<QString, QString>> out;
    for (const ListeningAccessibility::Told& event : ListeningAccessibility::all())
        if (event.object == field && (event.type == QAccessible::TextInserted || event.type == QAccessible::TextRemoved ||
                                      event.type == QAccessible::TextUpdated))
            out.emplace_back(event.removed, event.inserted);
    return out;
}

struct Fields {
    Fields()
    {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(password = new QLineEdit(&window));
        column->addWidget(plain = new QLineEdit(&window));
        password->setEchoMode(QLineEdit::Password);
        window.show();
    }

    QWidget window;
    QLineEdit* password;
    QLineEdit* plain;
};

} // namespace

// What is typed, set, removed or cleared in a password field reaches a listener as bullets,
// one for each character, at the field's own positions; a plain field is told as it is.
TEST(PasswordFields, AListenerIsToldBulletsInPlaceOfTheCharacters)
{
    const ListeningAccessibility listening;
    PasswordFields::install();
    Fields fields;

    QTest::keyClicks(fields.password, QStringLiteral("s3c"));
    QTest::keyClick(fields.password, Qt::Key_Backspace);
    fields.password->setText(QStringLiteral("hunter2"));
    fields.password->clear();
    QTest::keyClicks(fields.plain, QStringLiteral("ab"));

    using Told = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(textTold(fields.password), (Told{{"", "•"}, {"", "•"}, {"", "•"}, {"•", ""}, {"••", "•••••••"}, {"•••••••", ""}}));
    EXPECT_EQ(textTold(fields.plain), (Told{{"", "a"}, {"", "b"}}));
}

// A field made a password field after a listener first asked about it keeps its characters too.
TEST(PasswordFields, AFieldThatBecomesAPasswordFieldIsMaskedFromThen)
{
    const ListeningAccessibility listening;
    PasswordFields::install();
    Fields fields;
    ASSERT_NE(QAccessible::queryAccessibleInterface(fields.plain), nullptr);
    fields.plain->setEchoMode(QLineEdit::Password);
    QTest::keyClicks(fields.plain, QStringLiteral("pw"));
    EXPECT_EQ(textTold(fields.plain), (std::vector<std::pair<QString, QString>>{{"", "•"}, {"", "•"}}));
}

// What a listener reads of the field itself: bullets, as many as the field holds, at the offsets
// the cursor and selection have, and a field that says it is a password field.
TEST(PasswordFields, TheFieldsTextIsReadAsBullets)
{
    PasswordFields::install();
    Fields fields;
    fields.password->setText(QStringLiteral("pw!"));
    fields.password->setSelection(1, 2);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(fields.password);
    ASSERT_NE(field, nullptr);
    QAccessibleTextInterface* text = field->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), "•••");
    EXPECT_EQ(field->text(QAccessible::Value), "•••");
    int start = -1;
    int end = -1;
    EXPECT_EQ(text->textAtOffset(1, QAccessible::CharBoundary, &start, &end), "•");
    EXPECT_EQ(std::pair(start, end), std::pair(1, 2));
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(1, 3));
    EXPECT_EQ(text->cursorPosition(), 3);
    EXPECT_TRUE(field->state().passwordEdit);

    // Text written by assistive technology goes in as typed text would.
    field->editableTextInterface()->insertText(0, QStringLiteral("x"));
    EXPECT_EQ(fields.password->text(), "xpw!");

    // The plain field beside it is read as it stands.
    fields.plain->setText(QStringLiteral("ab"));
    QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(fields.plain);
    EXPECT_EQ(plain->textInterface()->text(0, 2), "ab");
}
