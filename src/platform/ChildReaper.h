#pragma once

#include <sys/types.h>

// Makes this program the child subreaper of everything it starts: a process
// whose parent ends is handed to us instead of to init, so that what a tool
// left behind stays findable (ProcessTree::RunMembers) and can be ended.
// Handed-over processes are reaped once they have ended and nobody else
// reaped them within a second, so none is left a zombie. Children that their
// starter waits for itself are left alone: QProcess's (they keep our process
// group), those a library forks and waits for, and those claimed here.
namespace ChildReaper {

// Once, at start-up, with the event loop's application object in place.
void Install();

// A child its starter reaps itself (a captured tool) until Release.
void Claim(pid_t pid);
void Release(pid_t pid);

// Reaps the ended children that nobody waits for; runs by itself on SIGCHLD.
void ReapOrphans();

} // namespace ChildReaper
