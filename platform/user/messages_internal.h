// The message queue as the other parts of USER see it.
#pragma once
#include "platform/win32_types.h"

namespace user {

// Posted with the current time and cursor position. GUI thread only.
void Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Any thread: from another one, into the inbox, waking the loop. False once
// the loop has ended.
bool PostFromAnyThread(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// GetMessageA has returned FALSE: queued messages are freed, posts refused.
void EndLoop();
// The thread that makes windows and runs the loop.
void NoteGuiThread();
// Work items (QueueUserWorkItem) running now: a loop with nothing else to
// wait for waits for them.
void WorkItemStarted();
void WorkItemEnded();
int WorkItemsRunning();
// Waits, in real time, until another thread has posted something.
bool AwaitPosted(DWORD realMs);
// Input messages made from one backend event wait here, after posted messages.
void QueueInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A character made by TranslateMessage comes right after its key.
void QueueInputFront(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool InputQueued();
// Drop every message of a window being destroyed (freeing what they own).
void ForgetMessagesOf(HWND hwnd);
// Every message pending, quit flag cleared.
void ResetQueue();
// The quit code once the loop has taken WM_QUIT out of the queue.
bool QuitReceived(int* code);

}  // namespace user
