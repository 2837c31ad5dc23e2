// Timing probes on an X display for the benchmarks: what a person sees, timed
// in milliseconds from the action that causes it.
//
//   xprobe first-frame -- CMD ARGS...   start CMD; print "<mapped ms> <painted ms> <pid>" once a
//                                       top-level window of at least 200x150 maps and then shows
//                                       at least 2000 pixels that are not black
//   xprobe key-change KEYSYM X Y        press KEYSYM; print ms until the root pixel at X,Y changes
//   xprobe dblclick-file X Y FILE MIN   double-click at X,Y; print ms until FILE exceeds MIN bytes
//   xprobe launch-file FILE MIN -- CMD  start CMD; print ms until FILE exceeds MIN bytes
//
// Polls every millisecond; gives up after 30 seconds (prints "timeout", exit 1).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGiveUp = std::chrono::seconds(30);

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool TimedOut(Clock::time_point start) { return Clock::now() - start > kGiveUp; }

std::set<Window> MappedTopLevels(Display* display, int minWidth, int minHeight) {
  std::set<Window> found;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.width >= minWidth &&
        a.height >= minHeight)
      found.insert(children[i]);
  }
  if (children) XFree(children);
  return found;
}

// Read from the root window: a window partly off screen cannot be read itself.
long PaintedPixels(Display* display, Window window) {
  XWindowAttributes a, screen;
  Window child;
  int x = 0, y = 0;
  if (!XGetWindowAttributes(display, window, &a) ||
      !XGetWindowAttributes(display, DefaultRootWindow(display), &screen))
    return 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  int left = std::max(x, 0), top = std::max(y, 0);
  int width = std::min(x + a.width, screen.width) - left,
      height = std::min(y + a.height, screen.height) - top;
  if (width <= 0 || height <= 0) return 0;
  XImage* image =
      XGetImage(display, DefaultRootWindow(display), left, top, width, height, AllPlanes, ZPixmap);
  if (!image) return 0;
  long painted = 0;
  for (int row = 0; row < height; row += 2)
    for (int col = 0; col < width; col += 2)
      if ((XGetPixel(image, col, row) & 0xFFFFFF) != 0) ++painted;
  XDestroyImage(image);
  return painted * 4;
}

unsigned long RootPixel(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return pixel;
}

long FileSize(const char* path) {
  struct stat s;
  return stat(path, &s) == 0 ? static_cast<long>(s.st_size) : -1;
}

pid_t Launch(char** argv) {
  pid_t pid = fork();
  if (pid == 0) {
    // The caller reads our output to its end: the program must not hold it open.
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execvp(argv[0], argv);
    std::perror(argv[0]);
    _exit(127);
  }
  return pid;
}

int FirstFrame(Display* display, char** command) {
  std::set<Window> before = MappedTopLevels(display, 200, 150);
  auto start = Clock::now();
  pid_t pid = Launch(command);
  Window window = 0;
  double mapped = 0;
  while (!window) {
    for (Window w : MappedTopLevels(display, 200, 150))
      if (!before.count(w)) window = w;
    if (!window) {
      if (TimedOut(start)) return std::puts("timeout"), 1;
      usleep(1000);
    }
  }
  mapped = Since(start);
  while (PaintedPixels(display, window) < 2000) {
    if (TimedOut(start)) return std::puts("timeout"), 1;
    usleep(1000);
  }
  std::printf("%.1f %.1f %d\n", mapped, Since(start), pid);
  return 0;
}

int KeyChange(Display* display, const char* keysymName, int x, int y) {
  KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysymName));
  unsigned long before = RootPixel(display, x, y);
  auto start = Clock::now();
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  XFlush(display);
  while (RootPixel(display, x, y) == before) {
    if (TimedOut(start)) return std::puts("timeout"), 1;
    usleep(1000);
  }
  std::printf("%.1f\n", Since(start));
  return 0;
}

int WaitForFile(const char* path, long minBytes, Clock::time_point start) {
  while (FileSize(path) <= minBytes) {
    if (TimedOut(start)) return std::puts("timeout"), 1;
    usleep(1000);
  }
  std::printf("%.1f\n", Since(start));
  return 0;
}

int DoubleClickFile(Display* display, int x, int y, const char* path, long minBytes) {
  XTestFakeMotionEvent(display, -1, x, y, 0);
  XFlush(display);
  usleep(50000);
  auto start = Clock::now();
  for (int i = 0; i < 2; ++i) {
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
    if (i == 0) usleep(60000);
  }
  return WaitForFile(path, minBytes, start);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return std::fputs("usage: see the top of xprobe.cpp\n", stderr), 2;
  std::string mode = argv[1];
  if (mode == "launch-file" && argc > 5 && std::strcmp(argv[4], "--") == 0) {
    auto start = Clock::now();
    Launch(argv + 5);
    return WaitForFile(argv[2], std::atol(argv[3]), start);
  }
  // Windows come and go while we look at them: an error about one is no reason to stop.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::fputs("xprobe: no display\n", stderr), 2;
  if (mode == "first-frame" && argc > 3 && std::strcmp(argv[2], "--") == 0)
    return FirstFrame(display, argv + 3);
  if (mode == "key-change" && argc == 5)
    return KeyChange(display, argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (mode == "dblclick-file" && argc == 6)
    return DoubleClickFile(display, std::atoi(argv[2]), std::atoi(argv[3]), argv[4], std::atol(argv[5]));
  std::fputs("usage: see the top of xprobe.cpp\n", stderr);
  return 2;
}
