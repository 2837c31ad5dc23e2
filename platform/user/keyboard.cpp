/*
 * Turns backend key and text events into queued input messages, and holds the key state, the focus
 * and the active window that decide who receives them. A key event first updates the table of held
 * keys, then goes to the focused window or, failing that, to the active one; typed text takes the
 * same route. Activate and SetFocus work on each other's state: activation moves the focus into
 * the window, and focusing a window makes its top-level window active if it may be. Windows are
 * kept as handles and looked up again before a message is sent, since they can be destroyed in
 * between.
 */
#include "platform/user/keyboard.h"

#include <array>

#include "platform/user/input.h"
#include "platform/user/messages_internal.h"
#include "platform/user/text_convert.h"
#include "platform/user/user.h"

namespace user {
namespace {

constexpr LPARAM kAltContext = LPARAM{1} << 29;
constexpr LPARAM kPreviousDown = LPARAM{1} << 30;
constexpr LPARAM kTransitionUp = LPARAM{1} << 31;
constexpr int kFirstLetter = 'A';
constexpr int kLastLetter = 'Z';

struct KeyboardState {
  std::array<bool, 256> down{};
  HWND focus = nullptr;
  HWND active = nullptr;
  // The focus as it was when its top-level window lost it; Activate gives it back if that window
  // still exists.
  HWND focusBeforeLost = nullptr;
};

KeyboardState& Keyboard() {
  static KeyboardState state;
  return state;
}

// A popup is refused only when it is a tool window too. The message box is both, so focusing its
// edit line leaves the active window as it was.
bool CanActivate(const Window* w) {
  return !(w->exStyle & WS_EX_NOACTIVATE) && !((w->style & WS_POPUP) && (w->exStyle & WS_EX_TOOLWINDOW));
}

HWND KeyTarget() {
  if (Find(Keyboard().focus)) return Keyboard().focus;
  return Find(Keyboard().active) ? Keyboard().active : nullptr;
}

bool Within(HWND hwnd, HWND top) {
  Window* w = Find(hwnd);
  return w && TopLevelOf(w)->handle == top;
}

}  // namespace

void SetKeyState(int virtualKey, bool down) { Keyboard().down[virtualKey & 0xFF] = down; }

void OnKeyEvent(const backend::Event& event) {
  bool down = event.type == backend::EventType::KeyDown;
  int key = event.key & 0xFF;
  // Read before SetKeyState overwrites it: this is what tells a repeat from a first press.
  bool wasDown = Keyboard().down[key];
  SetKeyState(key, down);
  HWND target = KeyTarget();
  if (!target || key == 0) return;
  bool alt = Keyboard().down[VK_MENU];
  bool system = alt || key == VK_MENU;
  // Releasing A without Alt gives 1 with bits 30 and 31, 0xC0000001; repeating it with Alt held
  // gives 0xA0000001 without bit 31 and with bit 30, that is 0x60000001.
  LPARAM lParam = 1 | (alt ? kAltContext : 0);
  if (down && wasDown) lParam |= kPreviousDown;
  if (!down) lParam |= kPreviousDown | kTransitionUp;
  UINT msg = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  QueueInput(target, msg, static_cast<WPARAM>(key), lParam);
}

// Typed text reaches ANSI windows as WM_CHAR in GBK, a double-byte
// character as its lead byte then its trail byte.
void OnTextEvent(const backend::Event& event) {
  HWND target = KeyTarget();
  if (!target) return;
  // The unsigned type keeps a byte above 0x7F from being sign-extended in wParam: 0xD6 stays 0xD6.
  for (unsigned char byte : AnsiFromUtf8(event.text)) QueueInput(target, WM_CHAR, byte, 1);
}

void Activate(HWND top) {
  Window* w = Find(top);
  if (!w || !CanActivate(w)) return;
  Keyboard().active = top;
  if (!Within(Keyboard().focus, top)) {
    HWND remembered = Within(Keyboard().focusBeforeLost, top) ? Keyboard().focusBeforeLost : top;
    SetFocus(remembered);
  }
}

void OnFocusLost(HWND top) {
  if (!Within(Keyboard().focus, top)) return;
  Keyboard().focusBeforeLost = Keyboard().focus;
  SetFocus(nullptr);
  if (Keyboard().active == top) Keyboard().active = nullptr;
}

void ForgetKeyboardOf(HWND hwnd) {
  KeyboardState& k = Keyboard();
  if (k.focus == hwnd) k.focus = nullptr;
  if (k.active == hwnd) k.active = nullptr;
  if (k.focusBeforeLost == hwnd) k.focusBeforeLost = nullptr;
}

void ResetKeyboard() { Keyboard() = KeyboardState{}; }

}  // namespace user

HWND SetFocus(HWND hwnd) {
  user::KeyboardState& k = user::Keyboard();
  HWND previous = k.focus;
  if (hwnd && !user::Find(hwnd)) return nullptr;
  if (hwnd == previous) return previous;
  if (hwnd) {
    HWND top = user::TopLevelOf(user::Find(hwnd))->handle;
    if (user::CanActivate(user::Find(top))) k.active = top;
  }
  k.focus = hwnd;
  if (previous && user::Find(previous))
    SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have moved the focus on or destroyed this window, so both are
  // checked again.
  if (hwnd && k.focus == hwnd && user::Find(hwnd)) {
    SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  }
  return previous;
}

HWND GetFocus() { return user::Find(user::Keyboard().focus) ? user::Keyboard().focus : nullptr; }

short GetKeyState(int virtualKey) {
  constexpr short kDown = static_cast<short>(0x8000);
  return user::Keyboard().down[virtualKey & 0xFF] ? kDown : 0;
}

// Keys that have a character of their own without text input: Enter,
// Backspace, Tab, Escape, and Ctrl+letter as control codes.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  int key = static_cast<int>(msg->wParam);
  WPARAM ch = 0;
  bool control = user::Keyboard().down[VK_CONTROL];
  bool alt = user::Keyboard().down[VK_MENU];
  if (key == VK_RETURN || key == VK_BACK || key == VK_TAB || key == VK_ESCAPE) {
    ch = static_cast<WPARAM>(key);
  } else if (control && !alt && key >= user::kFirstLetter && key <= user::kLastLetter) {
    // Ctrl+C gives 67 - 65 + 1 = 3.
    ch = static_cast<WPARAM>(key - user::kFirstLetter + 1);
  }
  if (!ch) return FALSE;
  // Put at the front so that the character comes before keys already waiting in the input queue.
  user::QueueInputFront(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, ch, msg->lParam);
  return TRUE;
}
