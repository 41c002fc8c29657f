/*
 * Carries the outcome of a run to the clipboard, the variables and the user. Each `write` asks the
 * `shaped` overload with matching arguments what goes beside the text, passes that to the monitor
 * and returns the same answer, so the caller sees exactly what was written. A complaint does not
 * stop a write: the text then goes out alone. `store` works through its assignments one by one and
 * gathers labels and errors instead of stopping at the first refusal.
 */
#include "clipboard/ResultWriter.h"

#include "clipboard/content/RichTextShapes.h"
#include "engine/PipelineContext.h"
#include "models/NameLength.h"
#include "store/AppState.h"
#include "util/EmbeddedName.h"

#include <QDebug>

namespace qb {

namespace {
// A refused name is shown no longer than this, so a notice of one line has room for the reason.
constexpr qsizetype shownNameCharacters = 40;
} // namespace

void report(const QStringList& errors, const QStringList& warnings, Notices* notices)
{
    // Logging comes before the null check, so a run without notices still leaves its messages in
    // the log. Warnings that accompany errors are found only there, as the notice below shows one
    // kind.
    for (const QStringList* messages : {&errors, &warnings})
        for (const QString& message : *messages)
            qWarning().noquote() << QStringLiteral("Quillbarrow: %1").arg(message);
    if (!notices)
        return;
    if (!errors.isEmpty())
        notices->show(errors.join(QLatin1Char('\n')), Notices::Tone::failure, 2.5);
    else if (!warnings.isEmpty())
        notices->show(warnings.join(QLatin1Char('\n')), Notices::Tone::warning, 4.0);
}

ResultWriter::ResultWriter(ClipboardMonitor& monitor, AppState& state, std::shared_ptr<Notices> notices)
    : m_monitor(monitor), m_state(state), m_notices(std::move(notices))
{
}

namespace {

/// The text with the HTML of the formatting, or alone with the complaint.
ResultWriter::Written htmlOf(const std::optional<Formatting>& source, const QString& complaint)
{
    // Two cases end up empty here, no formatting to start from and a conversion that fails, and
    // both return the caller's complaint.
    std::optional<Formatting> html = source ? shapes::htmlOf(*source) : std::nullopt;
    if (!html)
        return {std::nullopt, complaint};
    return {std::move(html), std::nullopt};
}

} // namespace

ResultWriter::Written ResultWriter::shaped(const std::optional<Formatting>& made, std::optional<PasteShape> narrowedTo)
{
    if (!narrowedTo)
        return {made, std::nullopt};
    if (*narrowedTo == PasteShape::html)
        return htmlOf(made, QStringLiteral("what that script wrote will not convert to HTML"));
    // Any shape but HTML means the text alone, which is as asked and so brings no complaint, even
    // when the run made a formatting.
    return {};
}

ResultWriter::Written ResultWriter::shaped(const QString& text, PasteShape shape, const std::optional<Entry>& dressedLike)
{
    if (shape == PasteShape::plain)
        return {};
    // The very same text only: a formatting says nothing about any other.
    const bool matches = dressedLike && dressedLike->current().value == text && dressedLike->current().formatting;
    // A missing entry, a different text and an entry without formatting all fail this one test, so
    // the dereferences below it are reached only with a formatting present.
    if (!matches)
        return {std::nullopt, QStringLiteral("there is no formatting on that text to take HTML from")};
    return htmlOf(dressedLike->current().formatting, QStringLiteral("that copy's formatting will not convert to HTML"));
}

ResultWriter::Written ResultWriter::write(const QString& text, const std::optional<Formatting>& made,
                                          std::optional<PasteShape> narrowedTo, bool concealed)
{
    Written written = shaped(made, narrowedTo);
    // The monitor is called whether or not there is a complaint; with one, `written.formatting` is
    // empty and the text still replaces what the clipboard held.
    m_monitor.write(text, written.formatting, concealed);
    return written;
}

ResultWriter::Written ResultWriter::write(const QString& text, PasteShape shape, const std::optional<Entry>& dressedLike,
                                          bool concealed)
{
    Written written = shaped(text, shape, dressedLike);
    m_monitor.write(text, written.formatting, concealed);
    return written;
}

ResultWriter::Stored ResultWriter::store(const std::vector<pipeline::Assignment>& assignments,
                                         const std::optional<QString>& source, bool madeFromSecret)
{
    return store(m_state, assignments, source, madeFromSecret);
}

ResultWriter::Stored ResultWriter::store(AppState& state, const std::vector<pipeline::Assignment>& assignments,
                                         const std::optional<QString>& source, bool madeFromSecret)
{
    // Assignments before a refused one stay stored and those after it are still tried, so labels
    // and errors can both be filled by one call.
    Stored stored;
    for (const pipeline::Assignment& assignment : assignments) {
        const pipeline::Destination& destination = assignment.destination;
        // Checked before anything is stored, so the value never reaches a plain variable. For a
        // variable `token` the message suggests the name `!token`, which the user can put in the
        // script instead.
        if (madeFromSecret && !Entry::isSecretName(destination.name)) {
            stored.errors.append(
                text::isolatedToken(destination.isList ? u'@' : u'$',
                                    text::shortenedName(destination.name, shownNameCharacters))
                + QStringLiteral(": a value made from a secret is kept only in a secret variable, such as %1.")
                      .arg(text::quotedName(QLatin1Char('!') + text::shortenedName(destination.name, shownNameCharacters))));
            continue;
        }
        // A new name is held to the limit every other way in holds it to; one already stored
        // longer, from an older file, keeps working.
        const QStringView bare = Entry::isSecretName(destination.name) ? QStringView(destination.name).mid(1)
                                                                        : QStringView(destination.name);
        // The lookup uses the full name, while the length is measured on `bare`, without the
        // leading mark of a secret name, so a secret name may have as many characters as a plain
        // one.
        if (!named(state.variables(), destination.name))
            if (const std::optional<QString> tooLong = nameLength::problem(bare, QStringLiteral("name"))) {
                // The name shortened, so the notice has room for the reason whole.
                stored.errors.append(text::isolatedToken(destination.isList ? u'@' : u'$',
                                                         text::shortenedName(destination.name, shownNameCharacters)) +
                                     QStringLiteral(": ") + *tooLong);
                continue;
            }
        // The label serves both outcomes: alone it reports success, and with the failure's message
        // behind it, it tells which variable was not stored.
        const PipelineRuns::Stored one = state.runs().store(assignment, source);
        if (one.ok())
            stored.labels.append(one.label);
        else
            stored.errors.append(one.label + QStringLiteral(": ") + one.failure->message());
    }
    return stored;
}

void ResultWriter::announce(const ListValue& list, bool steps)
{
    // A list of one element has no rest to deal out, so nothing is said.
    if (list.elements.size() < 2 || !m_notices)
        return;
    const QString head = list.countLabel() + QStringLiteral(" — the first is on the clipboard");
    if (steps)
        m_notices->show(head + QStringLiteral(", the rest follow as you paste"), Notices::Tone::plain, 3.0);
    else
        m_notices->show(head + cannotFollow, Notices::Tone::warning, 6.0);
}

} // namespace qb
