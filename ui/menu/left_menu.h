// The left navigation menu: construction and the procedures of its classes.
#pragma once
#include "platform/win32.h"

int BuildLeftMenu(HINSTANCE instance, HWND mainWindow);
// Selects the entry of a page (a PageId) and no other, as a click would, without asking for the page.
void SelectMenuEntry(WPARAM page);
LRESULT CALLBACK MainIndexButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // "MainIndex_Btn"
LRESULT CALLBACK MyMusicButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);    // "myMusicItem_Btn"

// One procedure for the menu ("Lmenu") and the STATIC windows inside it, which
// differ only in what they paint: the window's part, kept in GWLP_USERDATA.
LRESULT CALLBACK LeftMenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
enum LeftMenuPart { MenuPartBody = 0, MenuPartGroup = 1, MenuPartTitle = 2 };
// Installs LeftMenuProc on a STATIC window of the menu, painting as `part`.
void InstallLeftMenuProc(HWND hwnd, LeftMenuPart part);
