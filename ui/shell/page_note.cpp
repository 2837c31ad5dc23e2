/*
 * Shows a short text centred over a page and fades it out on a timer. ShowPageNote finds or
 * creates the page's note window, resets its record and starts the timer; each tick advances the
 * count, and Paint derives the colours from it. Records are kept by window handle, and a finished
 * note is only hidden, so the next text reuses its window.
 */
#include "ui/shell/page_note.h"

#include <map>
#include <string>

#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "ui/shell/theme.h"

namespace {

constexpr COLORREF NoteFace = RGB(60, 60, 60);
constexpr COLORREF NoteInk = RGB(255, 255, 255);
constexpr COLORREF PageFace = RGB(255, 255, 255);
constexpr int NoteWidth = 200, NoteHeight = 44;  // 96 DPI

struct Note {
  std::string text;
  int ticks = 0;  // since shown
};
std::map<HWND, Note> Notes;

// The note's colours drawn towards the page's white as it fades: no alpha here.
COLORREF Fade(COLORREF color, int ticks) {
  const int faded = ticks <= NoteShownTicks ? 0 : ticks - NoteShownTicks;
  auto mix = [&](int from, int to) { return from + (to - from) * faded / NoteFadeTicks; };
  return RGB(mix(GetRValue(color), GetRValue(PageFace)), mix(GetGValue(color), GetGValue(PageFace)),
             mix(GetBValue(color), GetBValue(PageFace)));
}

void Paint(HWND hwnd) {
  ScopedPaint paint(hwnd);
  const Note& note = Notes[hwnd];
  RECT client;
  GetClientRect(hwnd, &client);
  PaintTools tools{paint.hdc};
  UseNullPen(tools);
  // The whole client is filled with the page's white first, because the rounded note leaves its
  // corners uncovered.
  UseBrush(tools, PageFace);
  // With a null pen GDI draws a rectangle one pixel short at the right and bottom, hence the + 1.
  Rectangle(paint.hdc, 0, 0, client.right + 1, client.bottom + 1);
  UseBrush(tools, Fade(NoteFace, note.ticks));
  RoundRect(paint.hdc, 0, 0, client.right, client.bottom, ScaleInt(10), ScaleInt(10));
  ScopedFont font(CreateFontA(ScaleInt(16), 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, UiFontFace));
  ScopedSelect selectFont(paint.hdc, font);
  SetBkMode(paint.hdc, TRANSPARENT);
  SetTextColor(paint.hdc, Fade(NoteInk, note.ticks));
  DrawTextA(paint.hdc, note.text.c_str(), -1, &client, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
}

void OnTick(HWND hwnd) {
  Note& note = Notes[hwnd];
  // Hides at tick 52, about 2.1 s after showing. Returning here keeps Fade from being asked for a
  // finished note.
  if (++note.ticks >= NoteShownTicks + NoteFadeTicks) {
    KillTimer(hwnd, NoteFadeTimer);
    ShowWindow(hwnd, SW_HIDE);
    return;
  }
  // At full strength nothing changes, so repainting starts with the first faded tick.
  if (note.ticks > NoteShownTicks) InvalidateRect(hwnd, nullptr, FALSE);
}

// The page is recognised as the parent of a known note. A new note starts hidden at one pixel
// square; ShowPageNote gives it its size and place.
HWND NoteOf(HWND page) {
  for (auto& [hwnd, note] : Notes) {
    if (GetParent(hwnd) == page) return hwnd;
  }
  HWND note = CreateWindowExA(0, "PageNote", "", WS_CHILD, 0, 0, 1, 1, page, nullptr,
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(page, GWLP_HINSTANCE)), nullptr);
  Notes[note] = Note{};
  return note;
}

}  // namespace

void ShowPageNote(HWND page, const char* text) {
  HWND note = NoteOf(page);
  // Replacing the record also sets the ticks back to 0, so a note shown again in mid-fade returns
  // to full strength.
  Notes[note] = Note{text, 0};
  RECT client;
  GetClientRect(page, &client);
  const int w = ScaleInt(NoteWidth), h = ScaleInt(NoteHeight);
  SetWindowPos(note, HWND_TOP, (client.right - w) / 2, (client.bottom - h) / 2, w, h, SWP_SHOWWINDOW);
  // A note already visible at the same place would not be repainted by SetWindowPos alone, and the
  // old text would stay.
  InvalidateRect(note, nullptr, FALSE);
  // Setting a timer with the same window and id replaces the running one, so repeated notes do not
  // tick faster.
  SetTimer(note, NoteFadeTimer, NoteTickMs, nullptr);
}

bool PageNoteShown(HWND page) {
  for (auto& [hwnd, note] : Notes) {
    if (GetParent(hwnd) == page && IsWindowVisible(hwnd)) return true;
  }
  return false;
}

LRESULT CALLBACK PageNoteProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_TIMER:
      if (wParam == NoteFadeTimer) OnTick(hwnd);
      return 0;
    case WM_NCDESTROY:
      // Dropping the record here keeps NoteOf and PageNoteShown from meeting a destroyed window.
      Notes.erase(hwnd);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}
