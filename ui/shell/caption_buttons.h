// The four caption buttons of the header's button group, right to left:
// close, maximise/restore, minimise, mini mode.
#pragma once
#include "platform/win32.h"

// 1 while the mouse rests on the button (hover to leave).
extern int CloseButtonHovered;
extern int MaximizeButtonHovered;
extern int MinimizeButtonHovered;
extern int MiniModeButtonHovered;

// Maximises the main window, or restores it when maximised: the maximise button and a double click on the
// header.
void ToggleMainWindowMaximized();

LRESULT CALLBACK CloseButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MaximizeButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MinimizeButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MiniModeButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
