#pragma once

#include "api/APIFault.h"

#include <QString>

#include <ostream>

// Readable failure messages for the records these tests compare.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace qb {
inline void PrintTo(const APIFault& fault, std::ostream* out)
{
    *out << fault.status << ' ' << fault.code.toStdString() << ' ' << fault.message.toStdString();
}
} // namespace qb
