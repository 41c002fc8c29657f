/*
 * Splits text into list elements, describes and indexes them, and finds where a list partly dealt
 * out should resume. Element and tail lookups share one index rule, so they accept the same
 * indexes.
 */
#include "models/ListValue.h"

#include "util/Text.h"

#include <algorithm>

namespace qb {

namespace {

// With four elements, -1 becomes 3, while -5 becomes -1 and is refused. An empty list refuses
// every index.
std::optional<qsizetype> resolved(qsizetype index, qsizetype count)
{
    if (index < 0)
        index += count;
    if (index < 0 || index >= count)
        return std::nullopt;
    return index;
}

} // namespace

ListValue ListValue::lines(const QString& text)
{
    // Splitting empty text would yield one empty element instead of none.
    if (text.isEmpty())
        return {};
    return {text.split(QLatin1Char('\n'), Qt::KeepEmptyParts)};
}

QString ListValue::label() const
{
    if (elements.isEmpty())
        return QStringLiteral("empty list");
    if (elements.size() <= 3) {
        QStringList shown;
        for (const QString& element : elements)
            shown.append(element.isEmpty() ? QStringLiteral("(empty)") : element);
        return shown.join(QStringLiteral(", "));
    }
    // Reached from four elements on, so the remainder is at least 2.
    return QStringLiteral("%1, %2 and %3 more").arg(elements[0], elements[1]).arg(elements.size() - 2);
}

QString ListValue::countLabel() const
{
    return QStringLiteral("%1 item%2").arg(elements.size()).arg(elements.size() == 1 ? "" : "s");
}

std::optional<QString> ListValue::element(qsizetype index) const
{
    if (auto at = resolved(index, elements.size()))
        return elements[*at];
    return std::nullopt;
}

std::optional<ListValue> ListValue::itemsFrom(qsizetype index) const
{
    if (auto at = resolved(index, elements.size()))
        return ListValue{elements.mid(*at)};
    return std::nullopt;
}

qsizetype ListValue::indexCarryingOnFrom(const std::optional<ListProgress>& progress) const
{
    // An empty list would match any ending and give an index unrelated to an element.
    if (!progress || progress->elements.isEmpty())
        return 0;
    const qsizetype n = progress->elements.size();
    const qsizetype count = elements.size();
    // Keeps `elements.end() - n` below from reaching before the start.
    if (count < n)
        return 0;
    if (!std::equal(elements.end() - n, elements.end(), progress->elements.begin(),
                    [](const QString& a, const QString& b) { return text::canonicallyEqual(a, b); }))
        return 0;
    // For a, b, c, d with c, d being dealt out at position 2: 4 - 2 + 2 - 1 = 3, the index of d.
    return count - n + progress->position - 1;
}

ListValue ListValue::fromJson(const json::Value& value)
{
    return {json::required<QStringList>(json::asObject(value), "elements")};
}

json::Value ListValue::toJson() const
{
    json::Object object;
    json::put(object, "elements", elements);
    return object;
}

} // namespace qb
