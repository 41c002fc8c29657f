#include "clipboard/ClipboardCoordinator.h"

#include "clipboard/content/ImageStore.h"
#include "store/AppState.h"
#include "util/AppIdentity.h"
#include "util/SerialQueue.h"
#include "util/Text.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace qb {

namespace {

QString shapeName(PasteShape shape)
{
    return shape == PasteShape::html ? QStringLiteral("as HTML") : QStringLiteral("as plain text");
}

} // namespace

ClipboardCoordinator::ClipboardCoordinator(AppState& state, Services services, QObject* parent)
    : QObject(parent), m_state(state), m_services(std::move(services)),
      m_writer(m_services.monitor, state, m_services.notices)
{
    m_gestureWait.setSingleShot(true);
    m_gestureWait.setInterval(gestureWaitMs);
    connect(&m_gestureWait, &QTimer::timeout, this, &ClipboardCoordinator::doubleCopyAbandoned);
}

ClipboardCoordinator::~ClipboardCoordinator()
{
    ClipboardMonitor& monitor = m_services.monitor;
    monitor.onCopy = nullptr;
    monitor.onCopyImage = nullptr;
}

void ClipboardCoordinator::start(double interval)
{
    ClipboardMonitor& monitor = m_services.monitor;
    QPointer<ClipboardCoordinator> self(this);
    monitor.onCopy = [self](const QString& text, const std::optional<Formatting>& formatting,
                            const std::optional<FileList>& files, const std::optional<SourceApp>& app) {
        if (self)
            self->handleCopy(text, formatting, files, app);
    };
    monitor.onCopyImage = [self](const QByteArray& bytes, const QString& type, const std::optional<SourceApp>& app) {
        if (self)
            self->handleCopy(bytes, type, app);
    };
    AppState* state = &m_state;
    monitor.isSourceExcluded = [state](const std::optional<SourceApp>& app) {
        return state->settings().excludes(app ? std::optional(app->bundleIdentifier) : std::nullopt);
    };
    monitor.isPaused = [state] { return !state->isRecording(); };
    monitor.start(interval);
}

// --- the copy road --------------------------------------------------------------------------

SerialQueue& ClipboardCoordinator::copyQueue()
{
    // Kept for the whole process: never stopped, never destroyed.
    static SerialQueue* const queue = new SerialQueue(identity::qualified(u".copies"), QThread::HighPriority);
    return *queue;
}

void ClipboardCoordinator::handleCopy(const QString& text, const std::optional<Formatting>& formatting,
                                      const std::optional<FileList>& files, const std::optional<SourceApp>& app)
{
    if (text.isEmpty())
        return;
    // The second press of a double copy copies the selection again: the gesture's one copy is
    // joined already.
    if (const std::optional<GestureRepeat> repeat = std::exchange(m_gestureRepeat, std::nullopt);
        repeat && repeat->text == text && m_state.now() <= repeat->until) {
        if (repeat->joined)
            if (const std::optional<Entry> joined = m_state.recording().entry(*repeat->joined))
                m_services.monitor.write(joined->value());
        return;
    }
    play(SoundEvent::copy);
    interruptList();
    m_lastCopy.reset();
    const Pasteboard& pasteboard = m_services.monitor.pasteboard();
    Arrival arrival{.serial = ++m_nextSerial,
                    .text = text,
                    .formatting = formatting,
                    .files = files,
                    .app = app,
                    .changeCount = pasteboard.changeCount(),
                    .changeTime = pasteboard.changeTime(),
                    .append = takeAppend()};
    if (arrival.append)
        m_gestureRepeat = GestureRepeat{text, m_state.now().addMSecs(appendWindowMs)};
    else
        m_lastCopy = LastCopy{text, arrival.changeTime, arrival.serial};
    arrival.held = !arrival.append && madeByGesturePress(arrival.changeTime);
    arrive(std::move(arrival));
}

void ClipboardCoordinator::handleCopy(const QByteArray& image, const QString& type, const std::optional<SourceApp>& app)
{
    interruptList();
    m_lastCopy.reset();
    if (takeAppend())
        notify(QStringLiteral("An image cannot be appended to the copy before it, so it was kept on its own."),
               Notices::Tone::warning, 2.5);
    if (image.size() > ImageStore::maxBytes) {
        notify(QStringLiteral("That image is too large to keep (%1).")
                   .arg(QString::asprintf("%.0f MB", double(image.size()) / 1048576.0)),
               Notices::Tone::warning, 2.5);
        return;
    }
    arrive(Arrival{.serial = ++m_nextSerial,
                   .image = image,
                   .imageType = type,
                   .app = app,
                   .changeCount = m_services.monitor.pasteboard().changeCount()});
}

void ClipboardCoordinator::arrive(Arrival arrival)
{
    if (arrival.image) {
        m_arrivals.push_back(std::move(arrival));
        recordArrivals();
        return;
    }
    // The text is read on the queue; the copies before it are recorded meanwhile, and it waits
    // for them.
    arrival.out = true;
    QPointer<ClipboardCoordinator> self(this);
    copyQueue().post([self, serial = arrival.serial, text = arrival.text] { handBack(self, serial, TextKey(text)); });
    m_arrivals.push_back(std::move(arrival));
}

void ClipboardCoordinator::handBack(QPointer<ClipboardCoordinator> self, quint64 serial, TextKey key)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = std::move(self), serial, key = std::move(key)]() mutable {
            if (self)
                self->readBack(serial, std::move(key));
        },
        Qt::QueuedConnection);
}

void ClipboardCoordinator::readBack(quint64 serial, TextKey key)
{
    const auto arrival = std::find_if(m_arrivals.begin(), m_arrivals.end(),
                                      [&](const Arrival& waiting) { return waiting.serial == serial; });
    // Recorded already, at the end of the run.
    if (arrival == m_arrivals.end() || !arrival->out)
        return;
    arrival->key = std::move(key);
    arrival->out = false;
    recordArrivals();
}

void ClipboardCoordinator::recordArrivals()
{
    if (std::exchange(m_recordingArrivals, true))
        return;
    while (!m_arrivals.empty() && !m_arrivals.front().out && !m_arrivals.front().held) {
        Arrival& front = m_arrivals.front();
        if (front.key) {
            // Texts of the history this one may repeat (as the copies before it left the history)
            // are compared on the queue too; any that come in before the answer is back are
            // compared in turn.
            std::vector<QString> unjudged = m_state.recording().unjudged(*front.key);
            if (!unjudged.empty()) {
                front.out = true;
                QPointer<ClipboardCoordinator> self(this);
                copyQueue().post([self, serial = front.serial, key = *front.key, unjudged = std::move(unjudged)]() mutable {
                    key.judge(unjudged);
                    unjudged.clear();
                    handBack(self, serial, std::move(key));
                });
                break;
            }
        }
        const Arrival arrival = std::move(front);
        m_arrivals.pop_front();
        // Whatever recording it sets off may hand in further copies: they queue behind.
        if (arrival.image)
            recordImage(arrival);
        else
            recordText(arrival);
    }
    m_recordingArrivals = false;
}

void ClipboardCoordinator::recordPending()
{
    // A double copy under way can no longer come: its first copy is kept as it is.
    m_gestureWait.stop();
    m_gesturePress.reset();
    for (Arrival& arrival : m_arrivals) {
        arrival.out = false;
        arrival.held = false;
        if (!arrival.image && !arrival.key)
            arrival.key = TextKey(arrival.text);
    }
    while (!m_arrivals.empty()) {
        Arrival arrival = std::move(m_arrivals.front());
        m_arrivals.pop_front();
        if (arrival.image) {
            recordImage(arrival);
            continue;
        }
        arrival.key->judge(m_state.recording().unjudged(*arrival.key));
        recordText(arrival);
    }
}

void ClipboardCoordinator::recordText(const Arrival& arrival)
{
    if (arrival.append && appendToPrevious(arrival.text))
        return;
    HistoryRecording& recording = m_state.recording();
    const bool repeats = recording.entryWithText(*arrival.key).has_value();
    const Entry entry = recording.record(
        *arrival.key,
        RecordOptions{.formatting = arrival.formatting, .files = arrival.files, .app = arrival.app});
    if (!repeats)
        m_madeEntry = MadeEntry{entry.id, arrival.changeTime};
    if (m_state.gathering().collect(arrival.text))
        notify(QStringLiteral("Gathered %1 — the most one run keeps").arg(Gathering::maxItems), Notices::Tone::warning,
               2.5);
    // Every copy walks the triggers, one after the other: a copy made while an earlier walk is
    // out waits for it rather than going unwalked.
    m_walks.push_back(Walk{entry.id, arrival.text, arrival.changeCount});
    m_processing = true;
    walkNext();
}

void ClipboardCoordinator::walkNext()
{
    if (m_walking)
        return;
    while (!m_walks.empty()) {
        // An entry removed while it waited has nothing left to change.
        if (!m_state.recording().entry(m_walks.front().entry)) {
            m_walks.pop_front();
            continue;
        }
        m_walking = true;
        const Walk walk = m_walks.front();
        QPointer<ClipboardCoordinator> self(this);
        // The triggers and context of now, after the walks before this one were applied.
        RulesEngine::processCopy(walk.text, m_state.triggers(), m_state.runs().context(),
                                 [self, walk](RulesEngine::Outcome outcome) {
                                     if (!self)
                                         return;
                                     self->m_walks.pop_front();
                                     self->m_walking = false;
                                     self->applyWalk(walk, outcome);
                                     self->walkNext();
                                 });
        return;
    }
    m_processing = false;
}

void ClipboardCoordinator::applyWalk(const Walk& walk, const RulesEngine::Outcome& outcome)
{
    const ResultWriter::Stored stored = m_writer.store(outcome.assignments, outcome.source, outcome.madeFromSecret);
    report(outcome.errors + stored.errors, outcome.warnings, m_services.notices.get());
    if (!outcome.source)
        return;
    const QString& source = *outcome.source;
    play(SoundEvent::trigger);

    // A later copy owns the clipboard now: the result goes into this copy's entry only.
    const bool live = m_services.monitor.pasteboard().changeCount() == walk.changeCount;
    const bool changed = outcome.text != walk.text;
    const bool concealed = outcome.madeFromSecret;
    ResultWriter::Written written;
    if (outcome.formatting) {
        written = live ? m_writer.write(outcome.text, outcome.formatting, outcome.paste, concealed)
                       : ResultWriter::shaped(outcome.formatting, outcome.paste);
    } else if (!outcome.paste) {
        if (changed && live)
            m_services.monitor.write(outcome.text, std::nullopt, concealed);
    } else {
        const std::optional<Entry> entry = m_state.recording().entry(walk.entry);
        written = live ? m_writer.write(outcome.text, *outcome.paste, entry, concealed)
                       : ResultWriter::shaped(outcome.text, *outcome.paste, entry);
    }
    if (written.complaint)
        qWarning().noquote() << QStringLiteral("Quillbarrow: %1 › %2").arg(source, *written.complaint);

    HistoryRecording& recording = m_state.recording();
    const QString fired = source + QStringLiteral(" fired");
    QString notice;
    if (!recording.entry(walk.entry)) {
        // Removed while its walk ran: the result must not bring it back.
        notice = fired;
    } else if (outcome.forgets) {
        m_state.clearing().forget(walk.entry);
        notice = fired + QStringLiteral(" — not kept in the history");
    } else if (concealed) {
        // The copy stays as the user made it; what a secret made of it is never a version.
        notice = changed ? fired + QStringLiteral(" — not kept in the history") : fired;
    } else if (!outcome.formatting && !outcome.paste) {
        if (changed) {
            recording.update(walk.entry, outcome.text, source, std::nullopt, outcome.list);
            notice = fired;
        }
    } else {
        // With a shape asked for and no formatting made, the formatting is the one taken from the entry.
        if (!outcome.formatting && !written.complaint)
            recording.reshape(walk.entry, written.formatting);
        const std::optional<Formatting> kept = outcome.formatting ? written.formatting : std::nullopt;
        if (changed)
            recording.update(walk.entry, outcome.text, source, kept, outcome.list);
        else if (outcome.formatting)
            recording.reshape(walk.entry, kept);
        notice = fired;
        if (outcome.paste && !changed && !written.complaint)
            notice += QStringLiteral(" — kept ") + shapeName(*outcome.paste);
    }
    if (!notice.isEmpty() && outcome.warnings.isEmpty())
        notify(notice, Notices::Tone::plain, 2.5);
}

void ClipboardCoordinator::recordImage(const Arrival& arrival)
{
    const QByteArray& image = *arrival.image;
    // Bytes offered as a picture that are none would be an entry showing nothing, with its
    // file kept for good: the copy is let go, and said once where it can be looked into.
    const QSize size = ImageStore::pixelSize(image);
    if (size.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Quillbarrow: an image copy (%1, %2 bytes) was not kept: its bytes are "
                                               "no picture that can be read")
                                    .arg(arrival.imageType)
                                    .arg(image.size());
        return;
    }
    const std::optional<StoredImage> stored = m_state.imageStore().store(image, arrival.imageType, size);
    if (!stored) {
        // Nothing half-written stands in for it, and nothing in the history points at a file
        // that is not there; the copy itself is what is lost, and the user must know.
        notify(QStringLiteral("That image could not be kept: %1.").arg(m_state.imageStore().lastFailure()),
               Notices::Tone::failure, 4.0);
        return;
    }
    const Entry entry = m_state.recording().record(*stored, arrival.app);
    play(SoundEvent::copy);
    const EntryVersion& version = entry.current();
    if (!m_services.recognizer || (version.image && version.image->text))
        return;
    QPointer<ClipboardCoordinator> self(this);
    m_services.recognizer->read(image, [self, id = entry.id](const TextRecognizer::Text& text) {
        // A picture that could not be read keeps no text: "" would say it holds no words.
        if (self && text)
            self->m_state.recording().attachRecognizedText(*text, id);
    });
}

// --- the double copy, the gathering and the recording switch ---------------------------------

void ClipboardCoordinator::copyChordPressed(std::uint32_t pressTime)
{
    releaseHeldCopies();
    m_gesturePress = pressTime;
    m_lastPress = pressTime;
    m_gestureWait.start();
    // The press's copy may have come in before the keyboard told of the press.
    bool held = false;
    for (Arrival& arrival : m_arrivals)
        if (!arrival.image && !arrival.append && arrival.changeTime != 0 && madeByGesturePress(arrival.changeTime))
            held = arrival.held = true;
    if (held)
        m_lastCopy.reset();
}

void ClipboardCoordinator::doubleCopyAbandoned()
{
    m_gestureWait.stop();
    m_gesturePress.reset();
    releaseHeldCopies();
}

bool ClipboardCoordinator::madeByGesturePress(std::uint32_t changeTime) const
{
    if (!m_gesturePress)
        return false;
    // Without the times, every copy while the gesture is under way is its copy. The difference
    // wraps, so an owner from before the press is far out of the gesture.
    return *m_gesturePress == 0 || changeTime == 0
        || std::uint32_t(changeTime - *m_gesturePress) <= std::uint32_t(gestureWaitMs);
}

void ClipboardCoordinator::releaseHeldCopies()
{
    bool released = false;
    for (Arrival& arrival : m_arrivals)
        released = std::exchange(arrival.held, false) || released;
    if (released)
        recordArrivals();
}

void ClipboardCoordinator::forgetGestureEntry(const QUuid& joined, const QString& text)
{
    const std::optional<Presses> presses = std::exchange(m_joining, std::nullopt);
    if (!presses || !m_madeEntry || m_madeEntry->id == joined || m_madeEntry->changeTime == 0)
        return;
    // Made by a copy whose owner dates from the first press on, up to the end of the join's
    // window after the second: a copy of the gesture.
    const std::uint32_t since = m_madeEntry->changeTime - presses->first;
    if (since > std::uint32_t(presses->second - presses->first) + std::uint32_t(appendWindowMs))
        return;
    const std::optional<Entry> made = m_state.recording().entry(m_madeEntry->id);
    // Left as it is once it is more than that copy: another version, a pin.
    if (!made || made->isImage() || made->isPinned() || made->versions.size() != 1
        || !text::canonicallyEqual(made->value(), text))
        return;
    m_madeEntry.reset();
    m_state.clearing().forget(made->id);
}

void ClipboardCoordinator::appendNextCopy(std::uint32_t secondPress)
{
    m_gestureWait.stop();
    m_gesturePress.reset();
    // The gesture's first press is the last told, with the second within the wait of it.
    m_joining.reset();
    if (const std::optional<std::uint32_t> first = std::exchange(m_lastPress, std::nullopt);
        first && *first != 0 && secondPress != 0 && std::uint32_t(secondPress - *first) <= std::uint32_t(gestureWaitMs))
        m_joining = Presses{*first, secondPress};
    if (!m_state.isRecording()) {
        releaseHeldCopies();
        notify(QStringLiteral("Recording is paused — a copy would not be kept, so there is nothing to append it to"),
               Notices::Tone::warning, 2.5);
        return;
    }
    // The first press's copy, held back: it is the one joined. The second press copied the same
    // selection again; that copy, come in already or still to come, is not kept.
    const auto first = std::find_if(m_arrivals.begin(), m_arrivals.end(), [](const Arrival& arrival) { return arrival.held; });
    if (first != m_arrivals.end()) {
        first->held = false;
        first->append = true;
        const QString text = first->text;
        const qsizetype before = qsizetype(m_arrivals.size());
        const auto repeats = std::remove_if(std::next(first), m_arrivals.end(), [&](const Arrival& arrival) {
            return arrival.held && !arrival.image && arrival.text == text;
        });
        m_arrivals.erase(repeats, m_arrivals.end());
        if (qsizetype(m_arrivals.size()) == before)
            m_gestureRepeat = GestureRepeat{text, m_state.now().addMSecs(appendWindowMs)};
        m_appendBy.reset();
        m_lastCopy.reset();
        releaseHeldCopies();
        recordArrivals();
        return;
    }
    // The application's copy of a press of the gesture was read already and taken on its own:
    // it is the one to join. Its owner dates from the second press on when it was read before
    // that press was told of; from the first press on, before the second, when the first press
    // was told of only after its copy was recorded, or the wait for the second ran out (both on
    // a busy machine). The differences wrap, so a copy from before a press is far out of them.
    const bool bySecondPress = secondPress != 0 && m_lastCopy && m_lastCopy->changeTime != 0
                            && std::uint32_t(m_lastCopy->changeTime - secondPress) <= std::uint32_t(appendWindowMs);
    const bool byFirstPress = !bySecondPress && m_joining && m_lastCopy && m_lastCopy->changeTime != 0
                           && std::uint32_t(m_lastCopy->changeTime - m_joining->first)
                                  < std::uint32_t(m_joining->second - m_joining->first);
    if (bySecondPress || byFirstPress) {
        const LastCopy last = *std::exchange(m_lastCopy, std::nullopt);
        m_appendBy.reset();
        // The second press copies the selection again: that copy, still to come, is the gesture's.
        if (byFirstPress)
            m_gestureRepeat = GestureRepeat{last.text, m_state.now().addMSecs(appendWindowMs)};
        // Still on its way into the history: it is joined when its turn comes instead.
        for (Arrival& arrival : m_arrivals) {
            if (arrival.serial == last.serial) {
                arrival.append = true;
                return;
            }
        }
        appendToPrevious(last.text);
        return;
    }
    m_appendBy = m_state.now().addMSecs(appendWindowMs);
}

bool ClipboardCoordinator::takeAppend()
{
    if (!m_appendBy)
        return false;
    const QDateTime deadline = *m_appendBy;
    m_appendBy.reset();
    return m_state.now() <= deadline;
}

bool ClipboardCoordinator::appendToPrevious(const QString& text)
{
    const std::optional<Entry> entry = m_state.merging().append(text);
    if (!entry) {
        notify(QStringLiteral("There is nothing before this copy to append it to, so it was kept on its own."),
               Notices::Tone::warning, 2.5);
        return false;
    }
    forgetGestureEntry(entry->id, text);
    const bool onClipboard = m_services.monitor.write(entry->value());
    if (m_gestureRepeat && m_gestureRepeat->text == text)
        m_gestureRepeat->joined = entry->id;
    if (!onClipboard) {
        notify(QStringLiteral("Appended to the copy before it — another copy took the clipboard meanwhile, so the "
                              "joined text is in the history only"),
               Notices::Tone::warning, 2.5);
        return true;
    }
    notify(QStringLiteral("Appended to the copy before it — both are on the clipboard"), Notices::Tone::plain, 2.5);
    return true;
}

void ClipboardCoordinator::toggleCollecting()
{
    const std::optional<QStringList> items = m_state.gathering().endCollecting();
    if (!items) {
        if (!m_state.isRecording()) {
            notify(QStringLiteral("Recording is paused — nothing would be gathered"), Notices::Tone::warning, 2.5);
            return;
        }
        m_state.setCollected(Gathering{});
        notify(QStringLiteral("Gathering copies — %1 again to paste them back")
                   .arg(m_state.settings().collectShortcut.displayString()),
               Notices::Tone::plain, 2.5);
        return;
    }
    if (items->isEmpty()) {
        notify(QStringLiteral("Nothing was gathered"), Notices::Tone::warning, 2.5);
        return;
    }
    const ListValue list{*items};
    const pipeline::Assignment gathered{
        pipeline::Destination{CopyGathering::listName, true, false},
        pipeline::Value{items->join(QLatin1Char('\n')), list},
    };
    const ResultWriter::Stored stored = m_writer.store({gathered}, CopyGathering::gatheredSource);
    report(stored.errors, {}, m_services.notices.get());
    const bool steps = deal(list);
    if (items->size() == 1) {
        notify(QStringLiteral("Gathered 1 copy into @_ — it is on the clipboard"), Notices::Tone::plain, 3.0);
        return;
    }
    const QString head = QStringLiteral("Gathered %1 into @_ — the first is on the clipboard").arg(items->size());
    if (steps)
        notify(head + QStringLiteral(", the rest follow as you paste"), Notices::Tone::plain, 3.0);
    else
        notify(head + ResultWriter::cannotFollow, Notices::Tone::warning, 6.0);
}

void ClipboardCoordinator::toggleRecording()
{
    m_state.setRecording(!m_state.isRecording());
    if (m_state.isRecording())
        notify(QStringLiteral("Recording again"), Notices::Tone::plain, 2.5);
    else
        notify(QStringLiteral("Recording paused — copies are not being kept"), Notices::Tone::warning, 2.5);
}

// --- using entries and running actions -------------------------------------------------------

void ClipboardCoordinator::use(const Entry& entry, bool plain, const std::optional<Workspace::Application>& pasteInto)
{
    ClipboardMonitor& monitor = m_services.monitor;
    const EntryVersion& version = entry.current();
    if (plain) {
        if (version.value.isEmpty()) {
            notify(QStringLiteral("There is no text in that row to paste on its own."), Notices::Tone::warning, 2.5);
            return;
        }
        monitor.write(version.value);
        m_state.recording().promote(entry);
        autoPaste(pasteInto);
        notify(QStringLiteral("On the clipboard as plain text"), Notices::Tone::plain, 2.5);
        return;
    }
    if (version.list && !version.list->elements.isEmpty()) {
        const bool steps = deal(*version.list);
        m_state.recording().promote(entry);
        autoPaste(pasteInto);
        m_writer.announce(*version.list, steps);
        return;
    }
    if (version.image) {
        if (!monitor.write(*version.image)) {
            notify(QStringLiteral("That image is no longer stored."), Notices::Tone::failure, 2.5);
            return;
        }
        m_state.recording().promote(entry);
        autoPaste(pasteInto);
        return;
    }
    if (version.files && monitor.write(*version.files)) {
        const qsizetype missing = version.files->paths.size() - version.files->existing().size();
        if (missing > 0)
            notify(QStringLiteral("%1 of those files are no longer there.").arg(missing), Notices::Tone::warning, 2.5);
        m_state.recording().promote(entry);
        autoPaste(pasteInto);
        return;
    }
    monitor.write(version.value, version.formatting);
    m_state.recording().promote(entry);
    autoPaste(pasteInto);
}

void ClipboardCoordinator::run(const Action& action, const QString& text,
                               const std::optional<Workspace::Application>& pasteInto,
                               std::function<void(const RulesEngine::Outcome&)> completion)
{
    QPointer<ClipboardCoordinator> self(this);
    RulesEngine::applyAsync(action, text, m_state.runs().context(),
                            [self, action, text, pasteInto, completion](RulesEngine::Outcome outcome) {
                                if (!self)
                                    return;
                                self->applyRun(action, text, pasteInto, outcome);
                                if (completion)
                                    completion(outcome);
                            });
}

void ClipboardCoordinator::applyRun(const Action& action, const QString& text,
                                    const std::optional<Workspace::Application>& pasteInto,
                                    const RulesEngine::Outcome& outcome)
{
    const QString label = action.description.isEmpty() ? action.name : action.description;
    const ResultWriter::Stored stored = m_writer.store(outcome.assignments, label, outcome.madeFromSecret);
    report(outcome.errors + stored.errors, outcome.warnings, m_services.notices.get());
    // A failed action leaves the clipboard and the history as they were: what it still
    // answered is the input at best, and writing it would drop the entry's shapes and files.
    if (!outcome.errors.isEmpty())
        return;
    const bool quiet = !outcome.warnings.isEmpty();
    const std::optional<Entry> input = newestHolding(text);
    HistoryRecording& recording = m_state.recording();
    // What a secret made goes on the clipboard marked concealed and never into the history.
    const bool concealed = outcome.madeFromSecret;

    if (outcome.list && !outcome.list->elements.isEmpty()) {
        const ListValue& list = *outcome.list;
        const bool steps = deal(list, concealed);
        if (concealed) {
            if (outcome.forgets && input)
                m_state.clearing().forget(input->id);
        } else if (!outcome.forgets) {
            if (input)
                recording.update(input->id, outcome.text, label, std::nullopt, list);
            else
                recording.record(outcome.text, RecordOptions{.source = label, .list = list});
        } else if (input) {
            m_state.clearing().forget(input->id);
        }
        autoPaste(pasteInto);
        if (quiet)
            return;
        const QString head = label + QStringLiteral(" → ") + list.countLabel() + QStringLiteral(", the first on the clipboard");
        if (list.elements.size() == 1 || steps)
            notify(list.elements.size() == 1 ? head : head + QStringLiteral(", the rest follow as you paste"),
                   Notices::Tone::plain, 3.0);
        else
            notify(head + ResultWriter::cannotFollow, Notices::Tone::warning, 6.0);
        return;
    }

    const std::optional<Entry> dressedLike = newestHolding(outcome.text);
    ResultWriter::Written written;
    if (outcome.formatting) {
        written = m_writer.write(outcome.text, outcome.formatting, outcome.paste, concealed);
    } else if (outcome.paste) {
        written = m_writer.write(outcome.text, *outcome.paste, dressedLike, concealed);
        written.formatting.reset();
    } else if (concealed) {
        m_services.monitor.write(outcome.text, std::nullopt, true);
    } else {
        const EntryVersion* newest = dressedLike ? &dressedLike->current() : nullptr;
        if (!(newest && newest->files && m_services.monitor.write(*newest->files)))
            m_services.monitor.write(outcome.text, newest ? std::optional<Formatting>(newest->formatting) : std::nullopt);
    }
    if (concealed) {
        if (outcome.forgets && input)
            m_state.clearing().forget(input->id);
    } else if (!outcome.forgets) {
        if (input)
            recording.update(input->id, outcome.text, label, written.formatting, std::nullopt);
        else
            recording.record(outcome.text, RecordOptions{.source = label, .formatting = written.formatting});
    } else if (input) {
        m_state.clearing().forget(input->id);
    }
    autoPaste(pasteInto);

    if (written.complaint)
        notify(action.name + QStringLiteral(": ") + *written.complaint + QStringLiteral(" — pasting as plain text."),
               Notices::Tone::warning, 2.5);
    else if (quiet)
        return;
    else if (outcome.forgets || concealed)
        notify(label + QStringLiteral(" — not kept in the history"), Notices::Tone::plain, 2.5);
    else if (outcome.paste)
        notify(QStringLiteral("On the clipboard ") + shapeName(*outcome.paste), Notices::Tone::plain, 2.5);
    else if (stored.labels.isEmpty())
        notify(label + QStringLiteral(" applied"), Notices::Tone::plain, 2.5);
    else
        notify(label + QStringLiteral(" → ") + stored.labels.join(QStringLiteral(", ")), Notices::Tone::plain, 2.5);
}

// --- shared steps ----------------------------------------------------------------------------

std::optional<Entry> ClipboardCoordinator::newestHolding(const QString& text) const
{
    const History& history = m_state.history();
    if (history.empty() || history.front().value() != text)
        return std::nullopt;
    return history.front();
}

void ClipboardCoordinator::autoPaste(const std::optional<Workspace::Application>& into)
{
    if (m_state.settings().automaticallyPaste && m_services.paste)
        m_services.paste(into);
}

bool ClipboardCoordinator::deal(const ListValue& list, bool concealed)
{
    if (m_services.pasteQueue)
        return m_services.pasteQueue->begin(list, concealed);
    if (!list.elements.isEmpty())
        m_services.monitor.write(list.elements.front(), std::nullopt, concealed);
    return false;
}

void ClipboardCoordinator::interruptList()
{
    if (m_services.pasteQueue)
        m_services.pasteQueue->interrupt();
}

void ClipboardCoordinator::notify(const QString& text, Notices::Tone tone, double duration) const
{
    if (m_services.notices)
        m_services.notices->show(text, tone, duration);
}

void ClipboardCoordinator::play(SoundEvent event) const
{
    if (m_services.playSound)
        m_services.playSound(event);
}

} // namespace qb
