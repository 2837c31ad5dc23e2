#include "platform/backend/x11_connection.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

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
std::vector<::Window> Ours;     // GUI thread
bool Lost = false;              // GUI thread

::Window XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

bool IsOurs(XID id) { return std::find(Ours.begin(), Ours.end(), id) != Ours.end(); }

void MarkLost(XID id) {
  if (Lost) return;
  Lost = true;
  std::fprintf(stderr, "sonabri: the window 0x%lx was destroyed by another program\n",
               static_cast<unsigned long>(id));
}

// Xlib's own handler ends the process with exit(), whose destructors would meet
// threads still at work: errors are noted here and the event loop ends the program.
// Called inside an Xlib call, so no Xlib here.
int OnXError(Display*, XErrorEvent* error) {
  if (IsOurs(error->resourceid) && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    MarkLost(error->resourceid);
    return 0;
  }
  if (Lost) return 0;  // what followed the loss
  std::fprintf(stderr, "sonabri: X error %d on 0x%lx (request %d.%d)\n", error->error_code,
               static_cast<unsigned long>(error->resourceid), error->request_code, error->minor_code);
  return 0;
}

}  // namespace

int AttachX11Connection(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  Connection = info.info.x11.display;
  return ConnectionNumber(Connection);
}

bool X11EventsQueued() { return Connection && XEventsQueued(Connection, QueuedAlready) > 0; }

void EndProgramWhenDisplayIsLost() {
  XSetIOErrorHandler(OnDisplayLost);
  XSetErrorHandler(OnXError);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void NoteX11Window(SDL_Window* window) {
  if (::Window id = Connection ? XWindowOf(window) : 0) Ours.push_back(id);
}

void ForgetX11Window(SDL_Window* window) {
  const ::Window id = XWindowOf(window);
  Ours.erase(std::remove(Ours.begin(), Ours.end(), id), Ours.end());
}

void SeeX11Event(const SDL_SysWMmsg& message) {
  if (message.subsystem != SDL_SYSWM_X11) return;
  const XEvent& event = message.msg.x11.event;
  if (event.type == DestroyNotify && IsOurs(event.xdestroywindow.window))
    MarkLost(event.xdestroywindow.window);
}

bool X11WindowOrigin(SDL_Window* window, int* x, int* y) {
  const ::Window id = Connection && !Lost ? XWindowOf(window) : 0;
  ::Window child = 0;
  return id && XTranslateCoordinates(Connection, id, DefaultRootWindow(Connection), 0, 0, x, y, &child);
}

bool X11WindowLost() { return Lost; }

}  // namespace backend
