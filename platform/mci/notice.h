// The pending `notify` of one device's play: armed by a command on the GUI
// thread, answered once with MM_MCINOTIFY, from whichever thread ends it.
#pragma once
#include <mutex>
#include "platform/win32_types.h"

class MciNotice {
 public:
  explicit MciNotice(MCIDEVICEID device) : device_(device) {}
  // A new notify replaces a pending one, which hears MCI_NOTIFY_SUPERSEDED.
  void Arm(HWND callback);
  // The pending one hears `why` (MCI_NOTIFY_ABORTED, _SUCCESSFUL, _FAILURE);
  // any thread, at most once.
  void Answer(WPARAM why);
  // The command that armed it failed at once: nothing is posted.
  void Disarm();

 private:
  std::mutex lock_;
  MCIDEVICEID device_;
  HWND callback_ = nullptr;
  bool armed_ = false;
};
