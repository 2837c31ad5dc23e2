// One line of the result list: a "STATIC" window whose procedure is replaced.
#pragma once
#include "platform/win32.h"

LRESULT CALLBACK ResultRowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
