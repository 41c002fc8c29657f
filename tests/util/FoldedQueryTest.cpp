#include "util/FoldedQuery.h"
#include "util/Text.h"

#include <gtest/gtest.h>

using namespace qb;

// Texts of plain ASCII are compared as they are and the rest folded: either way the answer is
// the one of folding both.
TEST(FoldedQuery, AnswersAsFoldingTheTextAndTheQueryDoes)
{
    const QString texts[] = {"",
                             "Kind regards from the team",
                             "Café au lait",
                             "STRASSE and Straße",
                             "\u212Aelvin",
                             "x\u0301y",
                             "fin\uFB01sh",
                             "abc\r\nDEF"};
    const QString queries[] = {"",      "kind",  "REGARDS", "cafe",      "CAFÉ", "strasse", "straße", "kelvin",
                               "\u212A", "xy",   "x\u0301", "fi",        "c\r\nd", "team ", " ",      "zz"};
    for (const QString& query : queries) {
        const FoldedQuery folded(query);
        for (const QString& text : texts)
            EXPECT_EQ(folded.isIn(text), text::containsIgnoringCaseAndDiacritics(text, query))
                << query.toStdString() << " in " << text.toStdString();
    }
}
