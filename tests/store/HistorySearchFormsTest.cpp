/*
 * Compares HistorySearchForms with a plain scan of the same texts, entry by entry. The forms must
 * first be built from the history with update; each query is then folded once and run over a list
 * of positions.
 */
#include "store/HistorySearchForms.h"
#include "util/Text.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

Entry textEntry(const QString& value)
{
    return Entry{.id = QUuid::createUuid(), .versions = {EntryVersion{.value = value}}};
}

} // namespace

// A long history is searched on several threads: every slice, its first and last entries
// included, answers as one pass over the texts would.
TEST(HistorySearchForms, ALongHistoryAnswersAsOneScanDoes)
{
    History history;
    for (int i = 0; i < 70000; ++i)
        history.push_back(textEntry(QStringLiteral("entry %1 of a long history").arg(i)));
    // 17500 and 35000 are a quarter and a half of 70000, so matches stand on both sides of those
    // borders and at both ends. Odd positions get the accented spelling, even ones the capitals.
    for (const size_t at : {size_t(0), size_t(17499), size_t(17500), size_t(34999), size_t(35000), size_t(69999)}) {
        history[at].versions.front().value = at % 2 ? QStringLiteral("Zèbra crossing %1").arg(at)
                                                    : QStringLiteral("a ZEBRA %1").arg(at);
    }
    HistorySearchForms forms;
    forms.update(history, 1);
    std::vector<size_t> positions(history.size());
    for (size_t k = 0; k < positions.size(); ++k)
        positions[k] = k;
    for (const QString& query : {QStringLiteral("zebra"), QStringLiteral("ZÈBRA"), QStringLiteral("history"),
                                 QStringLiteral("nowhere")}) {
        const HistorySearchForms::Query folded(query);
        // Holds one flag per position asked for; as positions[k] is k, found[k] answers for
        // history[k].
        const std::vector<char> found = forms.containing(positions, folded);
        ASSERT_EQ(found.size(), history.size());
        for (size_t k = 0; k < history.size(); ++k)
            ASSERT_EQ(bool(found[k]), text::containsIgnoringCaseAndDiacritics(history[k].value(), query))
                << query.toStdString() << " at " << k;
    }
}
