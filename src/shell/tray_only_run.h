#pragma once

#include "common/event_loop.h"
#include "shell/run_parts.h"

namespace pictavo::shell {

/// Runs the program with "/min" where no window system is available: no window and no tray icon,
/// the watch list and settings loaded, the checked watches started when "Auto Start Watch When Run"
/// is on, arriving files converted, watcher.ini read again on SIGHUP, until SIGTERM or SIGINT; then
/// the watch list saved (only what the run changed), the watches stopped, the host released and the
/// logs saved. Returns the exit code (the recorded errors, at most
/// MaxExitCode). loop is the message loop (parts.pump is not used). The three signals are the run's
/// own while it lasts.
int runTrayOnlyProgram(RunParts& parts, EventLoop& loop);

}  // namespace pictavo::shell
