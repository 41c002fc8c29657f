// Feeds arbitrary bytes to the readers of other managers' histories that take bytes: a chosen
// history file (a damaged JSON list among them), and CopyQ's answer. No crash; what they give back holds no empty and no repeated text.
#include "FuzzSupport.h"
#include "import/CopyQSource.h"
#include "import/FileSource.h"
#include "util/Text.h"

#include <QSet>

namespace {

void check(const qb::ImportReading& reading)
{
    const std::vector<qb::Entry>& entries = reading.entries;
    qb::fuzz::require(reading.skipped >= 0);
    for (const QString& phrase : reading.leftOut)
        qb::fuzz::require(!phrase.isEmpty());
    QSet<QString> seen;
    for (const qb::Entry& entry : entries) {
        qb::fuzz::require(!entry.value().isEmpty());
        qb::fuzz::require(entry.versions.size() == 1 && entry.current().date.isValid());
        const QString key = qb::text::canonical(entry.value());
        qb::fuzz::require(!seen.contains(key));
        seen.insert(key);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = qb::fuzz::bytes(data, size);
    qb::ImportEnvironment environment;
    environment.now = [] { return QDateTime(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc()); };
    environment.timeZone = QTimeZone::utc();
    try {
        check(qb::FileSource::reading(bytes, QStringLiteral("f.json"), environment));
    } catch (const qb::ImportError& error) {
        qb::fuzz::require(!error.description().isEmpty());
    }
    try {
        check(qb::CopyQSource::readAnswer(QString::fromUtf8(bytes), environment));
    } catch (const qb::ImportError& error) {
        qb::fuzz::require(!error.description().isEmpty());
    }
    return 0;
}
