/*
 * Fetches the update feed, compares its version with the running one and offers what is newer. A
 * check, from the schedule or from the user, sends one request; its end is recorded in the
 * settings as the last check, then the body is read as a feed, and a newer version goes to the
 * prompts, whose answer leads to the installer or to the browser. Progress and failures come back
 * from the installer through callbacks and end up in the status text and the notices.
 */
#include "update/UpdateChecker.h"

#include "platform/Notices.h"
#include "store/AppState.h"
#include "update/UpdateInstaller.h"
#include "util/Json.h"
#include "util/Text.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace qb {

namespace {

// Joins the number characters of a part and reads them as one decimal, so "3b2" counts as 32. A
// part without digits, or one too large for 64 bits, becomes 0 rather than an error.
qint64 partNumber(const QString& part)
{
    QString digits;
    for (const char32_t codePoint : part.toUcs4())
        if (text::isNumberCodePoint(codePoint))
            digits.append(QString::fromUcs4(&codePoint, 1));
    // Digits of other scripts, fractions and the like are numbers, but not ones we read.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    bool fits = false;
    const qint64 number = digits.toLongLong(&fits, 10);
    return fits ? number : 0;
}

// Empty pieces are skipped, not counted as 0: "1..2" gives 1 and 2, the same as "1.2".
std::vector<qint64> parts(const QString& version)
{
    std::vector<qint64> numbers;
    for (const QString& part : version.split(u'.', Qt::SkipEmptyParts))
        numbers.push_back(partNumber(part));
    return numbers;
}

std::unique_ptr<UpdateChecker>& sharedChecker()
{
    static std::unique_ptr<UpdateChecker> checker;
    return checker;
}

// A notice of the installation stays until the next step replaces it.
constexpr double installNoticeSeconds = 120;

} // namespace

std::optional<UpdateChecker::Feed> UpdateChecker::Feed::read(const QByteArray& body)
{
    const std::optional<json::Value> document = json::tryParse(body);
    if (!document || !document->is_object())
        return std::nullopt;
    const json::Object& object = document->as_object();
    // A missing version or a mistyped value throws, and one bad release in the list rejects the
    // whole feed.
    try {
        Feed feed;
        feed.version = json::required<QString>(object, "version");
        feed.url = json::ifPresent<QString>(object, "url");
        feed.notes = json::ifPresent<QString>(object, "notes");
        feed.sha256 = json::ifPresent<QString>(object, "sha256");
        if (const std::optional<json::Value> releases = json::ifPresent<json::Value>(object, "releases")) {
            // Set before the loop, so an empty "releases" list stays distinct from an absent key.
            feed.releases.emplace();
            for (const json::Value& release : json::asArray(*releases))
                feed.releases->push_back(ReleaseNotes::Release::fromJson(release));
        }
        return feed;
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

UpdateChecker::UpdateChecker(Services services, QObject* parent)
    : UpdateChecks(parent), m_services(std::move(services)), m_network(new QNetworkAccessManager(this))
{
    if (m_services.feed.isEmpty())
        m_services.feed = feedURL();
}

UpdateChecker::~UpdateChecker() = default;

UpdateChecker* UpdateChecker::shared() { return sharedChecker().get(); }

// Takes ownership and destroys the checker set before, so a pointer taken from `shared()` must not
// be kept across this call.
void UpdateChecker::setShared(std::unique_ptr<UpdateChecker> checker) { sharedChecker() = std::move(checker); }

bool UpdateChecker::isOpenable(const QUrl& link)
{
    return link.isValid() && link.scheme().toLower() == u"https" && !link.host().isEmpty();
}

void UpdateChecker::setChecking(bool checking)
{
    if (m_isChecking == checking)
        return;
    m_isChecking = checking;
    Q_EMIT changed();
}

void UpdateChecker::setStatusText(const QString& text)
{
    if (m_statusText == text)
        return;
    m_statusText = text;
    Q_EMIT changed();
}

void UpdateChecker::startAutomaticChecks()
{
    // A restart drops the old timer first; otherwise both would go on calling `checkIfDue`.
    if (m_timer)
        delete m_timer;
    m_timer = new QTimer(this);
    m_timer->setInterval(intervalMs);
    connect(m_timer, &QTimer::timeout, this, &UpdateChecker::checkIfDue);
    m_timer->start();
    QTimer::singleShot(m_services.launchDelayMs, this, &UpdateChecker::checkIfDue);
}

// Without a recorded check one starts at once. The limit itself is not yet due: at 86,400 seconds
// nothing happens, at 86,401 a check starts. As the timer looks only every six hours, the check
// can come that much later.
void UpdateChecker::checkIfDue()
{
    const Settings& settings = m_services.state.settings();
    if (!settings.checkForUpdatesAutomatically)
        return;
    // A last check in the future (the clock was set back) counts from then.
    if (settings.lastUpdateCheck
        && settings.lastUpdateCheck->secsTo(QDateTime::currentDateTimeUtc()) <= dueAfterSeconds)
        return;
    check(false);
}

void UpdateChecker::check(bool userInitiated)
{
    setChecking(true);
    setStatusText(QStringLiteral("Checking…"));
    QNetworkRequest request(m_services.feed);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A fetch that times out is aborted and reaches the handler below as a network error, not as
    // an answer.
    request.setTransferTimeout(feedTimeoutMs);
    if (m_services.tls)
        request.setSslConfiguration(*m_services.tls);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, userInitiated] {
        reply->deleteLater();
        // The status of the answer is not looked at: an error page fails as an unreadable feed.
        const int error = reply->error();
        // These ranges hold the errors a server itself answered with, such as 404 or 500, and the
        // body then goes on to the feed reader. A refused connection, a failed TLS handshake or a
        // timeout lies outside them and is reported in Qt's words.
        const bool answered = error == QNetworkReply::NoError || (error >= QNetworkReply::ContentAccessDenied && error < QNetworkReply::ProtocolUnknownError)
                              || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
        if (!answered)
            handleReply({}, reply->errorString(), userInitiated);
        else
            handleReply(reply->readAll(), std::nullopt, userInitiated);
    });
}

void UpdateChecker::handleReply(const QByteArray& body, const std::optional<QString>& error, bool userInitiated)
{
    setChecking(false);
    Settings settings = m_services.state.settings();
    // Stamped before the outcome is looked at, so a failed check counts as well and the schedule
    // waits a full day after it.
    settings.lastUpdateCheck = QDateTime::currentDateTimeUtc();
    m_services.state.setSettings(std::move(settings));

    const QString failed = QStringLiteral("Update Check Failed");
    // Silent for scheduled checks, which leave only the status text. An available update does not
    // pass through here and is offered either way.
    const auto tell = [&](const QString& message, const QString& informative, UpdatePrompts::AlertKind kind) {
        if (userInitiated && m_services.prompts)
            m_services.prompts->alert(message, informative, kind);
    };
    if (error) {
        setStatusText(QStringLiteral("Check failed: ") + *error);
        return tell(failed, *error, UpdatePrompts::AlertKind::failure);
    }
    const std::optional<Feed> feed = Feed::read(body);
    if (!feed) {
        setStatusText(QStringLiteral("Could not read the update feed."));
        return tell(failed, QStringLiteral("The feed did not contain the expected JSON."), UpdatePrompts::AlertKind::failure);
    }
    const QString current = currentVersion();
    if (compare(feed->version, current) == std::strong_ordering::greater) {
        setStatusText(QStringLiteral("Version %1 is available.").arg(feed->version));
        return presentUpdate(*feed);
    }
    setStatusText(QStringLiteral("Quillbarrow %1 is up to date.").arg(current));
    tell(QStringLiteral("You're Up to Date"), QStringLiteral("Quillbarrow %1 is the latest version.").arg(current),
         UpdatePrompts::AlertKind::information);
}

std::optional<QString> UpdateChecker::notes(const Feed& feed, const QString& current)
{
    std::vector<ReleaseNotes::Release> kept;
    // Keeps the versions above `current` and up to the offered one: running 1.2.0 with 1.4.0
    // offered, 1.3.0 and 1.4.0 stay and 1.2.0 goes.
    for (const ReleaseNotes::Release& release : feed.releases.value_or(std::vector<ReleaseNotes::Release>{}))
        if (compare(release.version, current) == std::strong_ordering::greater
            && compare(release.version, feed.version) != std::strong_ordering::greater)
            kept.push_back(release);
    // Without a matching release the feed's own notes stand in, and empty ones count as none.
    if (kept.empty())
        return feed.notes && !feed.notes->isEmpty() ? feed.notes : std::nullopt;
    // A single release comes without a heading; from two on, each gets a "## " line with its
    // version so the sections can be told apart.
    if (kept.size() == 1)
        return kept.front().notes;
    std::stable_sort(kept.begin(), kept.end(), [](const ReleaseNotes::Release& a, const ReleaseNotes::Release& b) {
        return compare(a.version, b.version) == std::strong_ordering::greater;
    });
    QStringList sections;
    for (const ReleaseNotes::Release& release : kept)
        sections.append(QStringLiteral("## ") + release.version + QStringLiteral("\n\n") + release.notes);
    return sections.join(QStringLiteral("\n\n"));
}

// Asks beforehand what the installer checks again before it downloads, so the offer does not
// promise an installation that would fail at once. `checkInstallable` answers an error or nothing,
// hence the negation; it walks the tree on disk and runs only when link and checksum have passed.
bool UpdateChecker::canInstall(const Feed& feed) const
{
    return m_services.installer && UpdateInstaller::resolveDownload(feed.url, m_services.feed).ok()
           && UpdateInstaller::normalizedChecksum(feed.sha256).ok() && !m_services.installer->checkInstallable();
}

void UpdateChecker::presentUpdate(const Feed& feed)
{
    // Without prompts the offer ends here, and after a check only the status text tells of the new
    // version.
    if (!m_services.prompts)
        return;
    const QString current = currentVersion();
    const UpdatePrompts::Answer answer =
        m_services.prompts->offer({feed.version, current, notes(feed, current), canInstall(feed)});
    switch (answer) {
    case UpdatePrompts::Answer::install:
        return install(feed);
    case UpdatePrompts::Answer::download:
        return openDownload(feed);
    case UpdatePrompts::Answer::later:
        return;
    }
}

void UpdateChecker::openDownload(const Feed& feed)
{
    // Only a web page: a "file:" or other link could start a program on this machine.
    if (!feed.url || !m_services.prompts)
        return;
    const QUrl link(*feed.url, QUrl::StrictMode);
    if (isOpenable(link))
        m_services.prompts->openLink(link);
}

void UpdateChecker::install(const Feed& feed)
{
    if (!m_services.installer)
        return;
    setStatusText(QStringLiteral("Installing %1…").arg(feed.version));
    if (m_services.notices)
        m_services.notices->show(QStringLiteral("Downloading Quillbarrow %1…").arg(feed.version), Notices::Tone::plain,
                                 installNoticeSeconds);
    // The installer's callbacks may come after this checker is gone; the guarded pointer is null
    // by then and they do nothing.
    QPointer<UpdateChecker> self(this);
    m_services.installer->install(
        feed.version, feed.url, feed.sha256,
        [self](const QString& message) {
            if (!self)
                return;
            self->setStatusText(message);
            if (self->m_services.notices)
                self->m_services.notices->show(message, Notices::Tone::plain, installNoticeSeconds);
        },
        [self, feed](const UpdateError& error) {
            if (!self)
                return;
            self->setStatusText(QStringLiteral("Update failed: ") + error.message);
            if (self->m_services.notices)
                self->m_services.notices->hide();
            // When the alert answers true, the download link is opened in the browser instead.
            // `feed` is captured by value because the caller's object may be gone by the time an
            // installation fails.
            if (self->m_services.prompts
                && self->m_services.prompts->failureAlert(
                    QStringLiteral("Quillbarrow %1 was not installed").arg(feed.version),
                    error.message + QStringLiteral("\n\nThe copy you are running has not been changed.")))
                self->openDownload(feed);
        });
}

const QUrl& UpdateChecker::feedURL()
{
    static const QUrl url(QStringLiteral("https://%1/appcast.json").arg(QStringLiteral(QB_UPDATE_FEED_HOST)));
    return url;
}

QString UpdateChecker::currentVersion()
{
    const QString version = QStringLiteral(QB_VERSION);
    return version.isEmpty() ? QStringLiteral("0.0.0") : version;
}

// The first differing part decides: "1.10" is above "1.9" because 10 is more than 9, and "1.2"
// equals "1.2.0" because the shorter one is filled up with 0.
std::strong_ordering UpdateChecker::compare(const QString& a, const QString& b)
{
    const std::vector<qint64> left = parts(a), right = parts(b);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qint64 x = i < left.size() ? left[i] : 0, y = i < right.size() ? right[i] : 0;
        if (x != y)
            return x <=> y;
    }
    return std::strong_ordering::equal;
}

} // namespace qb
