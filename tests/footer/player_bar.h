// The real player bar on the headless display: start-up once per process,
// the playback state reset before each test, input in panel coordinates.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include "platform/testing/testing.h"
#include "platform/win32.h"

class PlayerBarTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;

  static HWND Panel(int id);
  static POINT ScreenPoint(HWND window, int x, int y);
  // Moves the mouse to client (x, y) of `window` and delivers what follows.
  static void MoveTo(HWND window, int x, int y);
  static void ClickAt(HWND window, int x, int y);
  // The panels' class takes double clicks: a second click at the same place
  // within 500 ms would arrive as WM_LBUTTONDBLCLK, which they leave alone.
  static void PauseBetweenClicks() { platform_testing::AdvanceTime(600); }
  // A point on the screen outside the main window.
  static void MoveAway();
  // Invalidates the window and paints everything pending.
  static void Repaint(HWND window);
  static bool TooltipVisible();
  static std::string CommandsSent();  // the MCI log, one command per line
};

// A stream under "now_mp3" for tests that need a real device volume: a
// short MP3 made with sox and lame, opened from a private temp folder.
void OpenTestStream();
void CloseTestStream();
