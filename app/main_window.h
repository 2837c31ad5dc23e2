// The borderless main window ("Mainwin"): frame, hit test, layout, player-bar band.
#pragma once
#include "platform/win32.h"

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Moves and stretches the registered child windows and the result rows to the window's size.
void LayoutMainWindow(HWND hwnd);
