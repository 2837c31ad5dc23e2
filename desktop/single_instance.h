// One running player per session. At start-up, before any window, the player
// claims the session: on the session bus by owning the media-player name (the
// bus gives it to one caller only), else by binding a socket in
// $XDG_RUNTIME_DIR/sonabri/ (the kernel binds one path once). A later start
// hands its arguments to the player that holds the claim, which raises itself.
// What comes in waits on a thread of its own and reaches the GUI thread only as
// WM_HANDED_ARGUMENTS.
#pragma once
#include <string>
#include <vector>

#include "base/app_messages.h"

enum class InstanceClaim {
  First,       // this start is the player; later starts hand over to it
  HandedOver,  // the running player took the arguments: this start ends
  Alone,       // neither bus nor socket could say: run as a player of its own
};

// Start-up, before any window. A bus or a player that does not answer costs a
// second or two, then the start goes on.
InstanceClaim ClaimPlayerInstance(const std::vector<std::string>& arguments);

// GUI thread, once `target` exists: every hand-over, also one that came while
// the player was starting, is posted to it as WM_HANDED_ARGUMENTS.
void ReceiveHandedArguments(HWND target);

// The end of the program: stops listening, lets the socket go.
void ReleasePlayerInstance();
