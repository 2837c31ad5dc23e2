// The results page scrolls when its rows do not fit: the wheel, the keys'
// selection and a thin bar at the page's right edge move the whole page.
#pragma once
#include "platform/win32.h"

// Pixels of the page above its window's top.
int ResultsScrollY();
void OnResultsWheel(HWND page, WPARAM wParam);
void StepResultsScroll(HWND page);
// The row (0-based) is brought into view; the first and the last bring the page's ends.
void ShowResult(int key);
// A new list starts at the top.
void ScrollResultsToTop(HWND page);
// After a resize: the scroll kept within the new height, the rows stretched to the page's right
// edge (short of the bar when it shows).
void StretchResultRows();
// The bar's part of the page's mouse. A move or a press says whether the bar took it
// (the pointer is over the bar, or drags its thumb).
bool OnResultsBarMove(HWND page, int x, int y);
bool OnResultsBarPress(HWND page, int x, int y);
void OnResultsBarRelease(HWND page);
void OnResultsBarLeave(HWND page);
void PaintResultsBar(HWND page, HDC hdc);
