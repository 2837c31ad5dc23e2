/*
 * Paints the results page around its row windows and acts on the two pills. Drawing, hover and
 * clicks all take their heights from PageTop, which subtracts the scroll, so what is hit stays
 * what is drawn while the page moves. A mouse press or move is offered to the scroll bar first and
 * reaches the pills only if the bar declines it. Painting also recomputes the shared ColumnWidths,
 * which the rows use to draw and to find the column under the mouse. Wheel, keys and search
 * replies are handed on to their own functions.
 */
#include "ui/results/results_page.h"

#include <string>
#include <vector>

#include "base/app_messages.h"
#include "base/named_tools.h"
#include "base/scoped_gdi.h"
#include "base/display_scale.h"
#include "base/window_table.h"
#include "player/play_queue.h"
#include "player/queue_edit.h"
#include "player/downloads.h"
#include "service/search.h"
#include "ui/results/results_keys.h"
#include "ui/results/results_scroll.h"
#include "ui/results/run_search.h"
#include "ui/shell/page_note.h"
#include "ui/shell/scroll_bar.h"
#include "ui/shell/theme.h"
#include "ui/shell/window_ids.h"

namespace {

constexpr COLORREF TitleColor = RGB(57, 57, 57);
constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF DownloadHoverGrey = RGB(242, 242, 242);
constexpr COLORREF DownloadOutline = RGB(217, 217, 217);
constexpr COLORREF DownloadInk = RGB(89, 89, 89);
constexpr COLORREF ColumnTitleColor = RGB(100, 100, 100);
constexpr COLORREF NoteGrey = RGB(145, 145, 146);  // the pages' grey notes
constexpr COLORREF DeadPillFace = RGB(224, 224, 224);
constexpr COLORREF DeadPillInk = RGB(191, 191, 191);
constexpr UINT TextFlags = DT_SINGLELINE | DT_VCENTER;
constexpr const char* ColumnTitles[9] = {nullptr, nullptr, nullptr, nullptr, "音乐标题",
                                         "歌手",  "专辑",  "时长",  "热度"};

// 1 while the mouse is over the pill: FollowHover writes these flags and the button painters read
// them.
int PlayAllHover = 0;
int DownloadAllHover = 0;

// The pills act only on songs listed.
bool PillsLive() { return ResultCount > 0; }

int Margin() { return ScaleInt(28); }
// The top margin's end in the window: the page scrolls whole.
int PageTop() { return Margin() - ResultsScrollY(); }
int PlayAllWidth() { return ScaleInt(140); }
// At 96 DPI and unscrolled the pills run from 28 + 40 = 68 to 28 + 74 = 102.
int ButtonTop() { return PageTop() + ScaleInt(40); }
int ButtonBottom() { return PageTop() + ScaleInt(74); }

// The caller owns the font and must delete it; the callers here hold it in a ScopedFont.
HFONT PageFont(int height, int weight) {
  return CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, UiFontFace);
}

void DrawLine(HDC hdc, int x0, int y0, int x1, int y1) {
  MoveToEx(hdc, x0, y0, nullptr);
  LineTo(hdc, x1, y1);
}

void DrawTitle(HDC hdc, int pageWidth) {
  const int m = Margin(), top = PageTop();
  ScopedFont font(PageFont(ScaleInt(24), 800));
  ScopedSelect selectFont(hdc, font);
  SetTextColor(hdc, TitleColor);
  const std::string title = "搜索 " + SearchKeyword;
  RECT rect = {m, top - ScaleInt(8), pageWidth - m, top + ScaleInt(16)};
  // The keyword is shown as typed: an "&" in it is a plain character.
  DrawTextA(hdc, title.c_str(), static_cast<int>(title.size()), &rect, TextFlags | DT_NOPREFIX);
}

// The red pill: face, label, play triangle, separator and plus sign.
void DrawPlayAllButton(HDC hdc, HFONT buttonFont) {
  const int m = Margin(), top = ButtonTop(), b = PlayAllWidth();
  // An empty list wins over hover, as the flag may still be 1 from when songs were listed.
  const COLORREF face = !PillsLive() ? DeadPillFace : PlayAllHover ? AccentRedHover : AccentRed;
  {
    ScopedBrush faceBrush(CreateSolidBrush(face));
    ScopedSelect selectFace(hdc, faceBrush);
    // The label's text box is opaque, so its colour must match the face.
    SetBkColor(hdc, face);
    RoundRect(hdc, m, top, m + b, ButtonBottom(), ScaleInt(32), ScaleInt(32));
  }
  {
    ScopedSelect selectFont(hdc, buttonFont);
    SetTextColor(hdc, White);
    RECT label = {m, top, m + b, ButtonBottom()};
    DrawTextA(hdc, "播放全部", -1, &label, TextFlags | DT_CENTER);
  }
  {
    ScopedBrush whiteBrush(CreateSolidBrush(White));
    ScopedSelect selectWhite(hdc, whiteBrush);
    SetPolyFillMode(hdc, WINDING);
    const POINT triangle[3] = {{m + ScaleReal(22.0), top + ScaleReal(10.0)},
                               {m + ScaleReal(22.0), top + ScaleReal(24.0)},
                               {m + ScaleReal(32.0), top + ScaleReal(17.0)}};
    Polygon(hdc, triangle, 3);
  }

  if (PillsLive()) {
    SelectTool(hdc, ToolSolidPen, 1, 242, 85, 85);
  } else {
    SelectTool(hdc, ToolSolidPen, 1, 255, 255, 255);
  }
  // OnPageClick splits the play half from the plus half at this same offset of 105; the two must
  // move together.
  DrawLine(hdc, m + ScaleInt(105), top, m + ScaleInt(105), top + ScaleInt(34));
  SelectTool(hdc, ToolSolidPen, ScaleStroke(1.0), 255, 255, 255);
  DrawLine(hdc, m + ScaleInt(121), top + ScaleInt(11), m + ScaleInt(121), top + ScaleInt(22));
  DrawLine(hdc, m + ScaleInt(115), top + ScaleInt(17), m + ScaleInt(127), top + ScaleInt(17));
}

// The white pill: face, label and the bowl-and-arrow download picture.
void DrawDownloadAllButton(HDC hdc, HFONT buttonFont) {
  const int m = Margin(), top = ButtonTop(), b = PlayAllWidth();
  const bool hovered = DownloadAllHover && PillsLive();
  const COLORREF ink = PillsLive() ? DownloadInk : DeadPillInk;
  ScopedSelect selectFace(hdc, BrushTable[hovered ? "white_1_hover" : "white_1"]);
  SetBkColor(hdc, hovered ? DownloadHoverGrey : White);
  SelectTool(hdc, ToolSolidPen, ScaleStroke(1.0), 217, 217, 217);
  RoundRect(hdc, m + b + ScaleInt(10), top, m + b + ScaleInt(140), ButtonBottom(), ScaleInt(32),
            ScaleInt(32));

  {
    ScopedSelect selectFont(hdc, buttonFont);
    SetTextColor(hdc, ink);
    // The label box starts 20 inside the pill's left edge to leave room for the picture; the text
    // is centred in the rest.
    RECT label = {m + b + ScaleInt(30), top, m + b + ScaleInt(140), ButtonBottom()};
    DrawTextA(hdc, "下载全部", -1, &label, TextFlags | DT_CENTER);
  }

  // The bowl is a whole circle whose upper part is then painted over with the face brush. The
  // arrow must come last, as its shaft starts at 9 and the covering rectangle reaches down to
  // about 12.
  const int x0 = m + b + ScaleInt(10), y0 = top;
  SelectTool(hdc, ToolSolidPen, ScaleStroke(1.0), GetRValue(ink), GetGValue(ink), GetBValue(ink));
  Ellipse(hdc, x0 + ScaleInt(16), y0 + ScaleInt(7), x0 + ScaleInt(34), y0 + ScaleInt(25));
  SelectTool(hdc, ToolNullPen, 0, 0, 0, 0);
  Rectangle(hdc, x0 + ScaleInt(11), y0 + ScaleInt(4), x0 + ScaleInt(40), y0 + ScaleInt(12));
  // The null pen used for the covering rectangle would leave the arrow invisible.
  SelectTool(hdc, ToolSolidPen, ScaleStroke(1.0), GetRValue(ink), GetGValue(ink), GetBValue(ink));
  const int x1 = m + b + ScaleInt(11) + ScaleInt(24);
  MoveToEx(hdc, x1, y0 + ScaleInt(9), nullptr);
  LineTo(hdc, x1, y0 + ScaleInt(19));
  LineTo(hdc, m + b + ScaleInt(11) + ScaleInt(21), y0 + ScaleInt(16));
  DrawLine(hdc, x1, y0 + ScaleInt(19), m + b + ScaleInt(11) + ScaleInt(27), y0 + ScaleInt(16));
}

// Shares what the fixed columns and both margins leave among title, artist and album. At 96 DPI a
// page 1000 wide leaves 1000 - 56 - 370 = 574, which gives 298, 127 and 148. The shares add up to
// 0.9999 and the casts cut the fractions, so the three do not run past the space there is.
void ComputeColumnWidths(int pageWidth) {
  const int f = pageWidth - 2 * Margin() -
                (ColumnWidths[8] + ColumnWidths[7] + ColumnWidths[3] + ColumnWidths[2] + ColumnWidths[1] +
                 ColumnWidths[0]);
  ColumnWidths[4] = static_cast<int32_t>(f * 0.5195);
  ColumnWidths[5] = static_cast<int32_t>(f * 0.2225);
  ColumnWidths[6] = static_cast<int32_t>(f * 0.2579);
}

void DrawColumnTitles(HDC hdc) {
  ScopedFont font(PageFont(ScaleInt(18), 500));
  ScopedSelect selectFont(hdc, font);
  SetTextColor(hdc, ColumnTitleColor);
  SetBkColor(hdc, White);
  const int top = PageTop() + ScaleInt(90);
  // Starts at the margin, while a row counts the same widths from its own left edge.
  int x = Margin();
  for (int i = 0; i < 9; ++i) {
    RECT rect = {x, top, x + ColumnWidths[i], top + ScaleInt(34)};
    if (ColumnTitles[i] != nullptr) DrawTextA(hdc, ColumnTitles[i], -1, &rect, TextFlags);
    x += ColumnWidths[i];
  }
}

// In place of the column titles when the latest search listed no song.
std::string EmptyNote() {
  switch (LatestSearchOutcome()) {
    case SearchOutcome::NoSongs:
      return "未找到与“" + SearchKeyword + "”相关的歌曲";
    case SearchOutcome::Unreachable:
      return "无法连接到音乐服务";
    default:
      // An empty note tells DrawPage to draw the column titles after all.
      return {};
  }
}

void DrawEmptyNote(HDC hdc, const std::string& note, int pageWidth) {
  ScopedFont font(PageFont(ScaleInt(18), 400));
  ScopedSelect selectFont(hdc, font);
  SetTextColor(hdc, NoteGrey);
  SetBkColor(hdc, White);
  const int top = PageTop() + ScaleInt(90);
  RECT rect = {Margin(), top, pageWidth - Margin(), top + ScaleInt(34)};
  // The keywords are shown as typed: an "&" in them is a plain character.
  DrawTextA(hdc, note.c_str(), static_cast<int>(note.size()), &rect, TextFlags | DT_NOPREFIX);
}

void DrawPage(HDC hdc, int pageWidth) {
  // The buttons' SelectTool calls replace (and delete) this pen and each other's.
  ScopedToolRun pens(hdc, CreatePen(PS_SOLID, 1, AccentRed));
  DrawTitle(hdc, pageWidth);
  {
    ScopedFont buttonFont(PageFont(ScaleInt(20), 500));
    DrawPlayAllButton(hdc, buttonFont);
    DrawDownloadAllButton(hdc, buttonFont);
  }
  // Selected only once the buttons are done: their SelectTool calls delete the pen they replace,
  // which must not be one kept in PenTable.
  ScopedSelect blackPen(hdc, PenTable["1_black"]);
  ScopedSelect whiteBrush(hdc, BrushTable["white_1"]);
  ComputeColumnWidths(pageWidth);
  const std::string note = PillsLive() ? std::string() : EmptyNote();
  if (note.empty()) {
    DrawColumnTitles(hdc);
  } else {
    DrawEmptyNote(hdc, note, pageWidth);
  }
}

void PaintPage(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  DrawPage(hdc, client.right - client.left);
  // Comes after the page so that the bar lies on top of it.
  PaintResultsBar(hwnd, hdc);
  EndPaint(hwnd, &ps);
}

// Hover gets two pixels of slack that clicks do not: at 96 DPI, unscrolled, y from 67 to 103
// lights a pill, while 69 to 101 presses it.
bool InsideButtonBand(int y) { return ButtonTop() - 2 < y && y < ButtonBottom() + 2; }

// Sets a hover flag and repaints the page when it changed.
void FollowHover(HWND page, int* flag, bool inside) {
  // Mouse moves come in a stream; without this check each one would repaint the page.
  if (inside == (*flag == 1)) return;
  *flag = inside ? 1 : 0;
  InvalidateRect(page, nullptr, TRUE);
}

void TrackPageMouse(LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  const int m = Margin(), b = PlayAllWidth();
  HWND page = LookupWindow(ResultsPageId);
  const bool band = PillsLive() && InsideButtonBand(y);  // dead pills have no hover look
  // At 96 DPI the red pill lights for x from 27 to 169 and the white one from 177 to 309, so the
  // slack does not make them overlap.
  FollowHover(page, &PlayAllHover, band && m - 2 < x && x < m + b + 2);
  FollowHover(page, &DownloadAllHover, band && m + b + ScaleInt(10) - 2 < x && x < m + b + ScaleInt(140) + 2);
  // The mouse is on the page, so no row is under it.
  for (auto& [key, row] : SearchResults) {
    // This also puts out a row lit by the list keys, which share the flag; their selected index
    // stays as it was.
    if (row.hovered != 1) continue;
    row.hovered = 0;
    InvalidateRect(row.hwnd, nullptr, TRUE);
  }
}

// The listed songs to the end of the queue, what plays playing on.
void AddResultsToQueue(HWND page) {
  std::vector<Song> songs;
  for (int32_t k = 0; k < ResultCount; ++k) songs.push_back(SearchResults[k].song);
  if (AppendToQueue(songs) > 0) ShowPageNote(page, "已添加到播放列表");
}

// "下载全部": every listed song not yet downloaded, nor on this machine already, joins the downloads.
void DownloadResults(HWND page) {
  std::vector<Song> songs;
  bool allLocal = true;
  for (int32_t k = 0; k < ResultCount; ++k) {
    songs.push_back(SearchResults[k].song);
    // Once one song has no local file, the later ones are not looked up.
    allLocal = allLocal && !SongLocalFile(songs.back()).empty();
  }
  if (songs.empty()) return;
  const int queued = QueueDownloads(songs);
  // The "local" note needs both conditions: if nothing was queued but one of three songs has no
  // local file, the other note is shown.
  ShowPageNote(page, queued == 0 && allLocal ? "本地歌曲，无需下载" : "已加入下载列表");
}

// The play half of the red pill, left of its separator; the "+" half queues the list.
void OnPageClick(HWND page, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  const int m = Margin();
  if (!PillsLive() || y <= ButtonTop() || y >= ButtonBottom()) return;
  // At 96 DPI x from 29 to 132 plays the list, 133 to 167 queues it and 178 to 307 downloads it;
  // 168 to 177 is the gap between the pills and does nothing.
  if (m < x && x < m + ScaleInt(105)) PlayFromResults(0);
  if (m + ScaleInt(105) <= x && x < m + PlayAllWidth()) AddResultsToQueue(page);
  if (m + PlayAllWidth() + ScaleInt(10) <= x && x < m + PlayAllWidth() + ScaleInt(140)) DownloadResults(page);
}

}  // namespace

// The fixed widths are scaled before start-up measures the display, so they
// stay at their 96-DPI values at every scale.
int32_t ColumnWidths[9] = {ScaleInt(40), ScaleInt(40), ScaleInt(40), ScaleInt(40), 0, 0, 0,
                           ScaleInt(80), ScaleInt(130)};

LRESULT CALLBACK ResultsPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintPage(hwnd);
      return 0;
    case WM_MOUSEMOVE:
      // OnResultsBarMove also asks for the WM_MOUSELEAVE handled below, and while the thumb is
      // dragged it keeps the moves from the pills.
      if (!OnResultsBarMove(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) TrackPageMouse(lParam);
      return 0;
    case WM_MOUSELEAVE:
      OnResultsBarLeave(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      if (!OnResultsBarPress(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) OnPageClick(hwnd, lParam);
      return 0;
    case WM_LBUTTONUP:
      OnResultsBarRelease(hwnd);
      return 0;
    case WM_MOUSEWHEEL:
      OnResultsWheel(hwnd, wParam);
      return 0;
    case WM_TIMER:
      // A timer other than the smooth scroll's goes on to DefWindowProcA.
      if (wParam != SmoothScrollTimer) break;
      StepResultsScroll(hwnd);
      return 0;
    case WM_KEYDOWN:
      OnResultsKey(wParam);
      return 0;
    case WM_MYMUSIC_CHANGED:
      return 0;
    case WM_SEARCH_REPLY:
      ApplySearchReply(wParam, lParam);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
