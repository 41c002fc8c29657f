// The clipboard, recording and status resources of APIStateResources.
#include "api/resources/APIStateResources.h"

#include "api/resources/ClipboardInput.h"
#include "api/resources/RecordingInput.h"
#include "api/resources/RecordingPayload.h"

namespace qb {

// Returns the entry that was recorded, or nothing when `record` is false, the text is empty or the
// recording kept nothing. The text is written to the clipboard in all of these cases.
std::optional<Entry> APIStateResources::placeOnClipboard(const QString& text, bool record)
{
    // Fetched first because it throws a 503 when there is no clipboard; at that point the paste
    // queue is still untouched and nothing has been recorded.
    ClipboardMonitor& writer = clipboard();
    if (m_services.pasteQueue)
        m_services.pasteQueue->interrupt();
    writer.write(text);
    std::optional<Entry> recorded;
    if (record && !text.isEmpty())
        recorded = m_state.recording().record(text, {.source = QStringLiteral("API")});
    notify(QStringLiteral("On the clipboard"), Notices::Tone::plain, 1.2);
    return recorded;
}

ClipboardMonitor& APIStateResources::clipboard() const
{
    if (!m_services.clipboard)
        throw APIFault{503, QStringLiteral("unavailable"), QStringLiteral("Quillbarrow cannot reach the clipboard here.")};
    return *m_services.clipboard;
}

// The values are matched to StatusPayload by position. Seven counts of the same type stand in a
// row, so swapping two of them would still compile and report the wrong numbers.
StatusPayload APIStateResources::statusPayload() const
{
    const std::vector<Action>& actions = m_state.actions();
    const auto userActions = std::count_if(actions.begin(), actions.end(), [](const Action& a) { return !a.isBuiltIn; });
    return {m_services.version,
            m_state.isRecording(),
            std::int64_t(m_state.history().size()),
            std::int64_t(m_state.pins().pinnedEntries().size()),
            std::int64_t(visibleVariables().size()),
            std::int64_t(actions.size()),
            std::int64_t(userActions),
            std::int64_t(m_state.triggers().size()),
            std::int64_t(m_state.abbreviations().size()),
            QStringLiteral("http://127.0.0.1:%1/docs").arg(m_services.port)};
}

HTTPResponse APIStateResources::status(const HTTPRequest&) { return HTTPResponse::json(statusPayload()); }

HTTPResponse APIStateResources::clipboard(const HTTPRequest&)
{
    ClipboardPayload payload;
    // Without a paste queue the count is zero, which leaves `sequence` out of the answer.
    const auto remaining = m_services.pasteQueue ? std::int64_t(m_services.pasteQueue->remaining().size()) : 0;
    if (remaining >= 1) {
        const auto total = std::int64_t(m_services.pasteQueue->total());
        // With 5 elements in total and 2 remaining, the position is 5 - 2 = 3: the third is on the
        // clipboard and two are to come. Once none remain, no sequence is reported.
        payload.sequence = SequencePayload{total, total - remaining, remaining, true};
    }
    // What the history knows was copied last; the clipboard itself is not read, so a copy
    // that was not kept (paused, or from an excluded application) is not reported.
    if (!m_state.history().empty())
        payload.entry = EntryPayload::of(m_state.history().front());
    return HTTPResponse::jsonLater(std::move(payload));
}

HTTPResponse APIStateResources::putClipboard(const HTTPRequest& request)
{
    const auto input = request.requireJSON<ClipboardInput>();
    if (!input.text)
        throw APIFault{422, QStringLiteral("unprocessable"),
                       QStringLiteral("Send the text to put on the clipboard as “text”.")};
    ClipboardPayload payload;
    if (const auto recorded = placeOnClipboard(*input.text, input.record.value_or(true)))
        payload.entry = EntryPayload::of(*recorded);
    return HTTPResponse::jsonLater(std::move(payload));
}

HTTPResponse APIStateResources::recording(const HTTPRequest&)
{
    return HTTPResponse::json(RecordingPayload{m_state.isRecording()});
}

HTTPResponse APIStateResources::putRecording(const HTTPRequest& request)
{
    const auto input = request.requireJSON<RecordingInput>();
    if (!input.enabled)
        throw APIFault{422, QStringLiteral("unprocessable"),
                       QStringLiteral("Send “enabled”: true to keep copies, false to pause.")};
    // toggleRecording takes no target state, so it may run just when the current state differs
    // from the wanted one; a repeated request would otherwise switch recording back.
    if (m_state.isRecording() != *input.enabled) {
        if (m_services.toggleRecording)
            m_services.toggleRecording();
        else
            m_state.setRecording(*input.enabled);
    }
    // The state is read again and not echoed from the input, so the answer shows what is in force
    // after the call.
    return HTTPResponse::json(RecordingPayload{m_state.isRecording()});
}

} // namespace qb
