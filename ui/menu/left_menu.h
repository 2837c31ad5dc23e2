// The left navigation menu: construction and the procedures of its classes.
#pragma once
#include "platform/win32.h"

int BuildLeftMenu(HINSTANCE instance, HWND mainWindow);
// Selects the entry of a page (a PageId) and no other, as a click would, without asking for the page.
void SelectMenuEntry(WPARAM page);
LRESULT CALLBACK LeftMenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);         // "Lmenu"
LRESULT CALLBACK MainIndexButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // "MainIndex_Btn"
LRESULT CALLBACK MyMusicButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);    // "myMusicItem_Btn"
// Subclass procedures of the STATIC windows inside the menu.
LRESULT CALLBACK MenuGroupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MyMusicTitleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
