// QueueUserWorkItem: a detached thread per item, counted so that a headless
// loop with nothing else to wait for knows a message may still come.
#include <thread>

#include "platform/kernel/kernel.h"
#include "platform/user/messages_internal.h"

BOOL QueueUserWorkItem(LPTHREAD_START_ROUTINE function, LPVOID context, ULONG) {
  if (!function) return FALSE;
  user::WorkItemStarted();
  try {
    std::thread([function, context] {
      function(context);
      user::WorkItemEnded();
    }).detach();
  } catch (const std::system_error&) {
    user::WorkItemEnded();
    return FALSE;
  }
  return TRUE;
}
