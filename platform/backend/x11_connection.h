// The X connection under SDL's x11 driver. The event loop sleeps on it with
// a wake-up descriptor of its own, so only the GUI thread ever calls Xlib; and
// losing it, or a window of ours that another program destroyed, ends the
// program once, from that thread.
#pragma once
#include <SDL.h>

namespace backend {

// Takes the connection SDL reads `window`'s events from; its descriptor, or -1 on other drivers.
int AttachX11Connection(SDL_Window* window);

// Events Xlib has already read from the connection: a poll on it would not see them.
bool X11EventsQueued();

// From now on a lost X connection prints one line and ends the program with
// exit code 1, and an X error is no longer Xlib's exit: one that names a window
// of ours (destroyed by another program) marks it lost, any other is printed.
void EndProgramWhenDisplayIsLost();

// The windows of ours whose destruction by someone else ends the program.
void NoteX11Window(SDL_Window* window);
void ForgetX11Window(SDL_Window* window);

// Looks at an X event SDL handed over (SDL_SYSWMEVENT) for the destruction of a window of ours.
void SeeX11Event(const SDL_SysWMmsg& message);

// Where the window's top-left pixel stands on the screen, asked of the server;
// false off X11 or when the server cannot say.
bool X11WindowOrigin(SDL_Window* window, int* x, int* y);

// True once a window of ours was destroyed by someone else; said once on stderr.
bool X11WindowLost();

}  // namespace backend
