/*
 * Whichever thread clears the armed flag under the lock posts the message; later ones find nothing
 * to answer.
 */
#include "platform/mci/notice.h"

#include "platform/user/user.h"

void MciNotice::Arm(HWND callback) {
  // Called before locking, since Answer takes the same non-recursive mutex.
  Answer(MCI_NOTIFY_SUPERSEDED);
  std::lock_guard<std::mutex> guard(lock_);
  callback_ = callback;
  armed_ = true;
}

void MciNotice::Answer(WPARAM why) {
  HWND callback = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!armed_) return;
    armed_ = false;
    callback = callback_;
  }
  if (callback) PostMessageA(callback, MM_MCINOTIFY, why, static_cast<LPARAM>(device_));
}

void MciNotice::Disarm() {
  std::lock_guard<std::mutex> guard(lock_);
  armed_ = false;
}
