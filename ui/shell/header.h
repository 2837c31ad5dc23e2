// The red header: logo, search box and the top-right button group.
#pragma once
#include "platform/win32.h"

// Control id of the search edit inside its frame.
constexpr int SearchEditId = 23;

// The system edit procedure the search edit replaces; it gets everything but Enter.
extern WNDPROC SearchEditBaseProc;

void BuildHeader(HINSTANCE instance, HWND mainWindow);

LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);       // "myhead"
LRESULT CALLBACK ButtonGroupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // "myOP_Btn_Class"
LRESULT CALLBACK SearchFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // "Edit_out_class"
LRESULT CALLBACK SearchEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK LogoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MagnifierProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The gear left of the mini-mode button: the settings page (ui/shell/header_gear.cpp).
LRESULT CALLBACK GearButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
