#pragma once
// SIGTERM and SIGINT, turned into a call on the event loop: the signal handler itself only
// writes one byte into a socket pair (the one thing that is safe there); the loop reads it and
// runs the program's own handler, which closes the windows the normal way, so the end of a
// session or a plain `kill` still cleans up.

#include <functional>

class QObject;

namespace platform {

// Installs the handlers; onTerminate runs on owner's thread for each signal received.
void InstallTerminationHandler(QObject *owner, std::function<void()> onTerminate);
// Whether a termination signal has arrived since the start.
bool TerminationRequested();

} // namespace platform
