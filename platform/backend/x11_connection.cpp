#include "platform/backend/x11_connection.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace backend {
namespace {

// Xlib calls this on the thread whose call found the connection broken and
// ends the process if it returns. That thread is the GUI thread, which still
// holds windows and threads at work: _exit, not exit, so no destructor runs
// under them.
int OnDisplayLost(Display* display) {
  std::fprintf(stderr, "sonabri: the display connection is lost (%s: %s)\n", DisplayString(display),
               std::strerror(errno));
  _exit(1);
}

Display* Connection = nullptr;  // GUI thread

}  // namespace

int AttachX11Connection(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  Connection = info.info.x11.display;
  return ConnectionNumber(Connection);
}

bool X11EventsQueued() { return Connection && XEventsQueued(Connection, QueuedAlready) > 0; }

void EndProgramWhenDisplayIsLost() { XSetIOErrorHandler(OnDisplayLost); }

}  // namespace backend
