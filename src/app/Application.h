#pragma once

#include "platform/InstanceBus.h"

#include <QStringList>

#include <optional>

namespace qb::application {

/// Decides, before any of the user's data is read, whether this process runs: it claims the
/// one instance, or hands the request over to the instance that holds it. Answers the status
/// this process ends with now, or nothing when it is to carry on as the only instance.
[[nodiscard]] std::optional<int> handOff(InstanceBus& instances, const QStringList& paths);

/// Runs the application with the files the desktop asked to open, until it quits; answers the
/// exit status. `argc` and `argv` must outlive the call, as the application object keeps them.
[[nodiscard]] int run(int& argc, char** argv, const QStringList& paths);

} // namespace qb::application
