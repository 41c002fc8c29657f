/*
 * Words the footer's hints from a set of facts and the settings, in the order they are to be
 * shown. The browse page has three lists: one for a query that gathers a list, one for other
 * pipelines and one for a plain search. The preview page's list depends on the kind of row, and
 * values turns a finished list into maps for QML. The labels describe what OverlayKeys does with
 * the same keys, so a change to the order of choices there has to be matched here.
 */
#include "ui/overlay/OverlayHints.h"

#include "engine/PipelineParser.h"
#include "models/OverlayCommand.h"
#include "util/EmbeddedName.h"

namespace qb::overlayHints {

namespace {

QString chord(const Settings& settings, OverlayCommand command)
{
    return settings.effectiveShortcut(command).displayString();
}

} // namespace

std::vector<Hint> browse(const BrowseFacts& facts, const Settings& settings)
{
    const bool recall = facts.canRecall && facts.hasShellHistory;
    const QString close = QStringLiteral("close");
    const QString esc = QStringLiteral("esc");

    // Tested before the general pipeline case, which would otherwise take a gathering list too and
    // offer to run it instead of pasting it.
    if (facts.isPipeline && pipeline::isGatheringList(facts.query))
        return {
            {QStringLiteral("Ctrl+1–9 / ") + chord(settings, OverlayCommand::appendToList),
             QStringLiteral("add to the list")},
            {QStringLiteral("↩"), QStringLiteral("paste the list")},
            {QStringLiteral("> @name"), QStringLiteral("keep it instead")},
            {esc, close},
        };

    if (facts.isPipeline) {
        const bool hasRows = facts.rowCount > 0;
        // Reading from a row needs both a substitution at the end of the query and a row to read;
        // without rows the hints fall back to the cases below.
        const bool reading = pipeline::trailingSubstitutionSource(facts.query).has_value() && hasRows;
        std::optional<pipeline::Fragment> fragment;
        // An incomplete reference comes before an unnamed destination, so at most one fragment
        // decides whether a row is offered as a list or as a variable.
        if (facts.pipeline && facts.pipeline->incompleteReference)
            fragment = facts.pipeline->incompleteReference;
        else if (facts.namingEmptyDestination)
            fragment = pipeline::trailingDestinationFragment(facts.query);

        QString rowWord;
        // True when the highlighted row would complete the query. Return and Tab then borrow
        // rowWord. When it is false, rowWord still labels Ctrl+1–9, so "add filter" can stand
        // beside a Return that says "run".
        bool inPlay = false;
        if (reading) {
            rowWord = QStringLiteral("read from it");
            inPlay = true;
        } else if (fragment && hasRows) {
            rowWord = fragment->isList ? QStringLiteral("use list") : QStringLiteral("use variable");
            inPlay = true;
        } else {
            rowWord = QStringLiteral("add filter");
            inPlay = facts.pipeline && facts.pipeline->incompleteFilter && hasRows;
        }

        QString returnWord = QStringLiteral("run");
        if (inPlay)
            returnWord = rowWord;
        else if (facts.pipeline && facts.pipeline->destination) {
            // An arrow with a plus marks appending, and the sign before the name tells a list from
            // a variable: appending to a list called log reads "run +→ @log".
            const pipeline::Destination& d = *facts.pipeline->destination;
            // Isolated, a right-to-left name keeps to its own side, as in the band above.
            returnWord = QStringLiteral("run ") + (d.appends ? QStringLiteral("+→") : QStringLiteral("→"))
                + QLatin1Char(' ') + text::isolatedToken(d.isList ? u'@' : u'$', d.name);
        }
        // Same order as OverlayKeys::tabInBrowse: a suggestion is taken first, then a completion
        // from the row, and only then does the selection move.
        const QString tabWord = facts.hasSuggestion ? QStringLiteral("finish command")
                                : inPlay            ? rowWord
                                                    : QStringLiteral("next row");

        std::vector<Hint> hints{
            {QStringLiteral("↩"), returnWord},
            {QStringLiteral("Ctrl+1–9"), rowWord},
            {QStringLiteral("Alt+1–9 / ") + chord(settings, OverlayCommand::insertReference),
             QStringLiteral("insert reference")},
            {QStringLiteral("⇥"), tabWord},
        };
        if (recall)
            hints.push_back({QStringLiteral("↑"), QStringLiteral("past commands")});
        // Added after the optional recall hint so that closing stays last.
        hints.push_back({esc, close});
        return hints;
    }

    std::vector<Hint> hints{
        {QStringLiteral("Ctrl+1–9 / ↩"), QStringLiteral("use")},
        {QStringLiteral("⇥"), QStringLiteral("shell")},
        {chord(settings, OverlayCommand::pastePlain), QStringLiteral("as plain text")},
    };
    if (recall)
        hints.push_back({QStringLiteral("↑"), QStringLiteral("past commands")});
    // Kept apart from the first three hints so that the recall hint can stand between them when it
    // applies.
    const std::vector<Hint> rest{
        {chord(settings, OverlayCommand::quickLook), QStringLiteral("look at it")},
        {QStringLiteral("Super+1–9 / ") + chord(settings, OverlayCommand::showHistory), QStringLiteral("history")},
        {chord(settings, OverlayCommand::assignVariable) + QStringLiteral(" / Super+Shift+1–9"),
         QStringLiteral("> variable")},
        {chord(settings, OverlayCommand::appendToList), QStringLiteral("gather a list")},
        {chord(settings, OverlayCommand::filterByKind),
         facts.filtering ? QStringLiteral("filtering") : QStringLiteral("filter")},
        {chord(settings, OverlayCommand::pin), QStringLiteral("pin")},
        {chord(settings, OverlayCommand::edit), QStringLiteral("edit")},
        {chord(settings, OverlayCommand::deleteRow), QStringLiteral("delete")},
        {esc, close},
    };
    hints.insert(hints.end(), rest.begin(), rest.end());
    return hints;
}

// A row with an action is offered to run, and other rows to use. Only an image entry goes without
// the scroll hint; a row that has no entry keeps it.
std::vector<Hint> preview(const OverlayRow& row)
{
    const Hint back{QStringLiteral("esc"), QStringLiteral("back")};
    if (row.action())
        return {{QStringLiteral("↩"), QStringLiteral("run it")}, back};
    // entry is tested before isImage is called on it, because a row may have none.
    if (const Entry* entry = row.entry(); row.rowCase() == OverlayRow::Case::item && entry && entry->isImage())
        return {{QStringLiteral("↩"), QStringLiteral("use")}, back};
    return {{QStringLiteral("↩"), QStringLiteral("use")}, {QStringLiteral("↑↓ / ⇞⇟"), QStringLiteral("scroll")}, back};
}

// The map keys "key" and "label" are the names QML looks up, so renaming one here means renaming
// it in the view too.
QVariantList values(const std::vector<Hint>& hints)
{
    QVariantList list;
    for (const Hint& hint : hints)
        list.append(QVariantMap{{QStringLiteral("key"), hint.key}, {QStringLiteral("label"), hint.label}});
    return list;
}

} // namespace qb::overlayHints
