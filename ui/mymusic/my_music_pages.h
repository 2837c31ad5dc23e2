// The pages of the left menu's entries beside the results: each a window
// procedure of its own, made by the main window the first time it is chosen.
#pragma once
#include <cstdint>
#include <string>
#include "platform/win32.h"

LRESULT CALLBACK HeartsPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);      // "HeartsPage"
LRESULT CALLBACK RecentPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);      // "RecentPage"
LRESULT CALLBACK FmPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);          // "FmPage"
LRESULT CALLBACK DownloadsPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);   // "DownloadsPage"
LRESULT CALLBACK NotOfferedPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // "NotOfferedPage"

// The page's heading for an entry it does not offer.
void SetNotOfferedEntry(HWND page, const std::string& name);
// "刚刚", "今天 14:03", "昨天 09:12" or a date, for a play at `at` seen at `now` (Unix seconds).
std::string PlayedWhen(int64_t at, int64_t now);
