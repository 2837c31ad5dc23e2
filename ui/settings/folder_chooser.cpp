// A small folder chooser of our own over the page: the folders inside the one
// shown, a way up, and "选择此文件夹". Hidden folders are left out.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "ui/settings/settings_page.h"
#include "ui/shell/theme.h"

namespace {

namespace fs = std::filesystem;

// The list runs from ListTop down to ButtonsHeight above the bottom edge; LineAt and LineRect both
// measure from ListTop, so hits and drawing move together when it changes.
constexpr int Width = 460, Height = 360, LineHeight = 28, ListTop = 76, ButtonsHeight = 56;  // 96 DPI
constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Ink = RGB(57, 57, 57);
constexpr COLORREF GreyInk = RGB(153, 153, 153);
constexpr COLORREF Frame = RGB(200, 200, 200);
constexpr COLORREF Lit = RGB(242, 242, 242);
constexpr UINT LineFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

// One chooser window's state. OpenFolderChooser makes it, the window holds it in GWLP_USERDATA,
// and WM_DESTROY deletes it.
struct Chooser {
  HWND page = nullptr;
  std::string key;
  std::string folder;                // UTF-8
  std::vector<std::string> entries;  // names of the folders inside, sorted
  int first = 0;                     // the first entry in view
  int lit = -2;                      // the line under the pointer: -1 the way up
};

HWND OpenChooser = nullptr;  // one at a time

// Null while CreateWindowExA is still sending its messages and again once WM_DESTROY has run, so
// callers test it.
Chooser* ChooserOf(HWND hwnd) { return reinterpret_cast<Chooser*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }

// Makes the folder the one shown and reads its entries afresh, from the top of the list. A folder
// that can't be opened gives an empty list rather than an exception, and the way up still works.
void Show(Chooser& c, const std::string& folder) {
  std::error_code error;
  c.folder = fs::path(folder).lexically_normal().string();
  // A trailing slash survives lexically_normal, so "/a/b/" is cut to "/a/b". The root stays "/",
  // which LineAt and Paint compare against to leave out the way up.
  if (c.folder.size() > 1 && c.folder.back() == '/') c.folder.pop_back();
  c.entries.clear();
  c.first = 0;
  for (fs::directory_iterator it(c.folder, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && name[0] != '.' && it->is_directory(error)) c.entries.push_back(name);
  }
  // Directory iteration has no set order. The sort goes by bytes, so capitals come before small
  // letters.
  std::sort(c.entries.begin(), c.entries.end());
}

// How many entries fit beneath the way up. At 96 DPI (360 - 76 - 56) / 28 gives 8 whole lines, and
// one of them is the way up, so 7.
int Lines() {
  return (ScaleInt(Height) - ScaleInt(ListTop) - ScaleInt(ButtonsHeight)) / ScaleInt(LineHeight) - 1;
}

// -1 the way up, 0.. an entry, -2 nothing.
int LineAt(const Chooser& c, int y) {
  if (y < ScaleInt(ListTop)) return -2;
  const int line = (y - ScaleInt(ListTop)) / ScaleInt(LineHeight);
  if (line == 0) return c.folder == "/" ? -2 : -1;
  const int entry = c.first + line - 1;
  // The test against Lines() keeps the strip with the buttons from counting as further entries
  // when the list is long.
  return line <= Lines() && entry < static_cast<int>(c.entries.size()) ? entry : -2;
}

// Takes the line's place on screen, 0 being the way up, not an index into entries.
RECT LineRect(int line) {
  const int top = ScaleInt(ListTop) + line * ScaleInt(LineHeight);
  return {ScaleInt(16), top, ScaleInt(Width) - ScaleInt(16), top + ScaleInt(LineHeight)};
}

RECT ChooseButton() {
  const int top = ScaleInt(Height) - ScaleInt(44);
  return {ScaleInt(Width) - ScaleInt(256), top, ScaleInt(Width) - ScaleInt(112), top + ScaleInt(30)};
}

RECT CancelButton() {
  const int top = ScaleInt(Height) - ScaleInt(44);
  return {ScaleInt(Width) - ScaleInt(100), top, ScaleInt(Width) - ScaleInt(16), top + ScaleInt(30)};
}

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

HFONT Font(int size, int weight) {
  return CreateFontA(ScaleInt(size), 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, UiFontFace);
}

// The first conversion only measures and the second fills the buffer. The size is passed
// explicitly, so length counts no terminator, and an empty text gives length 0.
void Utf8Text(HDC hdc, const std::string& text, RECT box, COLORREF ink) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string wide(static_cast<size_t>(length), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), wide.data(), length);
  SetTextColor(hdc, ink);
  DrawTextW(hdc, wide.c_str(), length, &box, LineFlags);
}

void AnsiText(HDC hdc, const char* text, RECT box, COLORREF ink, UINT extra = 0) {
  SetTextColor(hdc, ink);
  DrawTextA(hdc, text, -1, &box, LineFlags | extra);
}

// Covers the whole client area itself, since WM_ERASEBKGND erases nothing. Without a state it
// stops after the blank frame.
void Paint(HWND hwnd) {
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  Chooser* c = ChooserOf(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  PaintTools tools{hdc};
  UsePen(tools, ScaleStroke(1.0), Frame);
  UseBrush(tools, White);
  Rectangle(hdc, 0, 0, client.right, client.bottom);
  if (!c) return;
  SetBkMode(hdc, TRANSPARENT);
  ScopedFont title(Font(17, 700));
  {
    ScopedSelect select(hdc, title);
    AnsiText(hdc, "选择文件夹", {ScaleInt(16), ScaleInt(10), client.right, ScaleInt(40)}, Ink);
  }
  ScopedFont body(Font(14, 400));
  ScopedSelect select(hdc, body);
  Utf8Text(hdc, c->folder, {ScaleInt(16), ScaleInt(40), client.right - ScaleInt(16), ScaleInt(68)}, GreyInk);
  for (int line = 0; line <= Lines(); ++line) {
    const int entry = line == 0 ? -1 : c->first + line - 1;
    if (line == 0 && c->folder == "/") continue;
    if (entry >= static_cast<int>(c->entries.size())) break;
    const RECT box = LineRect(line);
    if (c->lit == entry) {
      UseNullPen(tools);
      UseBrush(tools, Lit);
      // With a null pen Rectangle fills one pixel less to the right and below; the + 1 makes up
      // for it.
      Rectangle(hdc, box.left, box.top, box.right + 1, box.bottom + 1);
    }
    RECT text = box;
    text.left += ScaleInt(8);
    if (entry < 0) {
      AnsiText(hdc, "↑ 上一级", text, Ink);
    } else {
      Utf8Text(hdc, c->entries[entry] + "/", text, Ink);
    }
  }
  const RECT choose = ChooseButton(), cancel = CancelButton();
  UseNullPen(tools);
  UseBrush(tools, AccentRed);
  RoundRect(hdc, choose.left, choose.top, choose.right, choose.bottom, ScaleInt(28), ScaleInt(28));
  UsePen(tools, ScaleStroke(1.0), Frame);
  UseBrush(tools, White);
  RoundRect(hdc, cancel.left, cancel.top, cancel.right, cancel.bottom, ScaleInt(28), ScaleInt(28));
  AnsiText(hdc, "选择此文件夹", choose, White, DT_CENTER);
  AnsiText(hdc, "取消", cancel, Ink, DT_CENTER);
}

// DestroyWindow sends WM_DESTROY before it returns, and that deletes the Chooser: nothing may
// touch the state after this call.
void Close(HWND hwnd) { DestroyWindow(hwnd); }

void OnPress(HWND hwnd, Chooser& c, int x, int y) {
  if (Inside(ChooseButton(), x, y)) {
    // Copied out first, because Close deletes c and FolderChosen runs after it.
    const HWND page = c.page;
    const std::string key = c.key, folder = c.folder;
    Close(hwnd);
    FolderChosen(page, key.c_str(), folder);
    return;
  }
  if (Inside(CancelButton(), x, y)) {
    Close(hwnd);
    return;
  }
  const int line = LineAt(c, y);
  if (line == -1) Show(c, fs::path(c.folder).parent_path().string());
  // The new path is a finished string before Show clears entries, so it may be built from one of
  // them.
  if (line >= 0) Show(c, (fs::path(c.folder) / c.entries[line]).string());
  // The lines under the pointer have changed; none is lit until the mouse moves again.
  c.lit = -2;
  InvalidateRect(hwnd, nullptr, FALSE);
}

void OnWheel(HWND hwnd, Chooser& c, WPARAM wParam) {
  const int notches = static_cast<short>(HIWORD(wParam)) / 120;
  // The furthest first entry that still fills the view: 20 entries with 7 in view give 13. A list
  // that fits gives 0 and doesn't scroll.
  const int last = std::max(0, static_cast<int>(c.entries.size()) - Lines());
  // Turning the wheel towards the user gives a negative delta, so one notch of -120 moves first
  // from 0 to 3.
  c.first = std::clamp(c.first - notches * 3, 0, last);
  InvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace

// Opens a chooser centred on the page, starting at the given folder. Returns null when one is
// already open, and that one is left as it is.
HWND OpenFolderChooser(HWND page, const char* key, const std::string& start) {
  if (OpenChooser && IsWindow(OpenChooser)) return nullptr;
  RECT client;
  GetClientRect(page, &client);
  const int width = ScaleInt(Width), height = ScaleInt(Height);
  // The max keeps the top left corner on the page when the page is smaller than the chooser.
  HWND chooser = CreateWindowExA(
      0, FolderChooserClass, "", WS_CHILD | WS_VISIBLE, std::max(0, (client.right - width) / 2),
      std::max(0, (client.bottom - height) / 2), width, height, page, nullptr,
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(page, GWLP_HINSTANCE)), nullptr);
  auto* c = new Chooser;
  c->page = page;
  c->key = key;
  // A folder not made yet (the download folder before the first download) opens where it would be.
  std::error_code error;
  // Climbs until a folder that exists is found: with only "/home/a" there, "/home/a/x/y" opens
  // "/home/a". The root has no relative part, which ends the loop.
  fs::path at = fs::path(start).lexically_normal();
  while (at.has_relative_path() && !fs::is_directory(at, error)) at = at.parent_path();
  // An empty or relative start opens the root.
  Show(*c, at.is_absolute() ? at.string() : "/");
  // The window gets its state only once Show has filled it; messages before this line find none
  // and are passed over.
  SetWindowLongPtrA(chooser, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c));
  OpenChooser = chooser;
  InvalidateRect(chooser, nullptr, TRUE);
  return chooser;
}

HWND OpenedFolderChooser() { return OpenChooser && IsWindow(OpenChooser) ? OpenChooser : nullptr; }

std::string ChooserFolder(HWND chooser) {
  const Chooser* c = chooser ? ChooserOf(chooser) : nullptr;
  return c ? c->folder : "";
}

LRESULT CALLBACK FolderChooserProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Chooser* c = ChooserOf(hwnd);
  switch (msg) {
    case WM_DESTROY:
      // Frees the place for the next chooser, then drops the state and clears the pointer so that
      // later messages to this window find null.
      if (OpenChooser == hwnd) OpenChooser = nullptr;
      delete c;
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Claims the erase as done; Paint fills everything, which avoids a flicker.
      return 1;
    case WM_LBUTTONDOWN:
      if (c) OnPress(hwnd, *c, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSEMOVE:
      // Repaints only when the pointer reaches another line, not on each move.
      if (c && LineAt(*c, GET_Y_LPARAM(lParam)) != c->lit) {
        c->lit = LineAt(*c, GET_Y_LPARAM(lParam));
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_MOUSEWHEEL:
      if (c) OnWheel(hwnd, *c, wParam);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}
