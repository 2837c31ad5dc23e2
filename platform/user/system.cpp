// System metrics, the work area, DPI awareness and the DWM frame.
#include "platform/backend/backend.h"
#include "platform/gdi/utf.h"
#include "platform/user/user.h"

namespace {

constexpr int kDoubleClickBox = 4;
constexpr int kMinTrackWidth = 136;
constexpr int kMinTrackHeight = 39;

}  // namespace

int GetSystemMetrics(int index) {
  RECT display = backend::Current().displayRect();
  switch (index) {
    case SM_CXSCREEN:
      return display.right - display.left;
    case SM_CYSCREEN:
      return display.bottom - display.top;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return kDoubleClickBox;
    case SM_CXMINTRACK:
      return kMinTrackWidth;
    case SM_CYMINTRACK:
      return kMinTrackHeight;
    default:
      return 0;
  }
}

BOOL SystemParametersInfoA(UINT action, UINT, LPVOID pvParam, UINT) {
  if (action != SPI_GETWORKAREA || !pvParam) return FALSE;
  *static_cast<RECT*>(pvParam) = backend::Current().workArea();
  return TRUE;
}

// Every process here sees real pixels.
BOOL SetProcessDPIAware() { return TRUE; }

// The desktop groups the program's windows and finds its entry by this id.
HRESULT SetCurrentProcessExplicitAppUserModelID(LPCWSTR appId) {
  if (!appId) return static_cast<HRESULT>(0x80070057);
  backend::SetApplicationId(gdi::Utf16ToUtf8(appId, -1));
  return 0;
}

// Windows have no system frame here, so there is nothing to extend.
HRESULT DwmExtendFrameIntoClientArea(HWND hwnd, const MARGINS* margins) {
  constexpr HRESULT kOk = 0;
  constexpr HRESULT kInvalidArg = static_cast<HRESULT>(0x80070057);
  return hwnd && margins ? kOk : kInvalidArg;
}
