/*
 * Holds the program's names and reports start-up failures.
 */
#include "base/app_identity.h"

const char AppTitle[] = "Sonabri";
const char AppId[] = "org.sonabri.Sonabri";

static const char RegisterFailedText[] = "窗口类注册失败!";
static const char FailureCaption[] = "错误!";

void ShowStartupFailure(const char* text) {
  MessageBoxA(nullptr, text, FailureCaption, MB_ICONWARNING);
  // Posted after the box closes, because a pending WM_QUIT would end the box's own message loop.
  PostQuitMessage(0);
}

void RegisterClassChecked(const WNDCLASSEXA& windowClass) {
  if (RegisterClassExA(&windowClass) == 0) ShowStartupFailure(RegisterFailedText);
}
