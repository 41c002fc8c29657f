/*
 * Drives an import from first look to merged history. Each row starts as Checking, a job on the
 * shared survey queue asks its source what it holds, and the answer comes back to the main thread
 * by row id. Survey results and ticks both lead to a fresh retention offer. A run takes the ticked
 * rows, applies the offered period first if matching is on, reads the sources on a pool thread,
 * and then hands all entries to the history's merge in one go. The static functions build the
 * wording from plain values and touch no model state.
 */
#include "import/ImportModel.h"

#include "import/FileSource.h"
#include "store/AppState.h"
#include "store/HistoryRetention.h"
#include "util/FreedMemory.h"
#include "util/SerialQueue.h"
#include "util/Text.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>

namespace qb {

ImportModel::ImportModel(AppState& state, std::vector<std::shared_ptr<const ImportSource>> sources,
                         ImportEnvironment environment, QObject* parent)
    : QObject(parent), m_state(state), m_environment(std::move(environment))
{
    // Made in place: GCC mistakes a moved temporary row's reading for uninitialised.
    for (auto& source : sources)
        m_rows.emplace_back().source = std::move(source);
    // The cached count depends on both the history and the settings, so a change to either drops
    // it and the next offer counts again.
    for (auto changed : {&AppState::historyChanged, &AppState::settingsChanged})
        connect(&m_state, changed, this, [this] { m_removes.reset(); });
}

ImportModel::~ImportModel() { freedMemory::giveBack(); }

SerialQueue& ImportModel::queue()
{
    // Built on the first call and shared by all models, so a job already posted does not depend on
    // the model that posted it.
    static SerialQueue queue(QStringLiteral("app.quillbarrow.import-survey"));
    return queue;
}

void ImportModel::setMatchRetention(bool match)
{
    // The offer is worked out again after every tick and survey, so most calls bring no change and
    // must not notify.
    if (m_matchRetention == match)
        return;
    m_matchRetention = match;
    Q_EMIT matchRetentionChanged();
}

void ImportModel::setImporting(bool importing)
{
    if (m_isImporting == importing)
        return;
    m_isImporting = importing;
    Q_EMIT isImportingChanged();
}

// The pointer leads into m_rows and holds only until a row is added. An unknown id gives null.
ImportModel::Row* ImportModel::row(const QString& id)
{
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.id() == id; });
    return found == m_rows.end() ? nullptr : &*found;
}

void ImportModel::survey()
{
    if (m_hasSurveyed)
        return;
    m_hasSurveyed = true;
    for (const Row& r : m_rows)
        surveyOne(r.source);
}

void ImportModel::surveyOne(const std::shared_ptr<const ImportSource>& source)
{
    // The job carries its own hold on the source and a copy of the environment, so it never reads
    // the model from the queue's thread.
    QPointer<ImportModel> self(this);
    queue().post([source, environment = m_environment, self] {
        Reading reading;
        try {
            const ImportSurvey found = source->survey(environment);
            // A count of zero becomes Empty rather than a survey, so Row::survey() gives null and
            // selected() passes the row over even when it is ticked.
            reading = found.count < 1 ? Reading(Empty{}) : Reading(found);
        } catch (const ImportError& error) {
            // Caught ahead of std::exception so that the row shows the text of description().
            reading = Failed{error.description()};
        } catch (const std::exception& error) {
            reading = Failed{QString::fromUtf8(error.what())};
        }
        // The model is checked on the main thread, where it can be deleted.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, reading, id = source->id()] {
                if (self)
                    self->record(reading, id);
            },
            Qt::QueuedConnection);
    });
}

// The row is looked up by id because m_rows may have grown, and moved its rows, while the survey
// ran.
void ImportModel::record(const Reading& reading, const QString& rowId)
{
    Row* r = row(rowId);
    if (!r)
        return;
    r->reading = reading;
    Q_EMIT rowsChanged();
    // Finding something ticks the row, also when a file is added again after the user unticked it.
    // Empty and Failed leave the tick alone, since selected() ignores such rows anyway.
    if (std::holds_alternative<ImportSurvey>(reading)) {
        r->isSelected = true;
        Q_EMIT rowsChanged();
    }
    refreshRetentionChoice();
}

void ImportModel::add(const QString& filePath)
{
    auto source = std::make_shared<const FileSource>(filePath);
    // The id is made from the path, so the same path finds its earlier row instead of making a
    // second one. Going back to Checking takes that row out of selected() until the new survey is
    // recorded.
    if (Row* existing = row(source->id())) {
        existing->reading = Checking{};
        Q_EMIT rowsChanged();
    } else {
        // The new row's reading is Checking, the first alternative of the variant.
        m_rows.emplace_back().source = source;
        Q_EMIT rowsChanged();
    }
    surveyOne(source);
}

void ImportModel::setSelected(bool selected, const QString& rowId)
{
    Row* r = row(rowId);
    if (!r)
        return;
    r->isSelected = selected;
    Q_EMIT rowsChanged();
    refreshRetentionChoice();
}

// Returns copies, so a caller can keep the rows while m_rows grows or changes.
std::vector<ImportModel::Row> ImportModel::selected() const
{
    std::vector<Row> chosen;
    for (const Row& r : m_rows)
        if (r.isSelected && r.survey())
            chosen.push_back(r);
    return chosen;
}

QString ImportModel::label(RetentionPeriod period)
{
    switch (period) {
    case RetentionPeriod::day: return QStringLiteral("24 hours");
    case RetentionPeriod::week: return QStringLiteral("7 days");
    case RetentionPeriod::month: return QStringLiteral("1 month");
    case RetentionPeriod::quarter: return QStringLiteral("3 months");
    case RetentionPeriod::forever: return QStringLiteral("Unlimited");
    }
    // Reached only by a value that none of the cases names.
    return {};
}

bool ImportModel::shortens(RetentionPeriod a, RetentionPeriod b, const QDateTime& now, const QTimeZone& zone)
{
    if (a == b)
        return false;
    // No cutoff means nothing ever expires, so any other period counts as shorter than b.
    const auto bCutoff = cutoff(b, now, zone);
    if (!bCutoff)
        return true;
    const auto aCutoff = cutoff(a, now, zone);
    if (!aCutoff)
        return false;
    // The later cutoff keeps less: with a cutting off at 9 June and b at 3 June, a shortens b.
    return *aCutoff > *bCutoff;
}

std::optional<ImportModel::Offer> ImportModel::adoptable(const std::vector<std::pair<QString, RetentionPeriod>>& chosen,
                                                         RetentionPeriod text, RetentionPeriod files,
                                                         const QDateTime& now, const QTimeZone& zone)
{
    if (chosen.empty())
        return std::nullopt;
    // Finds the longest period by replacing the best whenever it is shorter than the next. For 7
    // days, 1 month, 24 hours it goes from 7 days to 1 month and stays there.
    RetentionPeriod best = chosen.front().second;
    for (std::size_t i = 1; i < chosen.size(); ++i)
        if (chosen[i].second != best && shortens(best, chosen[i].second, now, zone))
            best = chosen[i].second;
    // One differing period is enough for an offer: 1 month is still offered when text is at 1
    // month but files are at 7 days.
    if (best == text && best == files)
        return std::nullopt;
    const QString whose = chosen.size() == 1 ? QStringLiteral("as %1 does").arg(chosen.front().first)
                                             : QStringLiteral("the longest of the apps you have chosen");
    return Offer{best, QStringLiteral("Keep text and file lists for %1, %2").arg(label(best), whose)};
}

// Sources whose survey names no retention do not count, so the offer can name a single source
// while several are ticked, and there is none when no source names a period.
std::optional<ImportModel::Offer> ImportModel::adoptableRetention() const
{
    std::vector<std::pair<QString, RetentionPeriod>> chosen;
    for (const Row& r : selected())
        if (r.survey()->retention)
            chosen.emplace_back(r.source->name(), *r.survey()->retention);
    const Retention& current = m_state.settings().retention;
    auto offer = adoptable(chosen, current.text, current.files, m_state.now(), m_state.timeZone());
    if (!offer)
        return offer;
    if (!m_removes || m_removes->first != offer->period) {
        // Taking the period puts it in force at once: the box says what it would remove.
        Settings adopted = m_state.settings();
        // Works on a copy with both kinds marked as reviewed, the state run() would bring about,
        // so counting changes no real setting.
        adopted.retention.text = adopted.retention.files = offer->period;
        adopted.markRetentionReviewed(EntryKind::text);
        adopted.markRetentionReviewed(EntryKind::files);
        m_removes.emplace(offer->period, qsizetype(HistoryRetention::expired(m_state.history(), adopted.retentionInForce(),
                                                                             m_state.now(), m_state.timeZone())
                                                       .size()));
    }
    offer->removes = m_removes->second;
    return offer;
}

// Sets the box afresh after each survey or tick, replacing what the user chose before.
void ImportModel::refreshRetentionChoice()
{
    const auto offer = adoptableRetention();
    if (!offer) {
        setMatchRetention(false);
        return;
    }
    const Retention& current = m_state.settings().retention;
    const QDateTime now = m_state.now();
    const QTimeZone zone = m_state.timeZone();
    // On by default only where taking the period cannot cut into existing entries. With text at 1
    // month and files at 7 days, an offer of 7 days leaves it off because it shortens text, while
    // 3 months turns it on.
    setMatchRetention(m_state.history().empty() ||
                      (!shortens(offer->period, current.text, now, zone) && !shortens(offer->period, current.files, now, zone)));
}

QStringList ImportModel::leftOut(std::int64_t skipped, const QStringList& leftOut)
{
    QStringList phrases;
    // One skipped clip reads "1 image and file clip", two read "2 image and file clips", and none
    // adds no phrase.
    if (skipped >= 1)
        phrases.append(QStringLiteral("%1 image and file clip%2")
                           .arg(QLocale().toString(qint64(skipped)), skipped == 1 ? QString() : QStringLiteral("s")));
    return phrases + leftOut;
}

QString ImportModel::leftOutSentence(const QString& name, std::int64_t skipped, const QStringList& leftOut)
{
    // The class name is needed because the parameter leftOut hides the function.
    const QStringList phrases = ImportModel::leftOut(skipped, leftOut);
    if (phrases.isEmpty())
        return {};
    return QStringLiteral("Left out of %1: %2.").arg(name, text::joinedWithAnd(phrases));
}

QString ImportModel::removalWarning(qsizetype removes)
{
    if (removes < 1)
        return {};
    return QStringLiteral(" — removes the %1 older entr%2 of your history now")
        .arg(QLocale().toString(qint64(removes)), removes == 1 ? QStringLiteral("y") : QStringLiteral("ies"));
}

QString ImportModel::removalSentence(RetentionPeriod period, qsizetype removed)
{
    if (removed < 1)
        return {};
    return QStringLiteral("Keeping text and file lists for %1 removed %2 older entr%3 from your history.")
        .arg(label(period), QLocale().toString(qint64(removed)), removed == 1 ? QStringLiteral("y") : QStringLiteral("ies"));
}

// With 3 imported of 5 read from A it says "Imported 3 items from A. 2 were already here or older
// than the retention." With nothing read and no failures it is empty.
QString ImportModel::summary(qsizetype imported, qsizetype read, const QStringList& from, const QStringList& failures)
{
    const QLocale locale;
    QStringList sentences;
    if (imported >= 1) {
        QString sentence = QStringLiteral("Imported %1 item%2 from %3.")
                               .arg(locale.toString(qint64(imported)), imported == 1 ? QString() : QStringLiteral("s"),
                                    text::joinedWithAnd(from));
        if (imported < read) {
            const qsizetype rest = read - imported;
            sentence += QStringLiteral(" %1 %2 already here or older than the retention.")
                            .arg(locale.toString(qint64(rest)), rest == 1 ? QStringLiteral("was") : QStringLiteral("were"));
        }
        sentences.append(sentence);
    } else if (read >= 1) {
        sentences.append(QStringLiteral("Nothing was imported — your history already holds it, or the retention drops all of it."));
    }
    if (!failures.isEmpty())
        sentences.append(text::joinedWithAnd(failures) + QStringLiteral(" could not be read."));
    return sentences.join(u' ');
}

void ImportModel::run(std::function<void(QString)> completion)
{
    const std::vector<Row> chosen = selected();
    if (chosen.empty() || m_isImporting)
        return;
    // Set before the work leaves this thread, so a second call returns early until the merge
    // reports back.
    setImporting(true);
    QString removal;
    // Entries the taken period removes that the merge's pruning takes out rather than the
    // change of settings: the merge's count of what it added is short by them.
    qsizetype removedInMerge = 0;
    if (m_matchRetention)
        if (const auto offer = adoptableRetention()) {
            // Taking the source's period is the user's review of the text and file-list
            // periods: the merge below already works under them, so a row older than the
            // adopted period is not kept. The image period stays as it was.
            const qsizetype before = qsizetype(m_state.history().size());
            // The offer is a local copy, so its count survives even though changing the settings
            // resets m_removes.
            Settings settings = m_state.settings();
            settings.retention.text = offer->period;
            m_state.setSettings(settings);
            settings.retention.files = offer->period;
            m_state.setSettings(settings);
            settings.markRetentionReviewed(EntryKind::text);
            settings.markRetentionReviewed(EntryKind::files);
            m_state.setSettings(settings);
            removal = removalSentence(offer->period, offer->removes);
            // With 10 to remove and the history going from 50 to 46 entries here, 6 are left for
            // the merge. If the merge then adds 20 and prunes those 6, it reports 14, and adding
            // the 6 gives the 20 that came in.
            removedInMerge = std::max<qsizetype>(0, offer->removes - (before - qsizetype(m_state.history().size())));
        }

    std::vector<std::shared_ptr<const ImportSource>> sources;
    for (const Row& r : chosen)
        sources.push_back(r.source);
    QPointer<ImportModel> self(this);
    QThreadPool::globalInstance()->start([sources, environment = m_environment, self, removal, removedInMerge,
                                          completion = std::move(completion)] {
        std::vector<Entry> entries;
        QStringList from;
        QStringList failures;
        QStringList leftOut;
        for (const auto& source : sources) {
            // Each source has its own try, so one that fails adds only its name to the failures
            // and the others still come in.
            try {
                ImportReading read = source->reading(environment);
                entries.insert(entries.end(), std::make_move_iterator(read.entries.begin()),
                               std::make_move_iterator(read.entries.end()));
                from.append(source->name());
                if (QString sentence = leftOutSentence(source->name(), read.skipped, read.leftOut); !sentence.isEmpty())
                    leftOut.append(sentence);
            } catch (const std::exception&) {
                failures.append(source->name());
            }
        }
        // The lambda is mutable so that the entries can be moved on into the merge rather than
        // copied.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, entries = std::move(entries), from, failures, leftOut, removal, removedInMerge, completion]() mutable {
                if (!self)
                    return;
                // The merge of a long read holds the main thread only to put the result in place.
                const qsizetype read = qsizetype(entries.size());
                // A window closed meanwhile takes the import with it, as it does while reading.
                self->m_state.merging().importIntoHistoryAway(
                    std::move(entries), [self] { return !self.isNull(); },
                    [self, read, from, failures, leftOut, removal, removedInMerge, completion](qsizetype grown) {
                        // Cleared before the completion runs, so a completion that starts another
                        // import is not turned away.
                        self->setImporting(false);
                        // What came in, what was left out of it and what the retention took, then
                        // what failed.
                        QStringList sentences{summary(grown + removedInMerge, read, from, {})};
                        sentences += leftOut;
                        sentences.append(removal);
                        sentences.append(summary(0, 0, {}, failures));
                        // Parts with nothing to say are empty strings, which would otherwise leave
                        // stray spaces in the joined text.
                        sentences.removeAll(QString());
                        completion(sentences.join(u' '));
                        freedMemory::giveBack();
                    });
            },
            Qt::QueuedConnection);
    });
}

} // namespace qb
