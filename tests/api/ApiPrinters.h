#pragma once

#include "api/APIFault.h"
#include "support/TestSupport.h"

#include <QString>

#include <ostream>

// Readable failure messages for the records these tests compare (QString's is shared).
namespace qb {
inline void PrintTo(const APIFault& fault, std::ostream* out)
{
    *out << fault.status << ' ' << fault.code.toStdString() << ' ' << fault.message.toStdString();
}
} // namespace qb
