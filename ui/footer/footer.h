// The player bar: its four panels and the volume panel's visibility.
#pragma once
#include "platform/win32.h"

int BuildFooter(HINSTANCE instance, HWND mainWindow);
void ShowVolumePanel();
void HideVolumePanel();
LRESULT CALLBACK FooterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // class "myfoot"
