// The two button classes of the left menu: label, icon, hover highlight and
// the one selection shared by both groups; selecting asks the main window for the entry's page.
#include "ui/menu/left_menu.h"

#include "base/app_messages.h"
#include "base/window_table.h"

#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "ui/menu/menu_tables.h"
#include "ui/shell/theme.h"
#include "ui/shell/window_ids.h"

// Used for both the fill and the outline of the highlight, so that its edge does not show as a
// separate line.
static constexpr COLORREF HighlightColor = RGB(246, 246, 247);
static constexpr COLORREF LabelColor = RGB(57, 57, 57);
static constexpr int HighlightCorner = 7;
static constexpr DWORD LeaveHoverTime = 10;

// How the two classes differ.
struct ButtonLook {
  // Ids start at 1 in both groups, so a control id finds the right record only together with its
  // own group's table.
  std::map<int32_t, MenuItem>* ownTable;
  // Needed because a selection in one group has to clear the other group as well.
  std::map<int32_t, MenuItem>* otherTable;
  // An icon covers 8 to 23, so labels beside one start at 30; without an icon the label starts at
  // 8.
  double labelLeft;
  bool hasIcon;
  // Font height and weight for the record's selection state.
  double (*fontHeight)(int32_t selected);
  int (*fontWeight)(int32_t selected);
};

static double MainFontHeight(int32_t selected) { return selected ? 24 : 20; }
static int MainFontWeight(int32_t selected) { return selected ? 800 : 500; }
// The selection state is ignored here: a selected "我的音乐" button differs by its highlight alone.
static double MyMusicFontHeight(int32_t) { return 19; }
static int MyMusicFontWeight(int32_t) { return 400; }

static const ButtonLook MainIndexLook = {&MainMenuItems, &MyMusicItems,  8,
                                         false,          MainFontHeight, MainFontWeight};
static const ButtonLook MyMusicLook = {&MyMusicItems, &MainMenuItems,    30,
                                       true,          MyMusicFontHeight, MyMusicFontWeight};

// The control id must already be in the table. operator[] would otherwise add a blank record and
// break the gapless numbering that ClearSelection walks.
static MenuItem& RecordOf(const ButtonLook& look, HWND hwnd) { return (*look.ownTable)[GetDlgCtrlID(hwnd)]; }

// RoundRect draws its outline with the pen already in the DC, so the caller selects one in the
// highlight colour first.
static void DrawHighlight(HDC hdc, int width, int height) {
  ScopedBrush brush(CreateSolidBrush(HighlightColor));
  ScopedSelect selectBrush(hdc, brush);
  RoundRect(hdc, 0, 0, width, height, ScaleInt(HighlightCorner), ScaleInt(HighlightCorner));
}

// The icon box: 8 px from the left, 11 px from top and bottom (scaled), 15 pixels wide at 96 DPI.
static void DrawIcon(HDC hdc, HENHMETAFILE icon, int height) {
  // `height` is already in client pixels, so only the margins are scaled. At 96 DPI a button 40
  // high gets an icon from y 11 to 29.
  RECT box = {ScaleInt(8), ScaleInt(11), ScaleInt(23), height - ScaleInt(11)};
  PlayEnhMetaFile(hdc, icon, &box);
}

static void PaintButton(const ButtonLook& look, HWND hwnd) {
  MenuItem& item = RecordOf(look, hwnd);
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  RECT client;
  GetClientRect(hwnd, &client);
  ScopedPen pen(CreatePen(PS_SOLID, 1, HighlightColor));
  ScopedSelect selectPen(hdc, pen);
  // Hovered and selected look the same. With neither set no background is drawn, so removing an
  // old highlight depends on the erase requested by the InvalidateRect calls below.
  if (item.selected || item.hovered) DrawHighlight(hdc, client.right, client.bottom);
  // The font is declared before its selection and so is destroyed after it; a GDI object should
  // not be deleted while a DC still holds it.
  ScopedFont font(CreateFontA(ScaleReal(look.fontHeight(item.selected)), 0, 0, 0,
                              look.fontWeight(item.selected), FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0,
                              0, UiFontFace));
  ScopedSelect selectFont(hdc, font);
  SetTextColor(hdc, LabelColor);
  SetBkMode(hdc, TRANSPARENT);
  RECT label = {ScaleReal(look.labelLeft), 0, client.right, client.bottom};
  DrawTextA(hdc, item.label.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER);
  if (look.hasIcon && item.icon) DrawIcon(hdc, item.icon, client.bottom);
}

static void StartHover(const ButtonLook& look, HWND hwnd) {
  MenuItem& item = RecordOf(look, hwnd);
  // Mouse moves arrive in a stream; the flag limits the repaint to the first one over the button.
  if (!item.hovered) {
    item.hovered = 1;
    InvalidateRect(item.hwnd, nullptr, TRUE);
  }
  // A leave request is used up once WM_MOUSELEAVE has been delivered, so it has to be made again
  // on the next visit. Repeating it on each move does that.
  TRACKMOUSEEVENT track = {sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, LeaveHoverTime};
  TrackMouseEvent(&track);
}

static void EndHover(const ButtonLook& look, HWND hwnd) {
  MenuItem& item = RecordOf(look, hwnd);
  item.hovered = 0;
  InvalidateRect(item.hwnd, nullptr, TRUE);
}

static void ClearSelection(std::map<int32_t, MenuItem>& table) {
  // Counts through the ids instead of iterating, which relies on AppendItem numbering the records
  // 1, 2, 3 without a gap.
  for (int32_t id = 1; id <= static_cast<int32_t>(table.size()); ++id) {
    MenuItem& item = table[id];
    if (item.selected) {
      item.selected = 0;
      InvalidateRect(item.hwnd, nullptr, TRUE);
    }
  }
}

static void Select(const ButtonLook& look, HWND hwnd) {
  // Both tables are cleared before the new mark is set; the other way round the new mark would be
  // wiped too. Pressing the selected button again ends with it selected and asks for its page once
  // more.
  ClearSelection(*look.ownTable);
  ClearSelection(*look.otherTable);
  MenuItem& item = RecordOf(look, hwnd);
  item.selected = 1;
  InvalidateRect(item.hwnd, nullptr, TRUE);
  // The main window opens the entry's page: the main entries are pages 1 to 5, "我的音乐" 11 to 16.
  const WPARAM page = static_cast<WPARAM>(item.id) + (look.ownTable == &MyMusicItems ? 10 : 0);
  // Posted, so the press is finished before the page changes. Id 3 asks for page 3 from the main
  // group and for page 13 from "我的音乐", the same numbering SelectMenuEntry reads.
  PostMessageA(LookupWindow(MainWindowId), WM_SHOW_PAGE, page, 0);
}

// What both classes answer alike; false for a message the class leaves to DefWindowProcA.
static bool HandleButtonMessage(const ButtonLook& look, HWND hwnd, UINT msg) {
  switch (msg) {
    case WM_PAINT:
      PaintButton(look, hwnd);
      return true;
    case WM_SETCURSOR:
      // Set here without DefWindowProcA, which would offer the message to the parent and then
      // apply the class cursor.
      SetCursor(LoadCursorA(nullptr, IDC_HAND));
      return true;
    case WM_MOUSEMOVE:
      StartHover(look, hwnd);
      return true;
    case WM_MOUSELEAVE:
      EndHover(look, hwnd);
      return true;
    case WM_MOUSEHOVER:
      return true;
    case WM_LBUTTONDOWN:
      Select(look, hwnd);
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK MainIndexButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (HandleButtonMessage(MainIndexLook, hwnd, msg)) return 0;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK MyMusicButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The press has already made the selection, so the release is simply consumed.
  if (msg == WM_LBUTTONUP) return 0;
  if (HandleButtonMessage(MyMusicLook, hwnd, msg)) return 0;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
