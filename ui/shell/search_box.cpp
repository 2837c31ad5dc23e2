/*
 * Runs a search when Enter is pressed in the search edit, colours that edit, and draws the
 * magnifier beside it. SearchEditProc sees the edit's messages first and passes on what it does
 * not consume. On Enter the text is read, cut to the keyword limit and sent to the main window.
 * The frame's procedure supplies the edit's colours when the edit asks its parent for them.
 */
#include "ui/shell/search_box.h"
#include <cstring>
#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "base/app_messages.h"
#include "base/window_table.h"
#include "ui/shell/header.h"
#include "ui/shell/window_ids.h"

static constexpr COLORREF SearchTextColor = RGB(255, 255, 255);
static constexpr COLORREF SearchBackColor = RGB(227, 62, 62);
static constexpr COLORREF MagnifierColor = RGB(251, 217, 217);
static constexpr WPARAM EnterChar = 13;

// The procedure SearchEditProc hands messages on to; it must be set before the edit uses
// SearchEditProc.
WNDPROC SearchEditBaseProc = nullptr;

std::string KeywordFromBoxText(const std::string& text) {
  if (text.size() <= MaxKeywordBytes) return text;
  size_t end = 0;
  while (end < text.size()) {
    // Walks whole characters from the start, since a byte alone does not tell whether it is the
    // second half of a pair. With 254 single bytes and then a double-byte character, next is 256,
    // so the cut falls at 254.
    size_t next = end + (IsDBCSLeadByte(static_cast<BYTE>(text[end])) ? 2 : 1);
    if (next > MaxKeywordBytes) break;
    end = next;
  }
  return text.substr(0, end);
}

// Enter with text searches; the Enter itself never reaches the edit and the text stays.
static bool SearchOnEnter(HWND edit) {
  int length = GetWindowTextLengthA(edit);
  // An empty box reports false, and the Enter then goes on to the edit's own procedure.
  if (length == 0) return false;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetWindowTextA(edit, text.data(), length + 1);
  // The reported length can exceed the bytes actually copied, so the string is cut at its
  // terminator.
  text.resize(std::strlen(text.c_str()));
  const std::string keyword = KeywordFromBoxText(text);
  // SendMessage returns after the handler has run, so the pointer into the local keyword stays
  // valid for the call. A posted message would outlive it.
  SendMessageA(LookupWindow(MainWindowId), WM_RUN_SEARCH, 0, reinterpret_cast<LPARAM>(keyword.c_str()));
  return true;
}

LRESULT CALLBACK SearchEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CHAR && wParam == EnterChar && SearchOnEnter(hwnd)) return 0;
  return CallWindowProcA(SearchEditBaseProc, hwnd, msg, wParam, lParam);
}

// White text on the frame's red, with one brush kept for the whole run.
static LRESULT ColorSearchEdit(HDC hdc) {
  static HBRUSH background = nullptr;
  if (!background) background = CreateSolidBrush(SearchBackColor);
  SetTextColor(hdc, SearchTextColor);
  SetBkColor(hdc, SearchBackColor);
  // The edit paints its background with the returned brush after this call, so the brush has to
  // outlive the message.
  return reinterpret_cast<LRESULT>(background);
}

LRESULT CALLBACK SearchFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CTLCOLOREDIT:
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != SearchEditId) return 0;
      return ColorSearchEdit(reinterpret_cast<HDC>(wParam));
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

static void PaintMagnifier(HWND hwnd) {
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  ScopedPen pen(CreatePen(PS_SOLID, ScaleInt(1), MagnifierColor));
  ScopedSelect selectPen(hdc, pen);
  // Without a fill the frame's background shows through the lens.
  ScopedSelect selectBrush(hdc, GetStockObject(NULL_BRUSH));
  Ellipse(hdc, ScaleReal(5.333333), ScaleInt(6), ScaleReal(15.333333), ScaleInt(16));
  // The handle starts about on the lens's rim, whose centre is near (10.3, 11) with a radius of 5,
  // and runs down to the right.
  MoveToEx(hdc, ScaleReal(13.55), ScaleReal(14.666), nullptr);
  LineTo(hdc, ScaleReal(17.333333), ScaleInt(18));
}

LRESULT CALLBACK MagnifierProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wParam, lParam);
  PaintMagnifier(hwnd);
  return 0;
}
