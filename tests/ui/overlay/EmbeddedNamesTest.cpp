#include "OverlayEntries.h"
#include "ui/overlay/OverlayPages.h"
#include "ui/overlay/OverlayRowActions.h"
#include "ui/preferences/PaneKit.h"
#include "ui/preferences/variables/VariablesPaneModel.h"
#include "util/EmbeddedName.h"

#include <QTextBlock>
#include <QTextDocument>

#include <unicode/ubidi.h>

#include <gtest/gtest.h>

#include <memory>

using namespace qb;

namespace {

const QChar isolateStart(0x2068);
const QChar isolateEnd(0x2069);

/// The paragraph level the Unicode bidirectional algorithm gives the text by its first strong
/// character (isolated runs skipped): 0 is left to right.
int paragraphLevel(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), ubidi_close);
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), UBIDI_DEFAULT_LTR,
                  nullptr, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    return ubidi_getParaLevel(bidi.get());
}

/// The text in the order it is drawn, left to right.
QString visual(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), ubidi_close);
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), UBIDI_DEFAULT_LTR,
                  nullptr, &status);
    QString out(text.size(), QChar());
    const int32_t length = ubidi_writeReordered(bidi.get(), reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                                UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    out.truncate(length);
    return out;
}

// Every sentence that sets a name into itself keeps the interface's direction (left to right)
// whatever the name's script, with the name isolated, and its own words and punctuation drawn
// where the sentence puts them.
TEST(EmbeddedNames, SentencesKeepTheirDirectionWhateverTheName)
{
    const char* const names[] = {
        "Hello world",                  // left to right
        "שלום עולם, זו בדיקה",          // right to left, with a comma inside
        "مرحبا 123",                    // right to left ending in digits
        "abc שלום",                     // mixed, starting left to right
        "שלום abc.",                    // mixed, starting right to left, ending in a full stop
        "(1) ״ציטוט״",                  // neutral start, right to left after it
    };
    for (const char* raw : names) {
        const QString name = QString::fromUtf8(raw);
        Entry variable = qbtest::variable(name, QStringLiteral("v"));
        const struct {
            const char* what;
            QString sentence;
            QString before; // the sentence's own words before the name
            QString after;  // and after it
        } sentences[] = {
            {"pin notice", QStringLiteral("Pinned ") + OverlayRowActions::name(OverlayRow::item(qbtest::entry(name))),
             QStringLiteral("Pinned “"), QStringLiteral("”")},
            {"no match", OverlayPages::emptyMessage(name, std::nullopt, false, QStringLiteral("Ctrl+F")),
             QStringLiteral("No matches for “"), QStringLiteral("”.")},
            {"filter subtitle", OverlayPages::filterSubtitle(name), QStringLiteral("Of what matches “"),
             QStringLiteral("”")},
            {"no help", OverlayPages::noHelpMessage(name), QStringLiteral("Nobody wrote help for "), QStringLiteral(".")},
            {"editor title", OverlayPages::editorTitle(variable), QStringLiteral("Editing "), QString()},
            {"variables pane", *VariablesPaneModel::onlyValueText(variable), QStringLiteral("“"),
             QStringLiteral("” has only ever held its current value.")},
        };
        for (const auto& s : sentences) {
            const std::string label = std::string(s.what) + " with " + raw;
            const QString embedded = QString(s.what) == QStringLiteral("editor title") ? u'$' + name : name;
            EXPECT_TRUE(s.sentence.contains(isolateStart + embedded + isolateEnd)) << label;
            EXPECT_EQ(s.sentence.count(isolateStart), 1) << label;
            EXPECT_FALSE(s.sentence.isRightToLeft()) << label;
            EXPECT_EQ(paragraphLevel(s.sentence), 0) << label;
            // Drawn left to right: the sentence's words open and close the line, the name
            // stays whole between them.
            const QString drawn = visual(s.sentence);
            EXPECT_TRUE(drawn.startsWith(s.before)) << label << ": " << drawn.toStdString();
            EXPECT_TRUE(drawn.endsWith(s.after)) << label << ": " << drawn.toStdString();
            EXPECT_EQ(drawn.size(), s.before.size() + embedded.size() + s.after.size()) << label;
        }
    }
}

TEST(EmbeddedNames, WithoutTheIsolateARightToLeftNameTurnsTheSentence)
{
    // What the isolate prevents: the first strong letter decides, and the full stop moves.
    const QString bare = QStringLiteral("“") + QString::fromUtf8("שלום עולם, זו בדיקה")
                       + QStringLiteral("” has only ever held one value.");
    EXPECT_TRUE(bare.isRightToLeft());
    EXPECT_EQ(paragraphLevel(bare), 1);
    EXPECT_EQ(text::isolated(u"x"), QStringLiteral("\u2068x\u2069"));
    EXPECT_EQ(text::quotedName(u"x"), QStringLiteral("“\u2068x\u2069”"));
}

// A variable's token in a sentence: the sigil is the sentence's, drawn before the name whatever
// the name's script; isolated with the name, a right-to-left name carried it to its far side.
// And a caption drawn as rich text keeps the interface's direction although rich text ignores
// the isolate when it finds its paragraph's direction.
TEST(EmbeddedNames, TheSigilStaysBeforeTheNameAndCaptionsRunLeftToRight)
{
    const QString name = QString::fromUtf8("😀שלום_متغير");
    Entry variable = qbtest::variable(name, QStringLiteral("v"));
    const struct {
        const char* what;
        QString sentence;
        QString before;
    } sentences[] = {
        {"history title", VariablesPaneModel::historyTitle(variable), QStringLiteral("History of $")},
        {"items list title", text::isolatedToken(u'@', name), QStringLiteral("@")},
    };
    for (const auto& s : sentences) {
        SCOPED_TRACE(s.what);
        EXPECT_FALSE(s.sentence.isRightToLeft());
        const QString drawn = visual(s.sentence);
        EXPECT_TRUE(drawn.startsWith(s.before)) << drawn.toStdString();
        EXPECT_EQ(drawn.size(), s.before.size() + name.size());
    }

    std::unique_ptr<QLabel> caption(paneKit::caption(*VariablesPaneModel::onlyValueText(variable)));
    QTextDocument laidOut;
    laidOut.setHtml(caption->text());
    EXPECT_EQ(laidOut.begin().textDirection(), Qt::LeftToRight) << caption->text().toStdString();
    EXPECT_TRUE(laidOut.toPlainText().endsWith(QStringLiteral("” has only ever held its current value.")));
}

} // namespace
