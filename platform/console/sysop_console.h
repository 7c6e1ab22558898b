// The sysop console of a running node: every door session offers its local screen and keyboard
// on a Unix-domain socket, so that a sysop can watch the node and use the sysop keys from any
// terminal with racelot-sysop, also when the BBS runs the door in the background.
//
// The offer wraps the real local console (a terminal or headless): the door still writes into
// one screen model, which stays the source of truth; the wrapped console draws it as before, and
// an attached client gets the whole screen on attach and the changed cells after each refresh.
// The client's keys arrive through the keyboard seam as the PC's key strings, after the local
// keyboard's own. Keys only ever come from the local keyboard and the console socket, never from
// the caller's link. One client at a time; a second one is refused with a message.
//
// The socket lives in a folder only the door's user may enter (0700, the socket 0600):
// RACELOT_SYSOP_DIR, else $XDG_RUNTIME_DIR/racelot, else /tmp/racelot-<uid>. A missing folder is
// made; an existing one that is not the door's user's own and private means no console (its
// permissions are never changed). The socket is named
// node<N>.sock and removed when the session ends. A socket left by a crashed session (nobody
// listens on it) is replaced; one that a live session listens on is left alone.
#pragma once

#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/environment.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Where a client looks for a node's socket, in order: the door's own choice first, then
// /tmp/racelot-<uid> too when the door's choice came from XDG_RUNTIME_DIR, because a BBS often
// starts its doors without the login session's settings.
std::vector<std::string> SysopSocketCandidates(const Environment& environment, int node_number);

// Wraps the local console: the returned pair is what the door uses. Nothing is offered yet; the
// node number is known only once the drop file is read. A sysop who knocks is taken in by the
// next key read, or by a refresh at most a tenth of a second (on `clock`) after the last look.
LocalConsole OfferSysopConsole(LocalConsole inner, const Environment& environment, Clock& clock);
// Starts offering a console returned by OfferSysopConsole on the node's socket once the node is
// known: at the first refresh or key read at which node_number() gives a number above 0 (the
// door's node number is 0 until start-up has read the drop file). One attempt; when it fails the
// session goes on without the offer, and `on_failure` (if any) gets the reason.
void ListenForSysopOnceNodeKnown(Console& console, std::function<int()> node_number,
                                 std::function<void(const std::string&)> on_failure = {});

// True when the sysop's last key came through an attached console client: F5 then runs the
// shell in the client's own terminal.
bool ShellOnSysopClient(const Console& console);
// Asks the attached client to run the sysop's shell and waits until it reports back, serving
// nothing else meanwhile but refusing further clients. Returns the shell's exit status, or -1
// when the client went away or none is attached.
int RunShellOnSysopClient(Console& console);

} // namespace platform
