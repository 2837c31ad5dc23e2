// The queue panel: the play queue as a list over the right of the content
// area, opened from the play-settings panel's playlist icon.
#pragma once
#include "platform/win32.h"

constexpr int QueuePanelWidth = 420;  // 96 DPI
constexpr int QueueListId = 1;        // the list's child id

LRESULT CALLBACK QueuePanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The queue's songs anew, the playing one marked; the selection kept.
void RefreshQueuePanel(HWND panel);
// The panel just opened: the selection on the playing song, scrolled into view.
void OpenQueuePanelOnCurrent(HWND panel);
// "清空列表" as drawn in a panel of this width.
RECT QueueClearButton(int panelWidth);
