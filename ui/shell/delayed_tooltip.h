// The delayed tooltip of a hovered button, as every button of the window
// shows it: the cursor rests on the button, timer 777 on the button's own
// window runs 500 ms once, then the tooltip shows at the cursor.
#pragma once
#include <string>
#include "platform/win32.h"

constexpr UINT_PTR TooltipTimer = 777;

// Starts the delay on `owner`, unless a tooltip shows already.
void StartTooltipDelay(HWND owner);
// The delay's timer has fired on `owner`: it runs only once.
void EndTooltipDelay(HWND owner);

bool TooltipVisible();
void HideTooltipIfVisible();
void ShowTooltipAtCursor(const std::u16string& text);
