// The message queue as the other parts of USER see it.
#pragma once
#include "platform/win32_types.h"

namespace user {

// Posted with the current time and cursor position.
void Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Input messages made from one backend event wait here, after posted messages.
void QueueInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A character made by TranslateMessage comes right after its key.
void QueueInputFront(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool InputQueued();
// Drop every message of a window being destroyed.
void ForgetMessagesOf(HWND hwnd);
// Every message pending, quit flag cleared.
void ResetQueue();
// The quit code once the loop has taken WM_QUIT out of the queue.
bool QuitReceived(int* code);

}  // namespace user
