// The results page window ("WhiteBackgroundClass").
#pragma once
#include <cstdint>
#include "platform/win32.h"

extern int32_t ColumnWidths[9];
LRESULT CALLBACK ResultsPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
