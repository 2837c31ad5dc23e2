// A borderless window with a red header that drags it (WM_SYSCOMMAND 0xF012
// on every hit test, as the player's header does), a STATIC and an EDIT.
// Every change of the EDIT's text is printed as GBK hex and UTF-8, and every
// move of the window as its rectangle, so a script driving it with xdotool
// can check typed Chinese and dragging. A once-a-second timer runs, so the
// idle measure includes the loop's sleeping until a deadline. Run on the sdl backend.
#include <cstdio>
#include <string>

#include "platform/win32.h"

namespace {

constexpr int kEditId = 23;
constexpr COLORREF kHeaderRed = RGB(236, 65, 65);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr UINT_PTR kTickTimer = 163;
HWND MainWindow;
int Ticks;  // a once-a-second timer, as the player's progress timer

std::string Utf8(const std::string& ansi) {
  int wide = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::u16string w(wide, u'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), w.data(), wide);
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, out.data(), n, nullptr, nullptr);
  return out;
}

void PrintEditText(HWND edit) {
  char text[256] = {};
  int n = GetWindowTextA(edit, text, sizeof text);
  std::printf("edit gbk=");
  for (int i = 0; i < n; ++i) std::printf("%02X", static_cast<unsigned char>(text[i]));
  std::printf(" utf8=%s\n", Utf8(std::string(text, n)).c_str());
  std::fflush(stdout);
}

LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCHITTEST) {
    SendMessageA(GetParent(hwnd), WM_SYSCOMMAND, 0xF012, 0);
    return HTCLIENT;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE)
        PrintEditText(reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_MOVE: {
      RECT r;
      GetWindowRect(hwnd, &r);
      std::printf("window %ld %ld %ld %ld\n", static_cast<long>(r.left), static_cast<long>(r.top),
                  static_cast<long>(r.right), static_cast<long>(r.bottom));
      std::fflush(stdout);
      return 0;
    }
    case WM_TIMER:
      ++Ticks;
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

void Register(const char* name, WNDPROC proc, COLORREF color) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = CreateSolidBrush(color);
  wc.lpszClassName = name;
  RegisterClassExA(&wc);
}

}  // namespace

int main() {
  SetProcessDPIAware();
  Register("check_main", MainProc, kWhite);
  Register("check_header", HeaderProc, kHeaderRed);
  MainWindow = CreateWindowExA(0, "check_main", "窗口检查", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100,
                               500, 300, nullptr, nullptr, nullptr, nullptr);
  CreateWindowExA(0, "check_header", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 500, 60, MainWindow, nullptr,
                  nullptr, nullptr);
  CreateWindowExA(0, "STATIC", "搜索:", WS_CHILD | WS_VISIBLE, 20, 100, 60, 24, MainWindow, nullptr, nullptr,
                  nullptr);
  HWND edit = CreateWindowExA(0, "EDIT", nullptr, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 90, 100, 300, 24,
                              MainWindow, reinterpret_cast<HMENU>(kEditId), nullptr, nullptr);
  HFONT font = CreateFontA(-17, 0, 0, 0, 500, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Microsoft YaHei");
  SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  SetFocus(edit);
  SetTimer(MainWindow, kTickTimer, 1000, nullptr);
  UpdateWindow(MainWindow);
  HDC screen = GetDC(nullptr);
  std::printf("ready dpi=%d\n", GetDeviceCaps(screen, LOGPIXELSX));
  ReleaseDC(nullptr, screen);
  std::fflush(stdout);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  DeleteObject(font);
  return static_cast<int>(msg.wParam);
}
