// Popup menus: a list of items drawn in a top-level window of class
// "#32768" and a loop of its own while it is up. The keyboard stays with the
// owner, as with Win32's menus, so the loop takes the keys whatever window
// they were meant for; the mouse is captured, so a press outside closes it.
// An MF_POPUP item opens its submenu beside it, in a window of its own, while
// the first window keeps the capture for all of them.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace user {
namespace {

// Keeps popup menus as lists of items, draws them and runs the modal loop in which one is chosen.
// TrackPopupMenu sets up the shared Tracking state, captures the mouse and stays in RunMenuLoop
// until done is set. Keys go straight from the loop to OnMenuKey, while mouse and paint messages
// come through PopupMenuProc. Both kinds of input can reach Choose or Finish, and Finish leaves
// the command that TrackPopupMenu reads after the loop.
struct MenuItem {
  UINT flags;
  // For an MF_POPUP item this holds the submenu's HMENU instead of a command.
  UINT_PTR id;
  std::string text;  // ANSI
};

struct Menu {
  std::vector<MenuItem> items;
};

// One open menu window: the first, then each submenu opened from it.
struct Level {
  Menu* menu = nullptr;
  HWND window = nullptr;
  // Index into menu->items, or -1 while nothing is selected; separators and greyed items are never
  // stored here.
  int selected = -1;
};

// The open menu: at most one at a time.
struct Tracking {
  std::vector<Level> levels;
  bool done = false;
  // Stays 0 when the menu is cancelled, so an item whose id is 0 looks the same as no choice.
  UINT_PTR command = 0;
  bool rightButton = false;
  HWND owner = nullptr;
};

// 96-DPI layout, scaled with the display.
constexpr int Padding = 4;
constexpr int ItemHeight = 32;
constexpr int SeparatorHeight = 9;
constexpr int TextLeft = 24;
constexpr int TextRight = 40;
constexpr int MinimumWidth = 140;
constexpr int FontHeight = 18;
constexpr COLORREF Face = RGB(255, 255, 255);
constexpr COLORREF Border = RGB(210, 210, 210);
constexpr COLORREF Selection = RGB(242, 242, 243);
constexpr COLORREF Ink = RGB(50, 50, 50);
constexpr COLORREF GreyInk = RGB(190, 190, 190);
constexpr COLORREF SeparatorInk = RGB(230, 230, 230);

// Owns each menu until DestroyMenu erases it. The handle given out is the object's own address, so
// a Menu must stay at that address while the handle is in use.
std::set<std::unique_ptr<Menu>>& Menus() {
  static std::set<std::unique_ptr<Menu>> menus;
  return menus;
}

Tracking& Track() {
  static Tracking tracking;
  return tracking;
}

// Compares addresses without following the handle, so an unknown handle gives nullptr.
Menu* FindMenu(HMENU handle) {
  for (const auto& menu : Menus()) {
    if (reinterpret_cast<HMENU>(menu.get()) == handle) return menu.get();
  }
  return nullptr;
}

// Multiplies before dividing and drops the fraction: 32 becomes 48 at 144 DPI, and 9 becomes 11 at
// 120. Row heights are scaled one by one and then added, so that measuring, hit testing and
// painting agree to the pixel.
int Scaled(int value) { return value * backend::Current().dpi() / 96; }

bool IsSeparator(const MenuItem& item) { return item.flags & MF_SEPARATOR; }
bool IsSubmenu(const MenuItem& item) { return item.flags & MF_POPUP; }
bool IsChoosable(const MenuItem& item) {
  return !IsSeparator(item) && !(item.flags & (MF_GRAYED | MF_DISABLED));
}
int HeightOf(const MenuItem& item) { return Scaled(IsSeparator(item) ? SeparatorHeight : ItemHeight); }

HFONT MenuFont() {
  return CreateFontA(Scaled(FontHeight), 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                     "Microsoft YaHei");
}

// Measures with the font that PaintMenu uses. At 96 DPI a widest text of 100 pixels gives 100 + 24
// + 40 = 164, while one of 60 gives 124 and falls back to the minimum of 140.
SIZE MenuSize(const Menu& menu) {
  HDC hdc = CreateCompatibleDC(nullptr);
  HFONT font = MenuFont();
  HGDIOBJ previous = SelectObject(hdc, font);
  int width = Scaled(MinimumWidth), height = 2 * Scaled(Padding);
  for (const MenuItem& item : menu.items) {
    SIZE text{};
    GetTextExtentPoint32A(hdc, item.text.c_str(), static_cast<int>(item.text.size()), &text);
    width = std::max(width, text.cx + Scaled(TextLeft + TextRight));
    height += HeightOf(item);
  }
  SelectObject(hdc, previous);
  DeleteObject(font);
  DeleteDC(hdc);
  return {width, height};
}

// The item under a point of the level's window, or -1.
int ItemAt(const Level& level, int x, int y) {
  RECT client;
  GetClientRect(level.window, &client);
  if (x < 0 || x >= client.right) return -1;
  int top = Scaled(Padding);
  const auto& items = level.menu->items;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    // Separators and greyed items are returned as well, so callers test IsChoosable themselves. A
    // point in the padding above or below the rows matches nothing.
    if (y >= top && y < top + HeightOf(items[i])) return i;
    top += HeightOf(items[i]);
  }
  return -1;
}

int ItemTop(const Level& level, int index) {
  int top = Scaled(Padding);
  for (int i = 0; i < index; ++i) top += HeightOf(level.menu->items[i]);
  return top;
}

Level& Deepest() { return Track().levels.back(); }

// Closes the submenus opened below level `depth`.
void CloseBelow(size_t depth) {
  auto& levels = Track().levels;
  while (levels.size() > depth + 1) {
    DestroyWindow(levels.back().window);
    levels.pop_back();
  }
}

HWND CreateMenuWindow(const Menu& menu, int x, int y, HWND owner);

// Opens the submenu of the level's selected item beside it.
void OpenSubmenu(size_t depth) {
  CloseBelow(depth);
  Level& level = Track().levels[depth];
  if (level.selected < 0) return;
  const MenuItem& item = level.menu->items[level.selected];
  Menu* sub = FindMenu(reinterpret_cast<HMENU>(item.id));
  if (!IsSubmenu(item) || !sub || sub->items.empty()) return;
  RECT box;
  GetWindowRect(level.window, &box);
  // Overlaps the parent by 2 and lines the submenu's first row up with the selected one. At 96
  // DPI, with the second item selected under a plain first one, ItemTop is 4 + 32 = 36; less the
  // padding, the window starts 32 below the parent's top and its first row at 36.
  HWND window = CreateMenuWindow(*sub, box.right - Scaled(2),
                                 box.top + ItemTop(level, level.selected) - Scaled(Padding), Track().owner);
  // May move the vector's storage, so the level reference above must not be used after it.
  Track().levels.push_back({sub, window, -1});
}

void Select(size_t depth, int index) {
  Level& level = Track().levels[depth];
  if (level.selected == index) return;
  level.selected = index;
  InvalidateRect(level.window, nullptr, TRUE);
  CloseBelow(depth);
}

// The next choosable item of the deepest menu from its selection in `step`'s direction, wrapping.
void MoveSelection(int step) {
  const size_t depth = Track().levels.size() - 1;
  const auto& items = Deepest().menu->items;
  const int count = static_cast<int>(items.size());
  // Starts one step outside the list when nothing is selected: with 5 items, down goes from -1 to
  // 0, and up from 5 to (5 - 1 + 5) % 5 = 4.
  int at = Deepest().selected < 0 ? (step > 0 ? -1 : count) : Deepest().selected;
  for (int tried = 0; tried < count; ++tried) {
    at = (at + step + count) % count;
    if (IsChoosable(items[at])) {
      Select(depth, at);
      return;
    }
  }
}

void Finish(UINT_PTR command) {
  Track().command = command;
  Track().done = true;
}

void Choose(size_t depth, int index) {
  const auto& items = Track().levels[depth].menu->items;
  if (index < 0 || !IsChoosable(items[index])) return;
  if (!IsSubmenu(items[index])) return Finish(items[index].id);
  // Works from the level's selection and not from index, so a submenu's item must be selected
  // before it is chosen.
  OpenSubmenu(depth);
  // An unknown or empty submenu opens no level; without this test the step would move the
  // selection in the parent.
  if (Track().levels.size() > depth + 1) MoveSelection(1);
}

void OnMenuKey(WPARAM key) {
  const size_t depth = Track().levels.size() - 1;
  switch (key) {
    case VK_DOWN:
      MoveSelection(1);
      break;
    case VK_UP:
      MoveSelection(-1);
      break;
    case VK_RIGHT:
      if (Deepest().selected >= 0 && IsSubmenu(Deepest().menu->items[Deepest().selected]))
        Choose(depth, Deepest().selected);
      break;
    case VK_RETURN:
      Choose(depth, Deepest().selected);
      break;
    case VK_LEFT:
      if (depth > 0) CloseBelow(depth - 1);
      break;
    case VK_ESCAPE:
      if (depth > 0) {
        CloseBelow(depth - 1);
      } else {
        Finish(0);
      }
      break;
  }
}

void PaintItem(HDC hdc, const MenuItem& item, RECT row, bool selected) {
  if (IsSeparator(item)) {
    const int y = (row.top + row.bottom) / 2;
    HBRUSH line = CreateSolidBrush(SeparatorInk);
    RECT rule = {row.left + Scaled(8), y, row.right - Scaled(8), y + 1};
    FillRect(hdc, &rule, line);
    DeleteObject(line);
    return;
  }
  if (selected && IsChoosable(item)) {
    HBRUSH lit = CreateSolidBrush(Selection);
    FillRect(hdc, &row, lit);
    DeleteObject(lit);
  }
  const COLORREF ink = IsChoosable(item) ? Ink : GreyInk;
  SetTextColor(hdc, ink);
  RECT text = {row.left + Scaled(TextLeft), row.top, row.right, row.bottom};
  DrawTextA(hdc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (!IsSubmenu(item)) return;
  // The submenu's arrow: a small triangle pointing right at the row's end.
  const int mid = (row.top + row.bottom) / 2, half = Scaled(4), right = row.right - Scaled(14);
  const POINT arrow[3] = {{right - half, mid - half}, {right, mid}, {right - half, mid + half}};
  HBRUSH fill = CreateSolidBrush(ink);
  HPEN pen = CreatePen(PS_SOLID, 1, ink);
  HGDIOBJ oldBrush = SelectObject(hdc, fill);
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  Polygon(hdc, arrow, 3);
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  DeleteObject(fill);
  DeleteObject(pen);
}

void PaintMenu(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH face = CreateSolidBrush(Face);
  HBRUSH border = CreateSolidBrush(Border);
  FillRect(hdc, &client, face);
  FrameRect(hdc, &client, border);
  DeleteObject(face);
  DeleteObject(border);
  const Level* level = nullptr;
  for (const Level& open : Track().levels) {
    if (open.window == hwnd) level = &open;
  }
  if (level) {
    HFONT font = MenuFont();
    HGDIOBJ previous = SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    int top = Scaled(Padding);
    const auto& items = level->menu->items;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      RECT row = {1, top, client.right - 1, top + HeightOf(items[i])};
      PaintItem(hdc, items[i], row, i == level->selected);
      top = row.bottom;
    }
    SelectObject(hdc, previous);
    DeleteObject(font);
  }
  EndPaint(hwnd, &ps);
}

// Captured by the first window: every mouse message comes here, over a submenu or outside too.
void OnMenuMouse(UINT msg, LPARAM lParam) {
  // Coordinates are relative to the first window's client area even when the pointer is over a
  // submenu, so they go through screen coordinates to be tested against each window.
  POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ClientToScreen(Track().levels.front().window, &at);
  // The deepest window under the point: submenus lie over their parents.
  int depth = -1;
  POINT local{};
  for (int d = static_cast<int>(Track().levels.size()) - 1; d >= 0 && depth < 0; --d) {
    RECT box;
    GetWindowRect(Track().levels[d].window, &box);
    if (at.x >= box.left && at.x < box.right && at.y >= box.top && at.y < box.bottom) {
      depth = d;
      local = {at.x - box.left, at.y - box.top};
    }
  }
  const int item = depth >= 0 ? ItemAt(Track().levels[depth], local.x, local.y) : -1;
  switch (msg) {
    case WM_MOUSEMOVE:
      if (depth < 0) break;
      // Without this, each small movement on a selected submenu item would close its window and
      // open it again.
      if (item >= 0 && item == Track().levels[depth].selected) break;
      // A separator, a greyed item or the padding clears the selection, which also closes the
      // submenus below this window.
      Select(depth, item >= 0 && IsChoosable(Track().levels[depth].menu->items[item]) ? item : -1);
      if (item >= 0 && IsSubmenu(Track().levels[depth].menu->items[item])) OpenSubmenu(depth);
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (depth < 0) Finish(0);
      break;
    case WM_LBUTTONUP:
      if (depth >= 0) Choose(depth, item);
      break;
    case WM_RBUTTONUP:
      if (depth >= 0 && Track().rightButton) Choose(depth, item);
      break;
  }
}

HWND CreateMenuWindow(const Menu& menu, int x, int y, HWND owner) {
  const SIZE size = MenuSize(menu);
  const RECT screen = backend::Current().workArea();
  // max comes last, so the left and top edges win when a menu is larger than the work area. On one
  // from 0 to 1920, a 140-wide menu asked for at 1900 moves to 1780.
  x = std::max<int>(screen.left, std::min<int>(x, screen.right - size.cx));
  y = std::max<int>(screen.top, std::min<int>(y, screen.bottom - size.cy));
  HWND window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "#32768", "", WS_POPUP, x, y, size.cx,
                                size.cy, owner, nullptr, nullptr, nullptr);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  return window;
}

// Takes in WM_KEYUP and WM_CHAR too; the loop drops these, so the owner does not act on the rest
// of a key press the menu used.
bool IsKey(UINT msg) { return msg >= WM_KEYDOWN && msg <= 0x0109; }

// The menu's own loop, until a choice, a cancel, or the end of the program.
void RunMenuLoop() {
  MSG msg{};
  while (!Track().done) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // GetMessageA has already taken WM_QUIT off the queue, so it is posted again for the loop
      // outside.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (IsKey(msg.message)) {
      if (msg.message == WM_KEYDOWN) OnMenuKey(msg.wParam);
      continue;
    }
    DispatchMessageA(&msg);
    HWND first = Track().levels.front().window;
    // Losing the capture, or the window, counts as a cancel: without the capture a press outside
    // would no longer reach the menu.
    if (!IsWindow(first) || GetCapture() != first) Finish(0);
  }
}

}  // namespace

LRESULT PopupMenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintMenu(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The second press of a quick pair arrives as a double click and has to count as a press, or
      // it would not close the menu from outside.
      OnMenuMouse(msg == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : msg, lParam);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace user

HMENU CreatePopupMenu() {
  auto menu = std::make_unique<user::Menu>();
  HMENU handle = reinterpret_cast<HMENU>(menu.get());
  user::Menus().insert(std::move(menu));
  return handle;
}

BOOL AppendMenuA(HMENU handle, UINT flags, UINT_PTR id, LPCSTR text) {
  user::Menu* menu = user::FindMenu(handle);
  if (!menu) return FALSE;
  menu->items.push_back({flags, id, (flags & MF_SEPARATOR) || !text ? "" : text});
  return TRUE;
}

// A menu's submenus go with it, as Win32's do.
BOOL DestroyMenu(HMENU handle) {
  for (auto it = user::Menus().begin(); it != user::Menus().end(); ++it) {
    if (reinterpret_cast<HMENU>(it->get()) != handle) continue;
    // Gathered first because erase frees the items. With the parent already gone, a submenu that
    // refers back to it finds nothing and the recursion ends.
    std::vector<HMENU> submenus;
    for (const user::MenuItem& item : (*it)->items) {
      if (user::IsSubmenu(item)) submenus.push_back(reinterpret_cast<HMENU>(item.id));
    }
    user::Menus().erase(it);
    for (HMENU submenu : submenus) DestroyMenu(submenu);
    return TRUE;
  }
  return FALSE;
}

// Returns the chosen command with TPM_RETURNCMD (0 for none); otherwise posts
// it to the owner as WM_COMMAND and returns whether there was one.
BOOL TrackPopupMenu(HMENU handle, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  user::Menu* menu = user::FindMenu(handle);
  // Levels that are not empty mean a menu is already up, and a second one would overwrite the
  // shared Tracking.
  if (!menu || menu->items.empty() || !user::Track().levels.empty()) return FALSE;
  user::Tracking& track = user::Track();
  track = user::Tracking{{}, false, 0, (flags & TPM_RIGHTBUTTON) != 0, owner};
  track.levels.push_back({menu, user::CreateMenuWindow(*menu, x, y, owner), -1});
  HWND first = track.levels.front().window;
  // Has to come before the loop, which cancels once it sees that the first window lacks the
  // capture.
  SetCapture(first);
  user::RunMenuLoop();
  user::CloseBelow(0);
  if (GetCapture() == first) ReleaseCapture();
  DestroyWindow(first);
  // Copied out before the reset, which also empties levels and so lets the next menu open.
  const UINT_PTR command = track.command;
  track = user::Tracking{};
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(command);
  if (command && !(flags & TPM_NONOTIFY)) PostMessageA(owner, WM_COMMAND, command, 0);
  return command != 0;
}
