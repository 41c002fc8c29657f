// Feeds arbitrary bytes, as the database file of Alfred or Maccy, to their readers through the
// private copy they make of it: no crash, no copy left behind, and what they give holds no
// empty and no repeated text. Alfred's text column ends at its first NUL; Maccy's is a blob of
// UTF-8, which may hold NULs like any other character.
#include "FuzzSupport.h"
#include "import/MacSources.h"
#include "util/Text.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace {

enum class Nul { endsTheText, isACharacter };

void check(const std::vector<qb::Entry>& entries, Nul nul)
{
    QSet<QString> seen;
    for (const qb::Entry& entry : entries) {
        qb::fuzz::require(!entry.value().isEmpty());
        qb::fuzz::require(nul == Nul::isACharacter || !entry.value().contains(QChar(0)));
        const QString key = qb::text::canonical(entry.value());
        qb::fuzz::require(!seen.contains(key));
        seen.insert(key);
    }
}

template <class Read> void attempt(const Read& read)
{
    try {
        read();
    } catch (const qb::ImportError& error) {
        qb::fuzz::require(!error.description().isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir* const root = new QTemporaryDir;
    static const QString database = root->filePath(QStringLiteral("clipboard.alfdb"));
    static const qb::ImportEnvironment environment = [] {
        qb::ImportEnvironment made;
        made.home = root->filePath(QStringLiteral("home"));
        made.temporaryFolder = root->filePath(QStringLiteral("tmp"));
        made.now = [] { return QDateTime(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc()); };
        made.timeZone = QTimeZone::utc();
        QDir().mkpath(made.temporaryFolder);
        return made;
    }();

    QFile file(database);
    qb::fuzz::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    attempt([&] { (void)qb::AlfredSource().survey(environment, database); });
    attempt([&] { check(qb::AlfredSource().read(environment, database), Nul::endsTheText); });
    attempt([&] { (void)qb::MaccySource().survey(environment, database); });
    attempt([&] { check(qb::MaccySource().read(environment, database), Nul::isACharacter); });
    qb::fuzz::require(QDir(environment.temporaryFolder).isEmpty());
    return 0;
}
