// The player's own mailbox: a message-only window, never shown, that receives
// every work item's reply, every notify of the sound device and the player's
// timers. The player's start-up says who reads it; no window of ui/ is involved.
#pragma once
#include "platform/win32.h"

using MailboxReader = void (*)(HWND mailbox, UINT msg, WPARAM wParam, LPARAM lParam);

// Made on first use, and again if it was destroyed.
HWND PlayerMailbox();
void SetMailboxReader(MailboxReader reader);
