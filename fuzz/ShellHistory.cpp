// Feeds arbitrary bytes to the reader of "shell-history.json": no crash, and what it read writes
// out and reads back the same.
#include "FuzzSupport.h"
#include "store/ShellHistory.h"

using qb::ShellHistory;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto commands = ShellHistory::decode(qb::fuzz::bytes(data, size));
    if (!commands)
        return 0;
    const auto again = ShellHistory::decode(ShellHistory::encode(*commands));
    qb::fuzz::require(again && *again == *commands);
    if (const auto recorded = ShellHistory::recording(*commands, QStringLiteral("ls")))
        qb::fuzz::require(recorded->size() <= std::max(commands->size() + 1, ShellHistory::maxCommands));
    return 0;
}
