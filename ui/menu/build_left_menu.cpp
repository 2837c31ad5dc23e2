#include "ui/menu/left_menu.h"

// PLACEHOLDER: replaced by the left menu's real construction and procedures.
int BuildLeftMenu(HINSTANCE, HWND) { return 0; }
LRESULT CALLBACK LeftMenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK MainIndexButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK MyMusicButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
