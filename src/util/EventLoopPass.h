#pragma once

#include <QtGlobal>

// A pass of the main thread's event loop: everything handled between two
// returns to the loop. Work that may be shared within one pass (a file checked
// against the disk, a file kept open) is keyed by the pass's number; a user's
// action is always a new pass.
namespace EventLoopPass {

// The number of the current pass, or 0 when no event loop runs in the main
// thread (start-up, tests): then nothing may be shared.
quint64 Current();

// Ends the current pass at once for everyone who keys work by it.
void StartNew();

} // namespace EventLoopPass
