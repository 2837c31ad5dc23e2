// How fast a click shows on screen: click_probe X Y PX PY clicks the left
// button at X,Y and prints the milliseconds until the screen pixel PX,PY
// changes (polled every millisecond; "timeout" after 30 s, exit 1).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

unsigned long RootPixel(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return pixel;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: click_probe X Y PX PY\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  const int px = std::atoi(argv[3]), py = std::atoi(argv[4]);
  XTestFakeMotionEvent(display, -1, x, y, 0);
  XSync(display, False);
  usleep(50000);
  const unsigned long before = RootPixel(display, px, py);
  const auto start = std::chrono::steady_clock::now();
  XTestFakeButtonEvent(display, 1, True, 0);
  XTestFakeButtonEvent(display, 1, False, 0);
  XFlush(display);
  while (RootPixel(display, px, py) == before) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) return std::puts("timeout"), 1;
    usleep(1000);
  }
  std::printf("%.1f\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  return 0;
}
