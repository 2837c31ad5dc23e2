// The borderless main window ("Mainwin"): hit test, minimum size, and the messages
// it routes; its layout is ui/shell/main_layout, its player band ui/footer.
#pragma once
#include "platform/win32.h"

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
