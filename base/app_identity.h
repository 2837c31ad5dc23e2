// The program's name and id, and the one way a window class is registered.
#pragma once
#include "platform/win32.h"

// The product name (ANSI): the main window's caption and the logo's text.
extern const char AppTitle[];

// The program's id on the desktop: its desktop entry, metadata and window class.
extern const char AppId[];

// RegisterClassExA, and on failure the warning box and a pending quit request.
void RegisterClassChecked(const WNDCLASSEXA& windowClass);

// Shows a start-up failure box (no owner, caption "错误!") and requests the quit.
void ShowStartupFailure(const char* text);
