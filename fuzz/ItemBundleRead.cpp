// Feeds arbitrary bytes to the items-file reader and checks what an import relies on: no
// crash, a refusal always with a text to show, and a file that reads writes back into bytes
// that read as the same bundle.
#include "items/ItemBundle.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto read = qb::ItemBundle::read(bytes);
    if (!read.ok()) {
        if (read.error().errorDescription().isEmpty())
            std::abort();
        return 0;
    }
    const auto again = qb::ItemBundle::read(read.value().data());
    if (!again.ok() || !(again.value() == read.value()))
        std::abort();
    return 0;
}
