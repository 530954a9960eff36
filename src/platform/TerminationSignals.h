#pragma once

#include <functional>

// SIGTERM, SIGHUP and SIGINT (a logout, a service manager, a plain kill, Ctrl+C
// in the terminal) end the program the way its main window's close box does.
// The handler only wakes the event loop; what follows runs there: the first of
// these signals runs endGracefully, a second one endAtOnce with its number.
// From the second on the signals take their default action again, so one more
// ends a program whose event loop no longer runs. A signal that was ignored
// when the program started (SIGINT or SIGHUP under nohup) stays ignored.
namespace TerminationSignals {

// Once, with the application object in place.
void Install(std::function<void()> endGracefully, std::function<void(int signal)> endAtOnce);

} // namespace TerminationSignals
