// Creating and destroying windows, their longs, texts and rectangles.
#include <algorithm>

#include "platform/backend/backend.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/icon.h"
#include "platform/user/classes.h"
#include "platform/user/input.h"
#include "platform/user/layered_internal.h"
#include "platform/user/messages_internal.h"
#include "platform/user/paint_internal.h"
#include "platform/user/text_convert.h"
#include "platform/user/timers.h"
#include "platform/user/user.h"

namespace user {
namespace {

constexpr int kDefaultWidthDivisor = 2;

// Turns the requested position and size into a rectangle. CW_USEDEFAULT in x also decides y, and
// in width also decides height; a child then gets zeros, a top-level window half the work area,
// centred.
RECT InitialRect(DWORD style, int x, int y, int width, int height) {
  if (style & WS_CHILD) {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    return RECT{x, y, x + width, y + height};
  }
  RECT work = backend::Current().workArea();
  if (width == CW_USEDEFAULT) {
    width = (work.right - work.left) / kDefaultWidthDivisor;
    height = (work.bottom - work.top) / kDefaultWidthDivisor;
  }
  // Centring needs the final size, so this comes second. In a work area 1920 wide starting at 0, a
  // default width of 960 gives x = 480. A window larger than the work area starts at its left or
  // top edge.
  if (x == CW_USEDEFAULT) {
    x = work.left + std::max(0, (work.right - work.left - width) / 2);
    y = work.top + std::max(0, (work.bottom - work.top - height) / 2);
  }
  return RECT{x, y, x + width, y + height};
}

// The class's large icon as the backend window's icon.
void SetWindowIcon(Window* w) {
  constexpr int kIconSize = 64;
  std::vector<uint32_t> argb;
  int width = 0, height = 0;
  if (!w->windowClass->icon || !gdi::IconPixels(w->windowClass->icon, kIconSize, argb, width, height)) return;
  backend::Current().setIcon(w->top->native, argb.data(), width, height);
}

// Expects the record's rectangle, styles and text to be set already, because the surface and the
// backend window are made from them.
void AttachTopLevelParts(Window* w) {
  w->top = std::make_unique<TopLevelParts>();
  w->top->dirty = EmptyRegion();
  ResizeSurface(w);
  std::string title = Utf8FromAnsi(w->text);
  // Tooltips and menus are placed by the program over everything; a layered
  // pop-up is a desktop window the user places, which the window manager keeps.
  bool tooltip = (w->style & WS_POPUP) && (w->exStyle & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)) &&
                 !(w->exStyle & WS_EX_LAYERED);
  backend::WindowSpec spec{w->rect.left, w->rect.top, w->width(), w->height(), tooltip, title.c_str()};
  spec.topmost = w->exStyle & WS_EX_TOPMOST;
  spec.toolWindow = w->exStyle & WS_EX_TOOLWINDOW;
  w->top->native = backend::Current().createWindow(spec);
  SetWindowIcon(w);
}

// WM_DESTROY reaches a parent before its children, so its handler can still use them. Handlers may
// change the tree, hence the copied list and the fresh lookups.
void SendDestroy(HWND hwnd) {
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  Window* w = Find(hwnd);
  if (!w) return;
  std::vector<HWND> children = w->children;
  for (HWND child : children) {
    if (Find(child)) SendDestroy(child);
  }
}

// Marks the whole subtree before WM_DESTROY goes out, so a handler calling DestroyWindow on one of
// these windows gets FALSE and does not start a second teardown.
void MarkDestroying(Window* w) {
  w->destroying = true;
  for (HWND child : w->children) MarkDestroying(Find(child));
}

// Frees the subtree from the leaves up. Each child removes itself from this window's list, so the
// loop walks a copy.
void Release(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  std::vector<HWND> children = w->children;
  for (HWND child : children) Release(child);
  SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
  // The WM_NCDESTROY handler ran in between, so the old pointer cannot be relied on.
  w = Find(hwnd);
  if (!w) return;
  KillTimersOf(hwnd);
  ForgetInputOf(hwnd);
  ForgetMessagesOf(hwnd);
  if (w->region) DeleteObject(w->region);
  if (w->top) backend::Current().destroyWindow(w->top->native);
  // A top-level window has a null parent, for which Find gives null, and skips this step.
  if (Window* parent = Find(w->parent)) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
  }
  RemoveWindow(hwnd);
}

// Builds the record, enters it in the tree, then sends WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE
// before showing the window. A handler may destroy the window at any of these, so it is looked up
// again after each and the result is null if it is gone. An unknown class, or a child without a
// live parent, fails before a record is made.
HWND Create(DWORD exStyle, const char* className, const std::string& name, DWORD style, int x, int y,
            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  const WindowClass* wc = FindClass(className);
  if (!wc) return nullptr;
  const bool messageOnly = parent == HWND_MESSAGE;
  if (messageOnly) {
    parent = nullptr;
    // Without WS_CHILD the null parent passes the check below, and without WS_VISIBLE the last
    // step does not show the window.
    style &= ~(WS_CHILD | WS_VISIBLE);
  }
  bool child = style & WS_CHILD;
  Window* parentWindow = Find(parent);
  if (child && !parentWindow) return nullptr;

  auto record = std::make_unique<Window>();
  Window* w = record.get();
  w->windowClass = wc;
  w->proc = wc->proc;
  // The visible bit waits for ShowWindow at the end, so creation handlers run on a window that
  // still counts as hidden.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->instance = instance;
  w->rect = InitialRect(style, x, y, width, height);
  if (child) {
    w->parent = parent;
    // For a child the menu argument carries the control id.
    w->id = reinterpret_cast<LONG_PTR>(menu);
  } else if (parentWindow) {
    // Ownership moves up to the top-level window: a pop-up created from a button belongs to the
    // window holding that button.
    w->owner = TopLevelOf(parentWindow)->handle;
  }
  w->text = name;
  w->messageOnly = messageOnly;
  // The tree takes over the record without moving the object, so w stays valid.
  HWND hwnd = AddWindow(std::move(record));
  if (child) {
    parentWindow->children.push_back(hwnd);
  } else if (!messageOnly) {
    AttachTopLevelParts(w);
  }

  // Handlers see the values as requested, with CW_USEDEFAULT and WS_VISIBLE still in them; the
  // resolved rectangle is in the record.
  CREATESTRUCTA cs{param,        instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                   name.c_str(), className, exStyle};
  // WM_NCCREATE refuses with 0, WM_CREATE with -1. If the handler has already destroyed the
  // window, the DestroyWindow call finds nothing and returns FALSE.
  if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) || !Find(hwnd)) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || !Find(hwnd)) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  w = Find(hwnd);
  SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->width(), w->height()));
  if ((w = Find(hwnd))) SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
  if (Find(hwnd) && (style & WS_VISIBLE)) ShowWindow(hwnd, SW_SHOW);
  return Find(hwnd) ? hwnd : nullptr;
}

}  // namespace
}  // namespace user

using user::Find;

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return user::Create(exStyle, className, windowName ? windowName : "", style, x, y, width, height, parent,
                      menu, instance, param);
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // Wide callers share the ANSI path: handlers get a CREATESTRUCTA, and the record keeps ANSI
  // text.
  std::string ansiClass = user::AnsiFromWide(className);
  return user::Create(exStyle, ansiClass.c_str(), user::AnsiFromWide(windowName), style, x, y, width, height,
                      parent, menu, instance, param);
}

// Destroys owned windows first, then hides this one, sends WM_DESTROY down its subtree and frees
// it. An unknown handle, or a window already being destroyed, gives FALSE.
BOOL DestroyWindow(HWND hwnd) {
  user::Window* w = Find(hwnd);
  if (!w || w->destroying) return FALSE;
  // Owned handles are collected first, because destroying them changes the list being walked.
  std::vector<HWND> owned;
  for (HWND top : user::TopLevelOrder()) {
    if (Find(top)->owner == hwnd) owned.push_back(top);
  }
  for (HWND top : owned) DestroyWindow(top);

  // Destroying an owned window runs handlers that may have destroyed this one too; the job is then
  // done.
  w = Find(hwnd);
  if (!w) return TRUE;
  HWND topHandle = user::TopLevelOf(w)->handle;
  // Measured before hiding, since a hidden window gives an empty area. It is in surface pixels, so
  // it outlives the record.
  user::Region uncovered = w->parent && user::IsShown(w) ? user::WindowArea(w) : user::EmptyRegion();
  user::MarkDestroying(w);
  if (w->parent) {
    w->style &= ~WS_VISIBLE;
  } else if (!w->messageOnly) {
    ShowWindow(hwnd, SW_HIDE);
  }
  user::SendDestroy(hwnd);
  user::Release(hwnd);
  // For a child, the surviving top-level window repaints what the child covered. A top-level
  // window finds nothing here, its own record being gone.
  if (user::Window* top = Find(topHandle)) user::InvalidateSurfaceArea(top, uncovered.get());
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

HWND GetParent(HWND hwnd) {
  user::Window* w = Find(hwnd);
  if (!w) return nullptr;
  // Only children have a parent set, so a top-level window reports its owner, or null without one.
  return w->parent ? w->parent : w->owner;
}

int GetDlgCtrlID(HWND hwnd) {
  user::Window* w = Find(hwnd);
  return w && w->parent ? static_cast<int>(w->id) : 0;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  user::Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA:
      return w->userData;
    default:
      return 0;
  }
}

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) {
  user::Window* w = Find(hwnd);
  if (!w || !w->windowClass || index != GCLP_HCURSOR) return 0;
  return reinterpret_cast<ULONG_PTR>(w->windowClass->cursor);
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  user::Window* w = Find(hwnd);
  if (!w) return 0;
  // Read before the switch overwrites it: code that replaces a window procedure needs the old one
  // to pass messages on.
  LONG_PTR previous = GetWindowLongPtrA(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC:
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_HINSTANCE:
      w->instance = reinterpret_cast<HINSTANCE>(value);
      break;
    case GWLP_ID:
      w->id = value;
      break;
    case GWL_STYLE:
      w->style = static_cast<DWORD>(value);
      break;
    case GWL_EXSTYLE:
      w->exStyle = static_cast<DWORD>(value);
      // The new bits are already stored, and the old ones are passed along so that the two can be
      // compared.
      user::ExStyleChanged(w, static_cast<DWORD>(previous));
      break;
    case GWLP_USERDATA:
      w->userData = value;
      break;
    default:
      return 0;
  }
  return previous;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!Find(hwnd)) return FALSE;
  // The window procedure does the work, so a control can handle its text in its own way. Null
  // becomes an empty text.
  return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int maxCount) {
  if (!Find(hwnd) || !buffer || maxCount <= 0) return 0;
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, maxCount, reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hwnd) {
  if (!Find(hwnd)) return 0;
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  user::Window* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  // A child's rect is relative to its parent, so the screen position is summed up through the
  // ancestors.
  POINT origin = user::ScreenOrigin(w);
  *rect = RECT{origin.x, origin.y, origin.x + w->width(), origin.y + w->height()};
  return TRUE;
}

// No window has a frame here: the client area is the whole window.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
  user::Window* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->width(), w->height()};
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  user::Window* w = Find(hwnd);
  if (!w || !point) return FALSE;
  // With no frame, the client area starts at the window's own corner. For a child at 10,20 in a
  // top-level window at 100,100, screen point 115,130 becomes 5,10.
  POINT origin = user::ScreenOrigin(w);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  user::Window* w = Find(hwnd);
  if (!w || !point) return FALSE;
  POINT origin = user::ScreenOrigin(w);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

// The window owns the region from now on and deletes it when replaced.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  user::Window* w = Find(hwnd);
  if (!w) return 0;
  // Taken before the swap: what the old shape covered and the new one gives up must be repainted
  // too.
  user::Region before = user::IsShown(w) ? user::WindowArea(w) : user::EmptyRegion();
  // Setting the same region again must not delete it, as the window keeps using it. A null region
  // drops the shape and restores the full rectangle.
  if (w->region && w->region != region) DeleteObject(w->region);
  w->region = region;
  if (redraw) {
    user::InvalidateSurfaceArea(user::TopLevelOf(w), before.get());
    user::Invalidate(w, nullptr, true);
  }
  return 1;
}
