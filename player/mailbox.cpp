/*
 * Creates the message-only window on demand and passes application messages, timers and device
 * notifies to the one reader; the rest gets the default handling.
 */
#include "player/mailbox.h"

namespace {

constexpr char MailboxClass[] = "SonabriPlayerMailbox";
MailboxReader Reader = nullptr;
HWND Mailbox = nullptr;

LRESULT CALLBACK MailboxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // These messages end here even while no reader is set; they are then dropped, not kept for
  // later.
  if (msg >= WM_APP || msg == WM_TIMER || msg == MM_MCINOTIFY) {
    if (Reader) Reader(hwnd, msg, wParam, lParam);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND PlayerMailbox() {
  if (Mailbox && IsWindow(Mailbox)) return Mailbox;
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = MailboxProc;
  wc.lpszClassName = MailboxClass;
  RegisterClassExA(&wc);  // fails harmlessly once registered
  Mailbox = CreateWindowExA(0, MailboxClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  return Mailbox;
}

void SetMailboxReader(MailboxReader reader) { Reader = reader; }
