/*
 * Runs the lyrics view, a child window painted from the Player and Lyrics globals and the one Page
 * state. OnScrollTick is the centre: the timer, player changes, showing the page and a click on a
 * line all lead to it. It asks for the cover, adopts a new song, moves the scroll, invalidates if
 * something changed and lets UpdateTicks start or stop the timer. The painting functions only read
 * Page, so a handler updates the state first and invalidates afterwards.
 */
#include "ui/lyrics/lyrics_page.h"

#include <cmath>
#include <string>

#include "base/app_messages.h"
#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "base/window_table.h"
#include "player/cover_bitmap.h"
#include "player/cover_fetch.h"
#include "player/player_commands.h"
#include "player/play_queue.h"
#include "player/song_lyrics.h"
#include "service/encoding.h"
#include "ui/lyrics/lyrics_layout.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/theme.h"
#include "ui/shell/window_ids.h"

namespace {

constexpr COLORREF PageBackground = RGB(250, 250, 250);
constexpr COLORREF SungRed = AccentRed;
constexpr COLORREF LineGrey = RGB(128, 128, 128);
constexpr COLORREF TitleInk = RGB(51, 51, 51);
constexpr COLORREF InfoGrey = RGB(102, 102, 102);
constexpr COLORREF CoverFrame = RGB(220, 220, 220);
constexpr COLORREF ArrowInk = RGB(102, 102, 102);
constexpr int LineFont = 17, TranslationFont = 14, TitleFont = 24, InfoFont = 14;
constexpr UINT_PTR ScrollTimer = 1;
constexpr UINT ScrollTimerMs = 40;
constexpr DWORD WheelPauseMs = 3000;  // following resumes this long after the wheel
constexpr double ScrollEase = 0.25;   // of the way to the line sung, each tick
constexpr int WheelLines = 2;         // lines a notch scrolls
constexpr char InstrumentalText[] = "纯音乐，请欣赏";
constexpr char NoLyricsText[] = "暂无歌词";

struct LyricsPageState {
  int64_t songId = -1;  // whose lyrics the scroll belongs to
  LyricsShown shown = LyricsShown::Loading;
  double top = 0;  // text offset at the column's top
  // Index of the line drawn red and bold, -1 for none.
  int sung = -1;
  // Set by the wheel, and holds off following until the pause has passed, a line is clicked or
  // FollowSong sees a change.
  bool wheeled = false;
  DWORD wheeledAt = 0;
  bool settled = true;  // the scroll is at the line it follows
  // Whether ScrollTimer is set; UpdateTicks compares against it so that it acts only on a change.
  bool ticking = false;
  std::string coverUrl;
  // Raised for each new address, so that an answer to an earlier request can be told apart.
  WPARAM coverTicket = 0;
  PixelImage cover;  // the large cover; empty while it comes or when there is none
};

LyricsPageState Page;

HWND PageWindow() { return LookupWindow(LyricsPageId); }

// Worked out afresh on each call, so it fits the present client size and lyrics without any resize
// handling.
LyricsLayout CurrentLayout(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  return LayOutLyricsPage(client.right, client.bottom, Lyrics.lines);
}

HFONT PageFont(int height, int weight) {
  return CreateFontA(ScaleInt(height), 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, UiFontFace);
}

void DrawTextIn(HDC hdc, const std::string& text, RECT rect, int height, int weight, COLORREF colour,
                UINT flags) {
  // Declared before the selection, so it is destroyed after it: a font must not be deleted while a
  // device context still has it selected.
  ScopedFont font(PageFont(height, weight));
  ScopedSelect selectFont(hdc, font);
  SetTextColor(hdc, colour);
  // DT_NOPREFIX keeps an ampersand in a title or lyric from becoming an underline, and DT_VCENTER
  // takes effect only together with DT_SINGLELINE.
  DrawTextA(hdc, text.c_str(), -1, &rect, flags | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void DrawPicture(HDC hdc, const PixelImage& image, const RECT& box) {
  ScopedBitmap bitmap(CoverBitmapFromPixels(image));
  ScopedMemoryDc memory(hdc);
  ScopedSelect selectBitmap(memory, bitmap);
  SetStretchBltMode(hdc, HALFTONE);
  StretchBlt(hdc, box.left, box.top, box.right - box.left, box.bottom - box.top, memory, 0, 0,
             static_cast<int>(image.width), static_cast<int>(image.height), SRCCOPY);
}

// The large cover once it came; the panel's small one stretched until then.
void DrawCover(HDC hdc, const RECT& box) {
  ScopedBrush frame(CreateSolidBrush(CoverFrame));
  // The frame is a filled box one pixel larger on each side, which the picture then covers. With
  // no picture at all, the plain grey square stays as a placeholder.
  RECT outline{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
  FillRect(hdc, &outline, frame);
  const PixelImage& image = Page.cover.width > 0 ? Page.cover : Player.cover;
  if (image.width > 0) DrawPicture(hdc, image, box);
}

void DrawArrow(HDC hdc, const RECT& box) {
  ScopedPen pen(CreatePen(PS_SOLID, ScaleInt(2), ArrowInk));
  ScopedSelect selectPen(hdc, pen);
  const int w = box.right - box.left, h = box.bottom - box.top;
  // In a 32-pixel box the points are (8, 12), (16, 20) and (24, 12): a chevron pointing down.
  POINT chevron[] = {{box.left + w / 4, box.top + h * 3 / 8},
                     {box.left + w / 2, box.top + h * 5 / 8},
                     {box.left + w * 3 / 4, box.top + h * 3 / 8}};
  Polyline(hdc, chevron, 3);
}

std::string AlbumText() {
  // The album comes from the queue, whose current entry may not be the song the player holds;
  // unless the ids match, the text stays empty.
  const Song* queued = CurrentQueuedSong();
  return queued && queued->id == Player.songId ? FromUtf8(queued->album.c_str()) : std::string();
}

void DrawInfo(HDC hdc, const RECT& info) {
  // For a height of 96 a third is 32: the title takes 0 to 40, the artist 40 to 68 and the album
  // 68 to 96.
  const int third = (info.bottom - info.top) / 3;
  RECT title{info.left, info.top, info.right, info.top + third + ScaleInt(8)};
  DrawTextIn(hdc, Player.title, title, TitleFont, FW_BOLD, TitleInk, DT_CENTER | DT_VCENTER);
  RECT artist{info.left, title.bottom, info.right, title.bottom + third - ScaleInt(4)};
  DrawTextIn(hdc, Player.artist, artist, InfoFont, FW_NORMAL, InfoGrey, DT_CENTER | DT_VCENTER);
  RECT album{info.left, artist.bottom, info.right, info.bottom};
  DrawTextIn(hdc, AlbumText(), album, InfoFont, FW_NORMAL, InfoGrey, DT_CENTER | DT_TOP);
}

void DrawLines(HDC hdc, const LyricsLayout& layout) {
  ScopedClipRect clip(hdc, layout.column);
  // Rounded the same way as in OnScrollTick, which repaints for a scroll step only when this whole
  // number changes.
  const int top = static_cast<int>(std::lround(Page.top));
  for (size_t i = 0; i < Lyrics.lines.size(); ++i) {
    const int y = layout.column.top + layout.itemTop[i] - top;
    // Skips lines wholly outside the column; those partly inside are drawn and cut by the clip
    // region.
    if (y + layout.itemHeight[i] < layout.column.top || y > layout.column.bottom) continue;
    const bool sung = static_cast<int>(i) == Page.sung;
    RECT line{layout.column.left, y, layout.column.right, y + LyricLineHeight()};
    DrawTextIn(hdc, Lyrics.lines[i].text, line, LineFont, sung ? FW_BOLD : FW_NORMAL,
               sung ? SungRed : LineGrey, DT_CENTER | DT_VCENTER);
    if (Lyrics.lines[i].translation.empty()) continue;
    // Moved up 6 pixels into the line's own box: under a 38-pixel line it runs from 32 to 56,
    // which leaves 6 free before the next item at 62.
    RECT translation{layout.column.left, line.bottom - ScaleInt(6), layout.column.right,
                     line.bottom - ScaleInt(6) + TranslationHeight()};
    DrawTextIn(hdc, Lyrics.lines[i].translation, translation, TranslationFont, FW_NORMAL,
               sung ? SungRed : LineGrey, DT_CENTER | DT_TOP);
  }
}

void DrawMessage(HDC hdc, const LyricsLayout& layout, const char* text) {
  DrawTextIn(hdc, text, layout.column, LineFont, FW_NORMAL, LineGrey, DT_CENTER | DT_VCENTER);
}

void DrawPage(HDC hdc, int width, int height) {
  ScopedBrush background(CreateSolidBrush(PageBackground));
  RECT all{0, 0, width, height};
  FillRect(hdc, &all, background);
  SetBkMode(hdc, TRANSPARENT);
  const LyricsLayout layout = LayOutLyricsPage(width, height, Lyrics.lines);
  DrawArrow(hdc, layout.arrow);
  // Id 0 stands for no song, and then only the background and the arrow are drawn.
  if (Player.songId == 0) return;
  DrawCover(hdc, layout.cover);
  DrawInfo(hdc, layout.info);
  // The lyrics may still belong to another song; until the ids agree the column stays empty rather
  // than showing the wrong text.
  if (Lyrics.songId != Player.songId) return;
  switch (Lyrics.shown) {
    case LyricsShown::Synced:
    case LyricsShown::Plain:
      DrawLines(hdc, layout);
      break;
    case LyricsShown::Instrumental:
      DrawMessage(hdc, layout, InstrumentalText);
      break;
    case LyricsShown::None:
      DrawMessage(hdc, layout, NoLyricsText);
      break;
    case LyricsShown::Loading:
      break;
  }
}

// Drawn off screen, then copied: the scroll never flickers.
void PaintPage(HWND hwnd) {
  ScopedPaint paint(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  ScopedMemoryDc memory(paint.hdc);
  ScopedBitmap bitmap(CreateCompatibleBitmap(paint.hdc, client.right, client.bottom));
  ScopedSelect selectBitmap(memory, bitmap);
  DrawPage(memory, client.right, client.bottom);
  BitBlt(paint.hdc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
}

// The large cover is asked for whenever the song's address changes.
void FollowCover(HWND hwnd) {
  if (Player.coverUrl == Page.coverUrl) return;
  Page.coverUrl = Player.coverUrl;
  Page.cover = PixelImage{};
  // From here on, a cover still under way for the previous address no longer matches and is
  // dropped in OnLargeCover. This holds for an empty address too, which starts no fetch.
  Page.coverTicket += 1;
  if (!Page.coverUrl.empty())
    StartCoverFetch(hwnd, WM_LYRICS_COVER, Page.coverTicket, Page.coverUrl, LargestCoverSide());
}

void OnLargeCover(HWND hwnd, WPARAM ticket, LPARAM image) {
  // Ownership is taken before the ticket is checked, so that an outdated image is freed as well.
  std::unique_ptr<PixelImage> owned = TakeCover(image);
  if (ticket != Page.coverTicket) return;
  Page.cover = std::move(*owned);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// A new song or its lyrics' arrival: plain text from the top, timed lines
// from the line sung, at once.
bool FollowSong(const LyricsLayout& layout, int sung) {
  // Both values count: the same song's lyrics can go from Loading to Synced, and that has to place
  // the scroll anew. If neither changed, the scroll and a running wheel pause are left alone.
  if (Lyrics.songId == Page.songId && Lyrics.shown == Page.shown) return false;
  Page.songId = Lyrics.songId;
  Page.shown = Lyrics.shown;
  Page.wheeled = false;
  Page.sung = -1;
  Page.top = Lyrics.shown == LyricsShown::Synced ? FollowingTop(layout, sung) : 0;
  return true;
}

// The 40 ms timer runs only while the page can be seen and something on it
// moves: a song playing, a scroll short of its line, or a wheel's pause to end.
// Paused, minimised or hidden, the program does not wake for it.
bool NeedsTicks(HWND page) {
  HWND main = GetParent(page);
  // A minimised window still counts as visible to IsWindowVisible, so IsIconic is asked
  // separately.
  if (!IsWindowVisible(page) || !main || !IsWindowVisible(main) || IsIconic(main)) return false;
  return (Player.playing == 1 && !Player.starting) || !Page.settled || Page.wheeled;
}

void UpdateTicks(HWND page) {
  const bool needed = NeedsTicks(page);
  if (needed == Page.ticking) return;
  Page.ticking = needed;
  if (needed)
    SetTimer(page, ScrollTimer, ScrollTimerMs, nullptr);
  else
    KillTimer(page, ScrollTimer);
}

// Each tick: the line sung, and a step of the scroll towards it.
void OnScrollTick(HWND hwnd) {
  FollowCover(hwnd);
  const LyricsLayout layout = CurrentLayout(hwnd);
  const int sung = Player.songId != 0 ? LyricLineAt(LyricsPositionMs()) : -1;
  bool changed = FollowSong(layout, sung);
  changed |= sung != Page.sung;
  Page.sung = sung;
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
  // it is 512 ms.
  if (Page.wheeled && GetTickCount() - Page.wheeledAt >= WheelPauseMs) Page.wheeled = false;
  // Settled unless the easing below finds otherwise; plain text and a wheeled page have no line to
  // move to.
  Page.settled = true;
  if (Lyrics.shown == LyricsShown::Synced && !Page.wheeled) {
    const double target = FollowingTop(layout, sung);
    // Each tick covers a quarter of what is left: from 0 towards 100 the scroll goes to 25, 43.75,
    // then about 57.8.
    double top = Page.top + (target - Page.top) * ScrollEase;
    // Without this snap the steps would only shrink, and the page would stay unsettled and keep
    // its timer long after the movement could be seen.
    if (std::fabs(target - top) < 0.5) top = target;
    changed |= std::lround(top) != std::lround(Page.top);
    Page.top = top;
    Page.settled = top == target;
  }
  if (changed) InvalidateRect(hwnd, nullptr, FALSE);
  // Comes last because NeedsTicks reads the settled and wheeled values decided above.
  UpdateTicks(hwnd);
}

void OnWheel(HWND hwnd, WPARAM wParam) {
  if (Lyrics.shown != LyricsShown::Synced && Lyrics.shown != LyricsShown::Plain) return;
  const LyricsLayout layout = CurrentLayout(hwnd);
  // Finer wheels send parts of a notch, so the division is done in floating point: a delta of 60
  // is half a notch, or one 38-pixel line. A positive delta means scrolling up, hence the
  // subtraction below.
  const double notches = GET_WHEEL_DELTA_WPARAM(wParam) / static_cast<double>(WHEEL_DELTA);
  Page.top = ClampedTop(layout, Page.top - notches * WheelLines * LyricLineHeight());
  Page.wheeled = true;
  Page.wheeledAt = GetTickCount();
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateTicks(hwnd);  // following resumes on a tick
}

void OnPress(HWND hwnd, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  const LyricsLayout layout = CurrentLayout(hwnd);
  const POINT at{x, y};
  // Tested before the checks on song and lyrics, so the page can be closed whatever it shows.
  if (PtInRect(&layout.arrow, at)) {
    HideLyricsPage();
    return;
  }
  if (Lyrics.shown != LyricsShown::Synced || Player.songId == 0) return;
  const int line = LineAtPoint(layout, Page.top, x, y);
  if (line < 0) return;
  PlayerSeek(Lyrics.lines[line].timeMs);
  Page.wheeled = false;  // follow from the line clicked
  OnScrollTick(hwnd);
}

void CreatePage() {
  HWND main = LookupWindow(MainWindowId);
  RECT client;
  GetClientRect(main, &client);
  const RECT box = BetweenHeaderAndBand({client.right, client.bottom});
  // Created without WS_VISIBLE; ShowLyricsPage reveals it. WM_CREATE is handled inside this call,
  // before the handle is in WindowTable, so until then PageWindow does not find the new window.
  HWND page = CreateWindowExA(0, LyricsPageClass, "lyrics", WS_CHILD, box.left, box.top, box.right - box.left,
                              box.bottom - box.top, main, nullptr,
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(main, GWLP_HINSTANCE)), nullptr);
  WindowTable[LyricsPageId] = page;
}

}  // namespace

void ShowLyricsPage() {
  if (!PageWindow()) CreatePage();
  HWND page = PageWindow();
  if (!page) return;
  // Raised above its sibling windows and shown before the tick, since NeedsTicks refuses a timer
  // to a page that is not visible.
  SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Page.songId = -1;  // laid out anew for what plays now
  OnScrollTick(page);
  InvalidateRect(page, nullptr, FALSE);
}

void HideLyricsPage() {
  HWND page = PageWindow();
  if (!page) return;
  ShowWindow(page, SW_HIDE);
  // With the page hidden NeedsTicks is false, so this stops the timer.
  UpdateTicks(page);
}

void RefreshLyricsPage() {
  HWND page = PageWindow();
  if (page && IsWindowVisible(page)) OnScrollTick(page);
  // Needed for the hidden page, which gets no tick above: a timer still running is stopped here.
  if (page) UpdateTicks(page);
}

void LyricsPageFollowsPlayer(PlayerEvents events) {
  HWND page = PageWindow();
  // Repaints without comparing anything, because FollowSong looks only at the song id and the
  // lyrics state and would miss, say, a changed title.
  if (page && (events & (EventSong | EventLyrics))) InvalidateRect(page, nullptr, FALSE);
  RefreshLyricsPage();
}

bool LyricsPageOpen() {
  HWND page = PageWindow();
  return page && IsWindowVisible(page);
}

LRESULT CALLBACK LyricsPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintPage(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers it all
    case WM_TIMER:
      if (wParam == ScrollTimer) OnScrollTick(hwnd);
      return 0;
    case WM_CREATE:
      SubscribePlayer(EventPlayback, LyricsPageFollowsPlayer);
      return 0;
    case WM_DESTROY:
      UnsubscribePlayer(LyricsPageFollowsPlayer);
      return 0;
    case WM_MOUSEWHEEL:
      OnWheel(hwnd, wParam);
      return 0;
    case WM_LBUTTONDOWN:
      OnPress(hwnd, lParam);
      return 0;
    case WM_LYRICS_COVER:
      OnLargeCover(hwnd, wParam, lParam);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}
