#pragma once

#include "engine/ScriptResult.h"
#include "engine/VariableMap.h"

#include <QString>
#include <QStringList>

/// Runs the user's shell scripts under a fixed contract: "sh -c SCRIPT quillbarrow TEXT
/// ARGS…" (bash in POSIX mode, or /bin/sh without bash), the text also on standard input and
/// in QB_CLIPBOARD, each variable in QB_VAR_<name> (secrets "!name" in QB_SECRET_<name>), the
/// program's own stand-ins for macOS tools first on PATH, and a 10 s limit; after the shell
/// ends, its pipes get up to 2 s more. Blocks the calling thread; never call it from the
/// main thread.
namespace qb::ScriptRunner {

/// Runs the script. Any exit status is a result; throws EngineError when the shell cannot
/// start (ScriptLaunchFailed) or is still running at the deadline (ScriptTimedOut), and
/// pipeline::RunStopped, the script ended at once, when the run on this thread is asked to stop.
[[nodiscard]] ScriptResult run(const QString& script, const QString& input, const QStringList& arguments,
                               const VariableMap& variables);

/// The folder of the stand-ins for macOS tools put first on the scripts' PATH (next to the
/// installed program, or in the build tree); empty when neither is there.
[[nodiscard]] QString toolsFolder();

/// How long a script may run, in milliseconds.
inline constexpr int timeLimitMs = 10000;

/// The program is quitting: every script running now is sent SIGTERM with everything it
/// started, and every one started from now on stopped at once, each ending as timed out, so
/// that no run holds the quit back. Callable from any thread.
void stopAll();

/// The program ends now, whether or not the runs get to stop their scripts themselves (the
/// display went away): `stopAll()`, then up to half a second for the scripts to go, then
/// SIGKILL to what is left. Callable from any thread.
void endAll();

} // namespace qb::ScriptRunner
