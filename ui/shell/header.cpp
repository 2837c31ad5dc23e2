/*
 * Builds the header's child windows from the outside in, since each needs its parent's handle, and
 * answers the mouse on the header's free parts. The logo, magnifier and group buttons are STATIC
 * windows whose procedure is replaced after creation. The header and the button group are entered
 * in WindowTable, where other code finds them by id. Hit tests travel upward, from button to group
 * to header, and the header turns them into a move command for the main window. The custom window
 * classes must be registered before BuildHeader runs.
 */
#include "ui/shell/header.h"
#include "base/display_scale.h"
#include "base/window_table.h"
#include "ui/shell/caption_buttons.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/theme.h"
#include "ui/shell/window_ids.h"

static constexpr DWORD ChildStyle = WS_CHILD | WS_VISIBLE;
static constexpr DWORD SearchEditStyle = WS_CHILD | WS_VISIBLE | ES_WANTRETURN | ES_AUTOHSCROLL;
// SC_MOVE is 0xF010 and HTCAPTION is 2; the low bits make the move follow the mouse as if a title
// bar had been pressed.
static constexpr WPARAM DragMainWindow = SC_MOVE | HTCAPTION;  // 0xF012
static constexpr int SearchFontWeight = 550;
static const char HiddenButtonName[] = "clsoe_btn";

// Children take the module instance from their parent, which is why BuildHeader leaves its own
// instance argument unnamed.
static HINSTANCE InstanceOf(HWND window) {
  return reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
}

static HWND CreateChildA(const char* className, const char* name, HWND parent, int x, int y, int width,
                         int height) {
  return CreateWindowExA(0, className, name, ChildStyle, x, y, width, height, parent, nullptr,
                         InstanceOf(parent), nullptr);
}

static HWND CreateChildW(const WCHAR* className, const WCHAR* name, HWND parent, int x, int y, int width,
                         int height) {
  return CreateWindowExW(0, className, name, ChildStyle, x, y, width, height, parent, nullptr,
                         InstanceOf(parent), nullptr);
}

// The old procedure is not kept, so the new one cannot pass messages on to it. CreateSearchEdit
// swaps by hand because it needs the old one.
static void Subclass(HWND window, WNDPROC proc) {
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
}

static HFONT CreateSearchFont() {
  LOGFONTA font = {};
  // A positive height asks for the whole character cell, internal leading included.
  font.lfHeight = ScaleReal(17.0);
  font.lfWeight = SearchFontWeight;
  // Copies the terminating null too; lfFaceName has room for 32 characters with it.
  for (size_t i = 0; i < sizeof(UiFontFace); ++i) font.lfFaceName[i] = UiFontFace[i];
  return CreateFontIndirectA(&font);
}

static HWND CreateSearchEdit(HWND frame) {
  HWND edit = CreateWindowExA(
      0, "EDIT", nullptr, SearchEditStyle, ScaleReal(30.66), ScaleReal(8.0), ScaleInt(120), ScaleReal(23.0),
      frame, reinterpret_cast<HMENU>(static_cast<intptr_t>(SearchEditId)), InstanceOf(frame), nullptr);
  SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(CreateSearchFont()), 1);
  // The swap returns the system's edit procedure, kept for SearchEditProc to call. It is one
  // global, so it serves one search edit.
  SearchEditBaseProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SearchEditProc)));
  return edit;
}

// The frame window is 200 wide, but its region shows only a 163-pixel pill.
static void BuildSearchBox(HWND header) {
  // Across the frame, the magnifier spans 6.66 to 29.99 and the edit 30.66 to 150.66, so both end
  // inside the visible 163.33.
  HWND frame = CreateChildA("Edit_out_class", nullptr, header, ScaleReal(296.66), ScaleReal(12.33),
                            ScaleInt(200), ScaleReal(33.33));
  HWND magnifier = CreateChildA("STATIC", HiddenButtonName, frame, ScaleReal(6.66), ScaleReal(4.5),
                                ScaleReal(23.33), ScaleReal(23.33));
  Subclass(magnifier, MagnifierProc);
  CreateSearchEdit(frame);
  HRGN pill = CreateRoundRectRgn(0, 0, ScaleReal(163.33), ScaleReal(33.33), ScaleInt(30), ScaleReal(26.66));
  // From here the system owns the region, so it must be neither deleted nor used again.
  SetWindowRgn(frame, pill, TRUE);
  UpdateWindow(frame);
}

static void BuildButtonGroup(HWND header) {
  HWND group = CreateChildW(u"myOP_Btn_Class", u"右上角操作按钮组", header, ScaleInt(832), ScaleInt(15),
                            ScaleInt(173), ScaleInt(37));
  WindowTable[ButtonGroupId] = group;
  // Positions step by about 35 while each window is 37 wide, so neighbours overlap by a few
  // pixels. The close button would end at 140 + 37 = 177 and is cut off at the group's 173.
  const struct {
    int x;
    WNDPROC proc;
  } buttons[] = {
      {ScaleInt(140), CloseButtonProc},
      {ScaleReal(106.33), MaximizeButtonProc},
      {ScaleInt(70), MinimizeButtonProc},
      {ScaleReal(35.33), MiniModeButtonProc},
      {0, GearButtonProc},
  };
  for (const auto& button : buttons) {
    HWND window = CreateChildA("STATIC", HiddenButtonName, group, button.x, 0, ScaleInt(37), ScaleInt(37));
    Subclass(window, button.proc);
  }
}

void BuildHeader(HINSTANCE, HWND mainWindow) {
  HWND header = CreateChildW(u"myhead", u"head栏", mainWindow, 0, 0, ScaleInt(MainMinimumWidth),
                             ScaleInt(HeaderHeight));
  WindowTable[HeaderId] = header;
  BuildSearchBox(header);
  HWND logo =
      CreateChildA("STATIC", "myLogo", header, ScaleInt(15), ScaleInt(15), ScaleReal(133), ScaleInt(33));
  Subclass(logo, LogoProc);
  BuildButtonGroup(header);
}

// Every hit test on the bare header asks the main window to follow the held
// mouse; a double click maximises or restores, as on a desktop's title bar.
LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCHITTEST:
      SendMessageA(GetParent(hwnd), WM_SYSCOMMAND, DragMainWindow, 0);
      // HTCLIENT makes a double click arrive as WM_LBUTTONDBLCLK below; a caption answer would
      // turn it into a non-client message.
      return HTCLIENT;
    case WM_LBUTTONDBLCLK:
      ToggleMainWindowMaximized();
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// The group's free parts drag the window like the header does.
LRESULT CALLBACK ButtonGroupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCHITTEST:
      // The header sends the move command while this call runs; its answer is not used.
      SendMessageA(GetParent(hwnd), WM_NCHITTEST, wParam, lParam);
      return HTCLIENT;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}
