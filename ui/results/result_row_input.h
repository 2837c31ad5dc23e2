// The row's icons (heart, download) and its context menu.
#pragma once
#include "platform/win32.h"

void OnRowPress(HWND row, int x);
void OnRowMenu(HWND row);
// The hand over an icon, unless the window asks for the work cursor; false elsewhere.
bool OnRowSetCursor(HWND row, WPARAM wParam, LPARAM lParam);
void OnRowIconHover(HWND row);
void OnRowTooltipTimer(HWND row);
