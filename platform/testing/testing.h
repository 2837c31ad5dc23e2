// Hooks for tests: drive the headless backend as a user would, and read what
// the layer did. They live in the platform_testing library, which only tests
// and benchmarks link: the shipped program has none of them.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "platform/win32_types.h"

namespace platform_testing {

// Input in screen coordinates, queued as backend events; PumpMessages delivers them.
void MouseMove(int x, int y);
void MouseDown(int x, int y, int button = 1);  // 1 left, 2 middle, 3 right
void MouseUp(int x, int y, int button = 1);
void Click(int x, int y);             // move, down, up
void DoubleClick(int x, int y);       // two clicks inside the double-click time
void Wheel(int x, int y, int delta);  // moves there, then turns the wheel (120 a notch, positive away)
void KeyDown(int virtualKey);         // modifiers are keys too: VK_SHIFT, VK_CONTROL, VK_MENU
void KeyUp(int virtualKey);
void PressKey(int virtualKey);    // down and up
void TypeText(const char* utf8);  // committed text, as from a keyboard or input method
void RequestQuit();               // the session asks the program to end (a signal)

// The headless clock starts at 0 and only moves when a test moves it.
void AdvanceTime(DWORD ms);  // also delivers due timers and hover through PumpMessages
DWORD Now();

// Dispatch every pending message (input, posted, timers due, paints) until the
// queue is empty. Returns how many were dispatched. A quit message ends the pump
// and is remembered: see QuitCode.
int PumpMessages();
// Pumps, and between pumps waits in real time for messages from other threads,
// until `done` holds or `realMs` real milliseconds have passed. True if done.
bool PumpUntil(const std::function<bool()>& done, DWORD realMs);
// Work items (QueueUserWorkItem) still running.
int WorkItemsRunning();
bool QuitCode(int* exitCode);  // true once PostQuitMessage was retrieved
// How many times the message loop slept on the display. On the headless
// display a sleep until a deadline moves the clock to it; a sleep with no
// deadline and no input makes GetMessageA return -1 instead of hanging.
int LoopSleeps();
// Back to a fresh display: every window destroyed (without messages), classes,
// timers, queue, input state, message boxes, clock, DPI and size reset.
void Reset();

// The headless display: DPI (default 96, or SONABRI_DPI) and size (1920 by 1080, work area the same).
void SetDisplayDpi(int dpi);
void SetDisplaySize(int width, int height);

// The painted pixel at client coordinates of `hwnd` (a child is read from its
// top-level's surface), as a COLORREF (0x00BBGGRR); 0xFFFFFFFF outside the surface.
COLORREF WindowPixel(HWND hwnd, int x, int y);
bool SaveWindowPng(HWND topLevel, const char* path);

// What the layer recorded.
int LiveGdiObjects();  // pens, brushes, fonts, bitmaps, regions, memory DCs, metafiles
struct MessageBoxRecord {
  std::string text;
  std::string caption;
  UINT type;
};
const std::vector<MessageBoxRecord>& MessageBoxes();
void ClearMessageBoxes();
// The sound device keeps no log until a test asks: ClearMciLog empties the log
// and records every command string received from then on, in order.
const std::vector<std::string>& MciLog();
void ClearMciLog();
HCURSOR CurrentCursor();
// Whether the display's window manager was told to show this top-level window maximised.
bool DesktopMaximized(HWND topLevel);

}  // namespace platform_testing
