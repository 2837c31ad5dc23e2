// The one tooltip window of the program: a dark frame around one line of text.
#pragma once
#include <string>
#include "platform/win32.h"

// What the tooltip paints; every TooltipShow replaces it before the window shows.
extern std::u16string TooltipText;

// Registers the "tooltip" class, creates the hidden window owned by the main window (id 6).
void CreateTooltipWindow(HINSTANCE instance);

// Sizes the tooltip for `text` and shows it below-right of the cursor (screen coordinates).
void TooltipShow(std::u16string text, int x, int y);

void TooltipHide();

LRESULT CALLBACK TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
