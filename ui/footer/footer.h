// The player bar: its four panels, the volume panel's visibility and the band under them.
#pragma once
#include "platform/win32.h"

int BuildFooter(HINSTANCE instance, HWND mainWindow);
void ShowVolumePanel();
void HideVolumePanel();
// WM_PAINT of the main window: the band under the panels, and the grip in its corner.
void PaintPlayerBand(HWND main);
LRESULT CALLBACK FooterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // class "myfoot"
