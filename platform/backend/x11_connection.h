// The X connection under SDL's x11 driver. The event loop sleeps on it with
// a wake-up descriptor of its own, so only the GUI thread ever calls Xlib; and
// losing it ends the program once, from that thread.
#pragma once
#include <SDL.h>

namespace backend {

// Takes the connection SDL reads `window`'s events from; its descriptor, or -1 on other drivers.
int AttachX11Connection(SDL_Window* window);

// Events Xlib has already read from the connection: a poll on it would not see them.
bool X11EventsQueued();

// From now on a lost X connection prints one line and ends the program with exit code 1.
void EndProgramWhenDisplayIsLost();

}  // namespace backend
