// SIGTERM, SIGINT and SIGHUP as the session's request to close the program.
#pragma once

namespace backend {

// Installs the handlers once. The handler only writes to a pipe; a watcher
// thread calls `onQuit` for each signal, so `onQuit` must be thread-safe.
// A SIGHUP ignored at start (nohup) stays ignored.
void WatchQuitSignals(void (*onQuit)());

}  // namespace backend
