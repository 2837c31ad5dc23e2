// The main window's frame, in 96-DPI pixels: the header across the top, the
// left menu under it, the player band along the bottom and the pages' content
// area between them; and the relayout that places the children on WM_SIZE.
#pragma once
#include "platform/win32.h"

constexpr int HeaderHeight = 60;
constexpr int LeftMenuWidth = 200;
constexpr int PlayerBandHeight = 67;
// The main window's default size is also the smallest it can be made.
constexpr int MainMinimumWidth = 1022;
constexpr int MainMinimumHeight = 670;

// The main window's outer size; it has no frame, so its client area is as large.
SIZE MainWindowSize(HWND main);
// Right of the menu, between the header and the player band: where the pages show.
RECT ContentArea(SIZE window);
// The whole width between the header and the player band: the lyrics page, the queue panel's height.
RECT BetweenHeaderAndBand(SIZE window);

// Places a registered child of the relayout, raising it: the order of the calls is the stacking.
void PlaceChild(int id, const RECT& box);
// Moves a registered child of the relayout, keeping its size and raising it.
void MoveChild(int id, POINT at);

// The parts of the relayout that other features own, in the order it calls them.
struct MainLayoutSteps {
  void (*playerBar)(SIZE window);          // the player bar's panels
  void (*queuePanel)();                    // moved, not raised
  void (*contentPages)(const RECT& area);  // the pages made so far, raised over the player bar's
  void (*resultRows)();                    // stretched to their page's new width
};

// WM_SIZE: the header and its caption buttons, the menu, then the steps, and
// last the lyrics page, raised over them all.
void LayOutMainWindow(HWND main, const MainLayoutSteps& steps);
