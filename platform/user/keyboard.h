// Keyboard: key state, focus and activation, keys and typed text as messages.
#pragma once
#include "platform/backend/backend.h"
#include "platform/user/window_tree.h"

namespace user {

void SetKeyState(int virtualKey, bool down);
void OnKeyEvent(const backend::Event& event);
void OnTextEvent(const backend::Event& event);
// A click or the backend made this top-level window the active one.
void Activate(HWND top);
void OnFocusLost(HWND top);
void ForgetKeyboardOf(HWND hwnd);
void ResetKeyboard();

}  // namespace user
