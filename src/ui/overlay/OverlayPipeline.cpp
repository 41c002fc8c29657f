/*
 * Turns the overlay's query into live previews and, on request, real runs. A change of the model's
 * rows leads to schedule, which sets aside what is still being typed, publishes an interim state
 * and posts the evaluation to one queue shared by previews and runs. Results come back to the main
 * thread, where a preview for an outdated query or the result of a stopped run is dropped. A real
 * run ends in finishRun, which settles in this order: a locked secret, errors, storing, then
 * writing and pasting. m_runStop covers the evaluation and m_unlocking the wait for a secret;
 * between them they keep run from starting a second run.
 */
#include "ui/overlay/OverlayPipeline.h"

#include "clipboard/Paster.h"
#include "clipboard/ResultWriter.h"
#include "engine/EngineError.h"
#include "engine/PipelineParser.h"
#include "engine/PipelineStop.h"
#include "store/AppState.h"
#include "ui/overlay/OverlayModel.h"
#include "util/AppIdentity.h"
#include "util/SerialQueue.h"
#include "util/EmbeddedName.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <chrono>

namespace qb {

namespace {

/// Digits with an optional sign: a history position, complete whatever the history holds.
bool isWholeNumber(QStringView name)
{
    // One sign at most is dropped, so "-12" counts, while "-" alone leaves nothing and "--1" fails
    // on its second sign.
    if (name.startsWith(u'+') || name.startsWith(u'-'))
        name = name.mid(1);
    if (name.isEmpty())
        return false;
    // Compares against the ASCII digits, so digits of other scripts make the name an ordinary one.
    for (QChar c : name)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

std::chrono::milliseconds duration(Settings::UnlockWindow window)
{
    using namespace std::chrono;
    switch (window) {
    case Settings::UnlockWindow::fiveMinutes: return minutes(5);
    case Settings::UnlockWindow::hour: return hours(1);
    case Settings::UnlockWindow::day: return hours(24);
    }
    // Reached for a value outside the enumerators; it falls back to the shortest of the windows.
    return minutes(5);
}

/// The plural word of a kind in the filter notices.
QString kindWord(OverlayFilter filter)
{
    // The words are made to stand in the middle of a notice, as in "Showing links only" or "No
    // links here".
    switch (filter) {
    case OverlayFilter::text: return QStringLiteral("text");
    case OverlayFilter::link: return QStringLiteral("links");
    case OverlayFilter::image: return QStringLiteral("images");
    case OverlayFilter::files: return QStringLiteral("file lists");
    case OverlayFilter::variable: return QStringLiteral("variables");
    }
    return {};
}

// Two missing outcomes are equal, a missing and a present one are not. Other parts of an outcome,
// such as its list or assignments, are left out, so a change in those alone does not make publish
// announce a new state.
bool sameOutcomeShown(const std::optional<pipeline::Outcome>& a, const std::optional<pipeline::Outcome>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a
        || (a->text == b->text && a->pendingFilter == b->pendingFilter && a->errors == b->errors
            && a->warnings == b->warnings);
}

/// Hands `work`'s result back to the main thread, where `deliver` runs unless the receiver is gone.
template <class Result>
void evaluateOffMain(QPointer<QObject> receiver, std::function<Result()> work, std::function<void(Result)> deliver)
{
    // The work and its captures are used on the queue's thread, so callers must capture copies
    // there, not references into main-thread state.
    OverlayPipeline::evaluationQueue().post([receiver, work = std::move(work), deliver = std::move(deliver)] {
        Result result = work();
        // The application object outlives every queued call; the receiver is checked on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, deliver, result = std::move(result)] {
                // deliver usually holds a bare pointer to the receiver, so this check has to come
                // first. It is made in the queued call and not on the worker, because the receiver
                // could still go between the check and the delivery.
                if (receiver)
                    deliver(result);
            },
            Qt::QueuedConnection);
    });
}

} // namespace

bool PipelineState::operator==(const PipelineState& other) const
{
    return query == other.query && parseError == other.parseError && incompleteFilter == other.incompleteFilter
        && incompleteReference == other.incompleteReference && destination == other.destination
        && evaluating == other.evaluating && sameOutcomeShown(outcome, other.outcome);
}

// Connects first and then looks at the query the model already holds, since no rowsChanged need
// follow for that one.
OverlayPipeline::OverlayPipeline(OverlayModel& model, AppState& state, Services services, QObject* parent)
    : QObject(parent), m_model(model), m_appState(state), m_services(std::move(services))
{
    // Every rebuild of the rows follows a change of the query, the kind filter or the state's
    // lists: exactly when a pipeline's preview may change. Not debounced.
    connect(&m_model, &OverlayModel::rowsChanged, this, [this] {
        // A query that is no longer a pipeline clears the state at once, which also makes
        // isPipeline false.
        if (m_model.isPipeline())
            schedule(m_model.query());
        else
            publish(std::nullopt);
    });
    if (m_model.isPipeline())
        schedule(m_model.query());
}

OverlayPipeline::~OverlayPipeline() = default;

SerialQueue& OverlayPipeline::evaluationQueue()
{
    // Built on first use and shared by all instances. A run therefore waits behind previews posted
    // before it, and a long evaluation holds up the ones after it.
    static SerialQueue queue(identity::qualified(u".pipeline"));
    return queue;
}

// isPipeline here asks for a published state, not the model. An engaged fragment with an empty
// name is the case sought; no fragment at all means that no destination is being typed.
bool OverlayPipeline::isNamingEmptyDestination() const
{
    if (!isPipeline())
        return false;
    const std::optional<pipeline::Fragment> fragment = pipeline::trailingDestinationFragment(m_model.query());
    return fragment && fragment->name.isEmpty();
}

// Replaces the state before emitting, so a slot that calls state() reads the new one. An equal
// state is discarded whole and the stored one stays, including the parts the comparison ignores.
void OverlayPipeline::publish(std::optional<PipelineState> state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

// Works through the unfinished forms of a query before parsing, as parsing them would show an
// error for text that is still being typed. The order matters: each early return publishes a state
// without an outcome, and later steps rely on the earlier forms being ruled out.
void OverlayPipeline::schedule(const QString& query)
{
    pipeline::Context context = m_appState.runs().context();
    // Previews get masked access to secrets, unlike runPipeline, which passes the context on
    // unchanged.
    context.secrets = pipeline::Context::SecretAccess::masked();
    const std::vector<Action>& actions = m_appState.actions();

    // 1. A reference still being typed that names nothing yet.
    if (!pipeline::trailingSubstitutionSource(query)) {
        if (const std::optional<pipeline::Fragment> fragment = pipeline::trailingReferenceFragment(query)) {
            const pipeline::Reference reference = fragment->isList ? pipeline::Reference::list(fragment->name)
                                                                   : pipeline::Reference::name(fragment->name);
            // "$" alone or "$no" with nothing of that name stops here as incomplete. "$12" goes on
            // even if the history is shorter, because a number is complete as typed and its
            // failure belongs to the evaluation.
            if (!isWholeNumber(fragment->name) && (fragment->name.isEmpty() || !context.read(reference))) {
                publish(PipelineState{.query = query, .incompleteReference = fragment});
                return;
            }
        }
    }
    // 2. Something left open: nothing to say yet.
    if (pipeline::hasUnclosedList(query) || pipeline::hasUnclosedText(query) || pipeline::hasUnclosedSubscript(query)) {
        // Only the query is set: the state still marks the text as a pipeline, but shows neither a
        // result nor an error.
        publish(PipelineState{.query = query});
        return;
    }
    // 3. Inside an open "$(": at most the filter being typed there.
    if (pipeline::openSubstitution(query)) {
        std::optional<QString> filter = pipeline::trailingFilterFragment(query);
        // A name that an action answers to is finished, so it is not reported as incomplete. An
        // empty one is kept, as it stands for a bare "|" inside the substitution.
        if (filter && !filter->isEmpty() && Action::named(actions, *filter))
            filter.reset();
        publish(PipelineState{.query = query, .incompleteFilter = filter});
        return;
    }
    // 4. A destination that does not parse yet is left out of the preview.
    QString text = query;
    // The destination is parsed here just to see whether it throws; its value is discarded. If it
    // throws, the body alone goes on, so the preview still shows the result and the state's
    // destination stays empty.
    const pipeline::DestinationSplit split = pipeline::splitDestination(query);
    if (split.destination) {
        try {
            (void)pipeline::destination(*split.destination, split.appends);
        } catch (const pipeline::ParseError&) {
            text = split.body;
        }
    }
    // 5. A trailing "|" with nothing after it.
    std::optional<QString> incompleteFilter;
    QStringList steps = pipeline::splitIntoSteps(text);
    // For "$1 | " the steps are "$1" and a blank one; the blank one goes and "$1" is evaluated. At
    // least two steps are required so that a blank query is not reduced to no steps at all.
    if (steps.size() >= 2 && steps.last().trimmed().isEmpty()) {
        steps.removeLast();
        text = pipeline::joinSteps(steps);
        // An engaged optional holding an empty string means a filter is awaited, while nullopt
        // means none is being typed.
        incompleteFilter = QString();
    }
    // 6. Parse.
    pipeline::Expression expression;
    try {
        expression = pipeline::parse(text);
    } catch (const pipeline::ParseError& error) {
        // Here the text is past every unfinished form handled above, so the error is shown as it
        // is.
        publish(PipelineState{.query = query, .parseError = error.description()});
        return;
    }
    // 7. A last filter no action answers to is still being typed.
    if (!expression.filters.empty() && !Action::named(actions, expression.filters.back().name)) {
        // With an action "trim" and none called "upp", "$1 | trim | upp" previews "$1 | trim" and
        // reports "upp". This may replace the empty string of step 5: "$1 | upp | " ends up
        // reporting "upp" and evaluating "$1".
        incompleteFilter = expression.filters.back().name;
        expression.filters.pop_back();
    }
    // 8. Evaluating, keeping the last result of this same text on show.
    PipelineState evaluating{.query = query,
                             .outcome = m_state && m_state->query == query ? m_state->outcome : std::nullopt,
                             .incompleteFilter = incompleteFilter,
                             .destination = expression.destination,
                             .evaluating = true};
    // Published before the work is posted, so the views can show that a result is on its way. An
    // earlier outcome is carried over just when it belongs to the same text, for example when the
    // history changed under an unchanged query.
    publish(evaluating);
    // 9–10. Evaluate off the main thread; a result for a text no longer typed is dropped.
    evaluateOffMain<pipeline::Outcome>(
        this,
        [expression = std::move(expression), context = std::move(context)] {
            // The last argument is false for a preview; runPipeline passes true for a real run.
            return pipeline::evaluate(expression, context, false);
        },
        [this, evaluating](const pipeline::Outcome& outcome) {
            // Compares texts, not evaluations: if the same query was scheduled twice, both results
            // are published, in the order they were evaluated.
            if (m_model.query() != evaluating.query)
                return;
            // The captured state is const inside this lambda, so the finished one is made from a
            // copy.
            PipelineState done = evaluating;
            done.outcome = outcome;
            done.evaluating = false;
            publish(std::move(done));
        });
}

void OverlayPipeline::runPipeline(const QString& query, RunCompletion completion)
{
    // The completion is not called on this path, so a caller must not wait for it.
    if (!pipeline::looksLikePipeline(query))
        return;
    pipeline::Expression expression;
    try {
        expression = pipeline::parse(query);
    } catch (const pipeline::ParseError& error) {
        // A parse error is answered before this call returns and before m_runStop is set, unlike
        // other outcomes, which arrive later through the event loop.
        pipeline::Outcome failed;
        failed.errors.append(error.description());
        completion(failed, std::nullopt, std::nullopt);
        return;
    }
    // Copied out now, because the expression is moved into the work below and the completion needs
    // the destination afterwards.
    const std::optional<pipeline::Destination> destination = expression.destination;
    auto stop = std::make_shared<std::atomic_bool>(false);
    // The flag is shared by this object, the work and the delivery. Setting m_runStop makes
    // isRunning true from here on; stopRun reaches the run whose flag is held here, so a caller
    // should check isRunning first, as run does.
    m_runStop = stop;
    struct Ran {
        pipeline::Outcome outcome;
        std::optional<TextKey> key;
    };
    // A result with a destination is stored under a name and not recorded in the history, so it
    // needs no key.
    const bool recordsResult = !destination;
    evaluateOffMain<Ran>(
        this,
        [expression = std::move(expression), context = m_appState.runs().context(), stop, recordsResult] {
            // A run stopped while it was still queued does no work. The empty result it returns is
            // dropped on the main thread, where the same flag is checked again.
            if (*stop)
                return Ran{};
            const pipeline::StopScope scope(stop);
            Ran ran;
            // Whatever ends it, the run answers: a run that never did would hold every later Return.
            try {
                ran.outcome = pipeline::evaluate(expression, context, true);
            } catch (const std::exception& error) {
                // The exception becomes an ordinary error of the outcome, so finishRun reports it
                // like the others.
                ran.outcome.errors.append(EngineError::messageOf(error));
            }
            // The history's key reads the whole result: here, rather than on the main thread as
            // the result is recorded.
            if (recordsResult && ran.outcome.errors.isEmpty() && !ran.outcome.pendingSecret && !ran.outcome.forgets
                && !ran.outcome.madeFromSecret)
                ran.key = TextKey(ran.outcome.text);
            return ran;
        },
        [this, stop, completion = std::move(completion), destination](const Ran& ran) {
            // The stop may have come after the evaluation had finished but before this call was
            // delivered.
            if (*stop)
                return;
            // Cleared before the completion, which may start another run. The comparison leaves
            // the flag of a newer run alone.
            if (m_runStop == stop)
                m_runStop.reset();
            completion(ran.outcome, destination, ran.key);
        });
}

// Lets go of the flag right after setting it: isRunning turns false at once and a new run may be
// queued while the old one winds down with its own copy. m_unlocking is left as it is.
void OverlayPipeline::stopRun()
{
    if (m_runStop)
        *m_runStop = true;
    m_runStop.reset();
}

void OverlayPipeline::run()
{
    if (isRunning())
        return;
    // The query and the application are taken now: an unlock prompt takes the focus, the panel
    // hides and its query empties before the second run starts.
    const QString query = m_model.query();
    const std::optional<Workspace::Application> app = m_services.previousApp();
    runPipeline(query, [this, query, app](const pipeline::Outcome& outcome,
                                          const std::optional<pipeline::Destination>& destination,
                                          const std::optional<TextKey>& key) {
        // The false says that no secret has been unlocked yet for this Return; the second pass
        // through finishRun gets true.
        finishRun(outcome, destination, key, query, app, false);
    });
}

// Called once per evaluation, so twice for a run that needed an unlock. Each early return before
// hide leaves the overlay open with its query.
void OverlayPipeline::finishRun(const pipeline::Outcome& outcome,
                                const std::optional<pipeline::Destination>& destination,
                                const std::optional<TextKey>& key, const QString& query,
                                const std::optional<Workspace::Application>& app, bool hasUnlocked)
{
    if (outcome.pendingSecret) {
        const QString name = *outcome.pendingSecret;
        // A secret still pending after an unlock ends the run with an error. Without this the run
        // would ask for the unlock again and again.
        if (hasUnlocked) {
            reportErrors({QStringLiteral("%1 could not be read. It was sealed on a different computer or with a "
                                         "different keyring.")
                              .arg(text::quotedName(name))});
            return;
        }
        QPointer<OverlayPipeline> self(this);
        // Set before unlock is called, as m_runStop was cleared already and isRunning would
        // otherwise be false while the prompt is up.
        m_unlocking = true;
        unlock(name, [self, query, app] {
            if (!self)
                return;
            // The whole query is evaluated anew with a fresh context. The first pass returned
            // before storing or writing its result, so that result is not stored twice.
            self->runPipeline(query, [self, query, app](const pipeline::Outcome& again,
                                                        const std::optional<pipeline::Destination>& destination,
                                                        const std::optional<TextKey>& key) {
                if (self)
                    self->finishRun(again, destination, key, query, app, true);
            });
        });
        return;
    }
    if (!outcome.errors.isEmpty()) {
        reportErrors(outcome.errors);
        return;
    }

    report({}, outcome.warnings, m_services.notices.get());
    std::vector<pipeline::Assignment> assignments = outcome.assignments;
    // Appended last on purpose: the notice below takes the last stored label as the destination's.
    if (destination)
        assignments.push_back({*destination, {outcome.text, outcome.list}});
    // A query that sets a secret may hold its value as typed ('s3cret' > $!token): it is kept
    // neither in the shell history nor as the label of what it stored, both written in the clear.
    const bool setsASecret = std::any_of(assignments.begin(), assignments.end(), [](const pipeline::Assignment& assignment) {
        return Entry::isSecretName(assignment.destination.name);
    });
    const std::optional<QString> label = setsASecret ? std::nullopt : std::optional(query.trimmed());
    // Runs with errors or a pending secret have returned by now and are not recorded. A run whose
    // store fails below is recorded, since this comes first.
    if (!setsASecret)
        m_appState.recording().recordShellCommand(pipeline::chain(query));

    // A secret that cannot be sealed stops the run here: nothing is announced as stored,
    // nothing written or pasted, and the overlay stays with the query.
    ResultWriter::Stored stored;
    // Without a writer, stored stays empty: no errors and no labels, so the run goes on but
    // announces nothing as stored.
    if (m_services.writer)
        stored = m_services.writer->store(assignments, label, outcome.madeFromSecret);
    if (!stored.errors.isEmpty()) {
        reportErrors(stored.errors);
        return;
    }
    // Comes after the store check, so a run that could not store its values forgets nothing.
    if (outcome.forgets && outcome.forgottenEntry)
        m_appState.clearing().forget(*outcome.forgottenEntry);

    // A result with a destination ends here: it is neither put on the clipboard nor pasted.
    if (destination) {
        m_services.hide();
        if (outcome.warnings.isEmpty() && m_services.notices && !stored.labels.isEmpty()) {
            // The destination's token with its name isolated after the sigil, as in every
            // sentence, then what the store adds (a list's new count).
            const QChar sigil = destination->isList ? u'@' : u'$';
            QString where = stored.labels.last();
            // With the list "notes" and a label "@notes (3)", the sigil and five letters are six
            // characters, so mid(6) keeps " (3)" behind the isolated token. A label that starts
            // differently is shown unchanged.
            if (where.startsWith(sigil + destination->name))
                where = text::isolatedToken(sigil, destination->name) + where.mid(destination->name.size() + 1);
            m_services.notices->show((destination->appends ? QStringLiteral("Added to ") : QStringLiteral("Stored "))
                                         + where,
                                     Notices::Tone::plain, 2.5);
        }
        return;
    }
    // Hidden before writing, because hiding gives the previous application the focus that the
    // paste keystroke needs.
    m_services.hide();
    writeResult(outcome, key, label, app);
}

void OverlayPipeline::writeResult(const pipeline::Outcome& outcome, const std::optional<TextKey>& key,
                                  const std::optional<QString>& label, const std::optional<Workspace::Application>& app)
{
    // Takes the key made on the queue if it belongs to this text, and otherwise reads the whole
    // text here on the main thread.
    const auto keyed = [&] { return key && key->isOf(outcome.text) ? *key : TextKey(outcome.text); };
    // What a secret made goes on the clipboard marked concealed and stays out of the history,
    // and so out of the API, the assistants and the overlay's next start.
    const bool concealed = outcome.madeFromSecret;
    const bool records = !outcome.forgets && !concealed;
    // An empty list is not dealt out; it goes on to the text branch below.
    if (outcome.list && !outcome.list->elements.isEmpty()) {
        // begin is asked first because its answer decides how the list is announced. Without a
        // dealer steps is false, and the list is still recorded and pasted.
        const bool steps = m_services.dealer && m_services.dealer->begin(*outcome.list, concealed);
        if (records)
            m_appState.recording().record(keyed(), {.source = label, .list = outcome.list});
        pasteInto(app);
        if (m_services.writer)
            m_services.writer->announce(*outcome.list, steps);
        return;
    }
    // Nothing is recorded or pasted on this path, as the text never reached the clipboard.
    if (!m_services.writer)
        return;
    ResultWriter::Written written;
    // Formatting made by the pipeline wins over a requested paste form. The source entry is looked
    // up for the paste form alone and stays empty if the outcome names none.
    if (outcome.formatting) {
        written = m_services.writer->write(outcome.text, outcome.formatting, outcome.paste, concealed);
    } else if (outcome.paste) {
        std::optional<Entry> source;
        if (outcome.pasteSource)
            source = m_appState.recording().entry(*outcome.pasteSource);
        written = m_services.writer->write(outcome.text, *outcome.paste, source, concealed);
    } else {
        written = m_services.writer->write(outcome.text, std::nullopt, std::nullopt, concealed);
    }
    if (written.complaint && m_services.notices) {
        QString phrase = *written.complaint;
        // An empty QString has no first character to change, hence the check.
        if (!phrase.isEmpty())
            phrase[0] = phrase[0].toUpper();
        m_services.notices->show(phrase + QStringLiteral(" — pasted as plain text."), Notices::Tone::warning, 2.5);
    }
    // Recorded after the write because it keeps the formatting the writer reports, which may
    // differ from what was asked for.
    if (records)
        m_appState.recording().record(keyed(), {.source = label, .formatting = written.formatting});
    pasteInto(app);
}

// With automatic pasting off, or without a paster, the run ends with what has been written
// already.
void OverlayPipeline::pasteInto(const std::optional<Workspace::Application>& app)
{
    if (m_services.paster && m_appState.settings().automaticallyPaste)
        m_services.paster->paste(app);
}

void OverlayPipeline::reportErrors(const QStringList& errors)
{
    report(errors, {}, m_services.notices.get());
}

void OverlayPipeline::unlock(const QString& name, std::function<void()> then)
{
    const QString reason = QStringLiteral("unlock the secret %1").arg(text::quotedName(name));
    // The prompt may outlast this object, so the answer is checked against a guarded pointer
    // before any member is touched.
    QPointer<OverlayPipeline> self(this);
    m_appState.secretStore().unlock(reason, duration(m_appState.settings().secretUnlockWindow),
                                    [self, then = std::move(then)](const std::optional<SecretStore::Failure>& failure) {
                                        if (!self)
                                            return;
                                        // Cleared for success and failure alike, or no later
                                        // Return would run. It comes before then, which starts the
                                        // second run and thereby makes isRunning true again.
                                        self->m_unlocking = false;
                                        if (failure)
                                            self->reportErrors({failure->message()});
                                        else
                                            then();
                                    });
}

// While a list is being written out, the row goes to gather and nothing else is tried. Otherwise
// the first completion that applies wins: destination, reference, then filter.
void OverlayPipeline::use(int index)
{
    if (m_model.isPipeline()) {
        if (pipeline::isGatheringList(m_model.query())) {
            if (m_services.gather)
                m_services.gather(index);
            return;
        }
        if (!completeDestination(index) && !completeReference(index))
            completeFilter(index);
        return;
    }
    if (m_model.row(index) && m_services.activate)
        m_services.activate(index);
}

bool OverlayPipeline::completeDestination(int index)
{
    if (!m_model.isPipeline())
        return false;
    const std::optional<pipeline::Fragment> fragment = pipeline::trailingDestinationFragment(m_model.query());
    const std::optional<OverlayRow> row = m_model.row(index);
    // Only a variable with a name can be a destination; a history row or an action is refused, and
    // the caller may try the next completion.
    if (!fragment || !row || row->rowCase() != OverlayRow::Case::variable || row->entry()->name.isEmpty())
        return false;
    // The sigil follows what was typed, not the kind of the row: after "> @" the row "notes" gives
    // "@notes", after "> $" it gives "$notes".
    return m_model.completeDestination((fragment->isList ? QStringLiteral("@") : QStringLiteral("$"))
                                       + row->entry()->name);
}

bool OverlayPipeline::completeReference(int index)
{
    if (!m_model.isPipeline())
        return false;
    const std::optional<pipeline::Fragment> fragment = pipeline::trailingReferenceFragment(m_model.query());
    const std::optional<OverlayRow> row = m_model.row(index);
    if (!fragment || !row)
        return false;
    // A list reference takes named variables alone. Other references go through the service, which
    // may also answer with a history position.
    if (fragment->isList) {
        if (row->rowCase() != OverlayRow::Case::variable || row->entry()->name.isEmpty())
            return false;
        return m_model.completeReference(QStringLiteral("@") + row->entry()->name);
    }
    const std::optional<pipeline::Reference> reference = m_services.reference ? m_services.reference(*row) : std::nullopt;
    return reference && m_model.completeReference(reference->token());
}

// A row without an action is ignored, so a click on it leaves the query unchanged.
void OverlayPipeline::completeFilter(int index)
{
    const std::optional<OverlayRow> row = m_model.row(index);
    if (row && row->action())
        m_model.complete(row->action()->name);
}

// Completes first, so that a half-typed "$no" is replaced and not followed by a second reference.
// Unlike use, it then adds the row's own reference, or completes the keyword if the row is an
// action.
void OverlayPipeline::insertReference(int index)
{
    if (completeDestination(index) || completeReference(index))
        return;
    const std::optional<OverlayRow> row = m_model.row(index);
    if (!row)
        return;
    if (const std::optional<pipeline::Reference> reference =
            m_services.rowReference ? m_services.rowReference(*row) : std::nullopt)
        m_model.insertReference(*reference);
    else if (row->action())
        m_model.complete(row->action()->name);
}

bool OverlayPipeline::startShellEntry(int index)
{
    const std::optional<OverlayRow> row = m_model.row(index);
    if (!row)
        return false;
    if (const Action* action = row->action()) {
        // An action "trim" gives "$1 | trim " with the cursor's place left after a space; a row
        // with a reference gives its token and " | " instead, ready for a filter.
        m_model.setQuery(QStringLiteral("$1 | ") + action->name + QLatin1Char(' '));
        return true;
    }
    const std::optional<pipeline::Reference> reference =
        m_services.rowReference ? m_services.rowReference(*row) : std::nullopt;
    if (!reference)
        return false;
    m_model.setQuery(reference->token() + QStringLiteral(" | "));
    return true;
}

bool OverlayPipeline::chooseFilter(int index)
{
    // True means the choice was applied, even when there are no notices to say so.
    if (!m_model.chooseFilter(index))
        return false;
    if (!m_services.notices)
        return true;
    const std::optional<OverlayFilter> filter = m_model.filter();
    if (!filter) {
        m_services.notices->show(QStringLiteral("Showing everything"), Notices::Tone::plain, 2.5);
        return true;
    }
    const QString kind = kindWord(*filter);
    // The rows are counted after the filter was applied, so the notice matches what the list
    // shows: "No images here" for none, otherwise "Showing images only" with the shortcut to
    // change it.
    if (m_model.rows()->count() == 0) {
        m_services.notices->show(QStringLiteral("No ") + kind + QStringLiteral(" here"), Notices::Tone::plain, 2.5);
        return true;
    }
    const QString chord = m_appState.settings().effectiveShortcut(OverlayCommand::filterByKind).displayString();
    m_services.notices->show(QStringLiteral("Showing ") + kind + QStringLiteral(" only — ") + chord
                                 + QStringLiteral(" to change"),
                             Notices::Tone::plain, 2.5);
    return true;
}

} // namespace qb
