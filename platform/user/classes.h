// Window classes: the program's own and the system's (STATIC, EDIT, menus, message boxes).
#pragma once
#include "platform/user/window_tree.h"

namespace user {

// Case-insensitive, as Win32 class names are; null when not registered.
const WindowClass* FindClass(const char* name);
void ForgetClasses();

// The system classes' procedures.
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT PopupMenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);   // "#32768"
LRESULT MessageBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // "#32770"
LRESULT MessageBoxButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace user
