#include "update/UpdateChecker.h"

#include "util/Text.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace qb {

namespace {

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

std::vector<qint64> parts(const QString& version)
{
    std::vector<qint64> numbers;
    for (const QString& part : version.split(u'.', Qt::SkipEmptyParts))
        numbers.push_back(partNumber(part));
    return numbers;
}

} // namespace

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
