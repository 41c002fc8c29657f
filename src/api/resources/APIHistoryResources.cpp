// The history and pins resources of APIStateResources.
#include "api/resources/APIStateResources.h"

#include "api/resources/APIPage.h"
#include "api/resources/EntryPayload.h"
#include "api/resources/EntryUpdateInput.h"
#include "api/resources/PinInput.h"
#include "api/resources/ResultPayload.h"
#include "api/resources/VersionPayload.h"
#include "store/HistorySearchForms.h"
#include "util/Fuzzy.h"
#include "util/Text.h"

namespace qb {

namespace {

// Builds the fault and leaves the throwing to the caller, hence `throw badRequest(...)` at the
// places that use it.
APIFault badRequest(const QString& message) { return {400, QStringLiteral("bad_request"), message}; }

/// "1 item", "2 items".
QString items(qsizetype count)
{
    return QStringLiteral("%1 item%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

/// An ISO 8601 moment with fractional seconds: the whole seconds and the milliseconds.
std::optional<QDateTime> readFractionalDate(QStringView text)
{
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    qsizetype end = dot + 1;
    // isDigit() also accepts digits of other scripts, so the limit of 128 keeps the run to 0
    // through 9.
    while (end < text.size() && text[end].isDigit() && text[end].unicode() < 128)
        ++end;
    if (end == dot + 1)
        return std::nullopt;
    // The fraction is cut out and what follows it, such as the zone, is joined back on:
    // 2026-01-31T09:00:00.25Z is read as 2026-01-31T09:00:00Z.
    const auto whole = json::readDate(text.left(dot).toString() + text.mid(end).toString());
    if (!whole)
        return std::nullopt;
    // Milliseconds from the first three digits; finer digits are below what a date keeps.
    const QString digits = (text.mid(dot + 1, end - dot - 1).toString() + QStringLiteral("00")).left(3);
    // The padding makes a short fraction count correctly: ".25" becomes "2500", then "250", so 250
    // ms are added and not 25.
    return whole->addMSecs(digits.toInt());
}

} // namespace

// Nothing returned means the parameter was not given. One that is given but cannot be read throws
// a 400, so a mistyped limit is not mistaken for no limit.
std::optional<QDateTime> APIStateResources::date(const QString& key, const HTTPRequest& request)
{
    const auto value = queryText(request, key);
    if (!value)
        return std::nullopt;
    if (auto moment = readFractionalDate(*value))
        return moment;
    if (auto moment = json::readDate(*value))
        return moment;
    throw badRequest(QStringLiteral("%1 should be an ISO 8601 moment, such as 2026-01-31T09:00:00Z.")
                         .arg(text::curlyQuoted(key)));
}

// The filters are applied one after another, so an entry has to pass all that were given, and the
// order of the history is kept. The result points into `entries`, which must stay alive and
// unchanged while it is in use.
std::vector<const Entry*> APIStateResources::filtered(const History& entries, const HTTPRequest& request) const
{
    // The entries themselves are not copied: only the page is made into payloads.
    struct Kept {
        const Entry* entry;
        // The index in the whole history, which stays the same while `kept` shrinks. The search
        // forms are asked by this index, not by the place in `kept`.
        size_t position;
    };
    std::vector<Kept> kept;
    kept.reserve(entries.size());
    for (const Entry& entry : entries)
        kept.push_back({&entry, kept.size()});
    // Takes the test for what stays, so it is negated for erase_if.
    const auto keep = [&kept](auto&& passes) {
        std::erase_if(kept, [&](const Kept& k) { return !passes(*k.entry); });
    };

    if (const auto kindText = queryText(request, QStringLiteral("kind"))) {
        const auto kind = json::fromRawValue<EntryKind>(*kindText);
        if (!kind)
            throw badRequest(QStringLiteral("%1 is not a kind. Use text, image or files.").arg(text::curlyQuoted(*kindText)));
        keep([&](const Entry& e) { return e.kind() == *kind; });
    }
    // Three cases: true keeps the pinned, false keeps the unpinned, and a missing flag keeps both.
    if (const auto pinned = request.flag(QStringLiteral("pinned")))
        keep([&](const Entry& e) { return e.isPinned() == *pinned; });
    if (const auto app = queryText(request, QStringLiteral("app"))) {
        const QString wanted = text::lowercased(*app);
        // An entry with no known app never matches, so it drops out as soon as this filter is
        // used.
        keep([&](const Entry& e) {
            const auto source = e.app();
            return source && text::lowercased(source->bundleIdentifier) == wanted;
        });
    }
    // Both limits are inclusive, and they look at the date of the current value, not of the first
    // one.
    if (const auto since = date(QStringLiteral("since"), request))
        keep([&](const Entry& e) { return e.current().date >= *since; });
    if (const auto until = date(QStringLiteral("until"), request))
        keep([&](const Entry& e) { return e.current().date <= *until; });
    if (const auto q = queryText(request, QStringLiteral("q"))) {
        if (request.flag(QStringLiteral("fuzzy")).value_or(false)) {
            keep([&](const Entry& e) {
                const QString searched = HistorySearchForms::searchText(e);
                return !searched.isEmpty() && fuzzy::matchContent(*q, searched).has_value();
            });
        } else {
            // Each text is folded once and kept, not folded again on every request.
            m_searchForms.update(entries, m_state.historyRevision());
            const HistorySearchForms::Query query(*q);
            std::vector<size_t> positions;
            positions.reserve(kept.size());
            for (const Kept& k : kept)
                positions.push_back(k.position);
            // The answers run parallel to `kept`: holds[k] belongs to kept[k].
            const std::vector<char> holds = m_searchForms.containing(positions, query);
            // Closes the gaps in place. With answers 1, 0, 1 the third item moves to the second
            // place and the size becomes 2. `stays` never passes `k`, so no item is overwritten
            // before it has been looked at.
            size_t stays = 0;
            for (size_t k = 0; k < kept.size(); ++k)
                if (holds[k])
                    kept[stays++] = kept[k];
            kept.resize(stays);
        }
    }
    std::vector<const Entry*> found;
    found.reserve(kept.size());
    for (const Kept& k : kept)
        found.push_back(k.entry);
    return found;
}

// Tells a malformed id (400) from a well-formed one that matches nothing (404). The caller gets
// its own copy, which outlives later changes to the history.
Entry APIStateResources::entry(const QString& id) const
{
    const auto uuid = json::readUuid(id);
    if (!uuid)
        throw badRequest(QStringLiteral("%1 is not an id. Ids look like the ones GET /v1/history hands back.")
                             .arg(text::curlyQuoted(id)));
    if (auto found = m_state.recording().entry(*uuid))
        return *found;
    throw APIFault{404, QStringLiteral("not_found"), QStringLiteral("No history entry has that id. It may have aged out.")};
}

void APIStateResources::setPinned(bool pinned, const QUuid& id)
{
    const auto found = m_state.recording().entry(id);
    if (!found)
        throw APIFault{404, QStringLiteral("not_found"), QStringLiteral("No history entry has that id.")};
    // The same pin(id) call below serves both pinning and unpinning and is not told which is
    // wanted, so an entry already in the wanted state has to be left alone here.
    if (found->isPinned() == pinned)
        return;
    if (m_state.pins().pin(id) == PinResult::full)
        throw APIFault{409, QStringLiteral("conflict"),
                       QStringLiteral("There is room for %1 pins and they are all taken. Unpin one first.")
                           .arg(HistoryPins::maxPins)};
}

HTTPResponse APIStateResources::history(const HTTPRequest& request)
{
    return HTTPResponse::jsonLater(APIPage<EntryPayload>::of(filtered(m_state.history(), request), request,
                                                        [](const Entry* entry) { return EntryPayload::inPage(*entry); }));
}

HTTPResponse APIStateResources::pins(const HTTPRequest& request)
{
    return HTTPResponse::jsonLater(APIPage<EntryPayload>::of(m_state.pins().pinnedEntries(), request, &EntryPayload::inPage));
}

HTTPResponse APIStateResources::historyEntry(const QString& id, const HTTPRequest&)
{
    return HTTPResponse::jsonLater(EntryPayload::of(entry(id)));
}

HTTPResponse APIStateResources::historyVersions(const QString& id, const HTTPRequest& request)
{
    return HTTPResponse::jsonLater(APIPage<VersionPayload>::of(entry(id).versions, request, &VersionPayload::of));
}

HTTPResponse APIStateResources::deleteHistoryEntry(const QString& id, const HTTPRequest&)
{
    // entry() comes first so that a bad or unknown id ends in a 400 or 404 before anything is
    // dropped.
    m_state.clearing().forget(entry(id).id);
    return HTTPResponse::json(ResultPayload{true, QStringLiteral("Dropped that entry and its past values.")});
}

HTTPResponse APIStateResources::deleteHistory(const HTTPRequest& request)
{
    const bool pins = request.flag(QStringLiteral("pins")).value_or(false);
    // The period and the ban on combining it with `pins` are checked before the clearing call, so
    // a refused request removes nothing.
    if (const auto olderThan = queryText(request, QStringLiteral("olderThan"))) {
        const auto period = json::fromRawValue<RetentionPeriod>(*olderThan);
        if (!period || *period == RetentionPeriod::forever)
            throw badRequest(QStringLiteral("“olderThan” should be day, week, month or quarter."));
        if (pins)
            throw badRequest(QStringLiteral("“pins=true” clears everything, so it cannot be combined with “olderThan”."));
        const qsizetype dropped = m_state.clearing().clearHistory(*period, m_state.now());
        return HTTPResponse::json(ResultPayload{
            true, QStringLiteral("Dropped %1 older than %2.").arg(items(dropped), phrase(*period))});
    }
    const auto before = qsizetype(m_state.history().size());
    if (pins)
        m_state.clearing().clearHistoryAndPins();
    else
        m_state.clearing().clearHistory();
    // These two clearing calls are not asked for a count, so it is worked out from the sizes: 40
    // entries before and 6 after give 34.
    const qsizetype cleared = before - qsizetype(m_state.history().size());
    return HTTPResponse::json(ResultPayload{
        true, pins ? QStringLiteral("Cleared the history, pins included — %1.").arg(items(cleared))
                   : QStringLiteral("Cleared %1. The pins were kept.").arg(items(cleared))});
}

HTTPResponse APIStateResources::patchHistoryEntry(const QString& id, const HTTPRequest& request)
{
    const auto input = request.requireJSON<EntryUpdateInput>();
    // Looked up before the fields are examined, so an unknown id is answered with 404 even when
    // the body holds neither field.
    const Entry found = entry(id);
    if (!input.value) {
        if (!input.pinned)
            throw APIFault{422, QStringLiteral("unprocessable"), QStringLiteral("Send “value”, “pinned” or both.")};
        setPinned(*input.pinned, found.id);
    } else {
        // Checked before the update, so a refused request changes neither the value nor the pin.
        if (found.isImage())
            throw APIFault{409, QStringLiteral("conflict"),
                           QStringLiteral("That entry holds an image, which has no text to replace.")};
        m_state.recording().update(found.id, *input.value, QStringLiteral("API"));
        if (input.pinned)
            setPinned(*input.pinned, found.id);
    }
    // Read afresh, because `found` is a copy from before the changes.
    return HTTPResponse::jsonLater(EntryPayload::of(entry(id)));
}

HTTPResponse APIStateResources::addPin(const HTTPRequest& request)
{
    const auto input = request.requireJSON<PinInput>();
    if (!input.id || input.id->isEmpty())
        throw APIFault{422, QStringLiteral("unprocessable"), QStringLiteral("Send the id of a history entry as “id”.")};
    const Entry found = entry(*input.id);
    setPinned(true, found.id);
    // Answers 201 for an entry that was already pinned too, since setPinned() returns quietly in
    // that case.
    return HTTPResponse::jsonLater(EntryPayload::of(entry(*input.id)), 201);
}

HTTPResponse APIStateResources::removePin(const QString& id, const HTTPRequest&)
{
    const Entry found = entry(id);
    // setPinned() would do nothing here without complaint, so the conflict has to be reported
    // before calling it.
    if (!found.isPinned())
        throw APIFault{409, QStringLiteral("conflict"), QStringLiteral("That entry is not pinned.")};
    setPinned(false, found.id);
    return HTTPResponse::json(ResultPayload{true, QStringLiteral("Unpinned. Its age counts again from now.")});
}

} // namespace qb
