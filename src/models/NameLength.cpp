#include "models/NameLength.h"

#include "util/Text.h"

namespace qb::nameLength {

std::optional<QString> problem(QStringView name, const QString& noun)
{
    // Each character is at least one code unit: a short text needs no counting.
    if (name.size() <= longest)
        return std::nullopt;
    const qsizetype count = text::characterCount(name);
    if (count <= longest)
        return std::nullopt;
    return QStringLiteral("A %1 can be at most %2 characters long — this one has %3.")
        .arg(noun, QString::number(longest), QString::number(count));
}

} // namespace qb::nameLength
