// "私人FM": the FM song large (cover, title, artist), its heart, "下一首" and
// "不喜欢"; before FM plays, one pill starts it. A timer keeps FM fed and the
// page in step with the song while the page lives.
#include <memory>
#include <string>

#include "base/app_messages.h"
#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "base/window_table.h"
#include "player/cover_fetch.h"
#include "player/player_commands.h"
#include "player/my_music.h"
#include "player/personal_fm.h"
#include "player/play_queue.h"
#include "service/encoding.h"
#include "ui/mymusic/my_music_pages.h"
#include "ui/mymusic/page_frame.h"
#include "ui/shell/heart_glyph.h"
#include "ui/shell/theme.h"
#include "ui/shell/window_ids.h"

namespace {

// Runs for as long as the page's window exists; Windows removes a window's timers together with
// it.
constexpr UINT_PTR FollowTimer = 42;
constexpr UINT FollowPeriodMs = 1000;
// 96-DPI layout.
constexpr int CoverLeft = 28, CoverTop = 68, CoverSize = 240;
constexpr int TextLeft = 300;
constexpr int PillTop = 230, PillHeight = 34, PillWidth = 120, PillGap = 10;
constexpr COLORREF CoverGrey = RGB(235, 235, 235);
constexpr COLORREF NoteGrey = RGB(145, 145, 146);  // the pages' grey notes
constexpr char NothingLeftNote[] = "没有更多可推荐的歌曲";
// The note starts 16 below the pills: 230 + 34 + 16 = 280, and ends at 310.
constexpr int NoteTop = PillTop + PillHeight + 16, NoteHeight = 30;

enum FmButton { NoButton, StartButton, NextButton, DislikeButton, HeartButton };

// What the page remembers between messages; Follow compares it with the player to see what has
// changed.
struct FmPageState {
  std::unique_ptr<PixelImage> cover;
  // Compared with the player's address so that the timer does not ask for the same cover every
  // second.
  std::string coverUrl;  // the address the cover was asked for
  // The number of the newest request; an answer carrying another number is dropped.
  WPARAM coverTicket = 0;
  int64_t shownSongId = 0;
  FmButton hovered = NoButton;
};
FmPageState Page;

// Null whenever FM is not playing, even if the queue holds songs. The page's two faces, with and
// without a song, depend on this.
const Song* FmSong() { return FmPlaying() ? CurrentQueuedSong() : nullptr; }

RECT ButtonRect(FmButton button) {
  const int top = ScaleInt(PillTop), bottom = top + ScaleInt(PillHeight);
  const int left = ScaleInt(TextLeft);
  switch (button) {
    case StartButton:
    case NextButton:
      // Start and next share one place; they are not shown together, and ButtonAt chooses between
      // them by FmSong.
      return {left, top, left + ScaleInt(PillWidth + 30), bottom};
    case DislikeButton:
      // At 96 DPI the first pill covers 300 to 450 and this one, after a gap of 10, 460 to 580.
      return {left + ScaleInt(PillWidth + 30 + PillGap), top, left + ScaleInt(2 * PillWidth + 30 + PillGap),
              bottom};
    case HeartButton:
      return {left, ScaleInt(180), left + ScaleInt(24), ScaleInt(204)};
    default:
      // An empty rectangle contains no point, so NoButton cannot be hit.
      return {};
  }
}

FmButton ButtonAt(int x, int y) {
  const POINT at = {x, y};
  const FmButton shown[] = {NextButton, DislikeButton, HeartButton};
  // Without a song the start pill is the one button drawn, so the others must not react.
  if (!FmSong()) {
    const RECT start = ButtonRect(StartButton);
    return PtInRect(&start, at) ? StartButton : NoButton;
  }
  for (FmButton button : shown) {
    const RECT box = ButtonRect(button);
    if (PtInRect(&box, at)) return button;
  }
  return NoButton;
}

HFONT Font(int height, int weight) {
  return CreateFontA(ScaleInt(height), 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, UiFontFace);
}

// Draws with the DC's current background mode; PaintFm makes it transparent before the first call.
void DrawText(HDC hdc, const std::string& text, RECT box, int height, int weight, COLORREF color,
              UINT flags) {
  ScopedFont font(Font(height, weight));
  ScopedSelect selectFont(hdc, font);
  SetTextColor(hdc, color);
  DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &box,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | flags);
}

void DrawPill(HDC hdc, FmButton button, const char* label, bool red) {
  const RECT box = ButtonRect(button);
  const bool hovered = Page.hovered == button;
  {
    // The block ends the pill's pen and brush before the label selects its font.
    PaintTools tools{hdc};
    if (red) {
      UseNullPen(tools);
      UseBrush(tools, hovered ? AccentRedHover : HeartRed);
    } else {
      UsePen(tools, 1, RGB(217, 217, 217));
      UseBrush(tools, hovered ? RGB(242, 242, 242) : RGB(255, 255, 255));
    }
    RoundRect(hdc, box.left, box.top, box.right, box.bottom, ScaleInt(32), ScaleInt(32));
  }
  DrawText(hdc, label, box, 19, 500, red ? RGB(255, 255, 255) : RGB(89, 89, 89), DT_CENTER);
}

void DrawCover(HDC hdc) {
  const int left = ScaleInt(CoverLeft), top = ScaleInt(CoverTop), side = ScaleInt(CoverSize);
  // Covers both a picture that has not arrived and one that came back empty.
  if (!Page.cover || Page.cover->width == 0) {
    PaintTools tools{hdc};
    UseNullPen(tools);
    UseBrush(tools, CoverGrey);
    // One pixel more each way, because a null pen leaves out the last column and row.
    Rectangle(hdc, left, top, left + side + 1, top + side + 1);
    return;
  }
  // A copy, because the swap below changes the bytes; on the stored picture the colours would flip
  // with every paint.
  std::string bgra = Page.cover->pixels;
  // Exchanges the first and third byte of each pixel, as GDI expects blue first. The condition
  // leaves an incomplete last pixel untouched.
  for (size_t i = 0; i + 3 < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
  // CreateBitmap copies the bytes. The bitmap is declared before the DC and the selection, so it
  // is released after both.
  ScopedBitmap bitmap(CreateBitmap(int(Page.cover->width), int(Page.cover->height), 4, 8, bgra.data()));
  ScopedMemoryDc memory(hdc);
  ScopedSelect selectBitmap(memory, bitmap);
  StretchBlt(hdc, left, top, side, side, memory, 0, 0, int(Page.cover->width), int(Page.cover->height),
             SRCCOPY);
}

void PaintFm(HWND hwnd) {
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  RECT client;
  GetClientRect(hwnd, &client);
  PaintPageFace(hdc, client);
  // Must precede the texts, which would otherwise be drawn on boxes in the background colour.
  SetBkMode(hdc, TRANSPARENT);
  DrawPageTitle(hdc, "私人FM", client.right);
  DrawCover(hdc);
  const int left = ScaleInt(TextLeft);
  if (const Song* song = FmSong()) {
    DrawText(hdc, FromUtf8(song->title.c_str()),
             {left, ScaleInt(90), client.right - ScaleInt(28), ScaleInt(124)}, 26, 800, RGB(57, 57, 57), 0);
    DrawText(hdc, FromUtf8(ArtistsText(*song).c_str()),
             {left, ScaleInt(130), client.right - ScaleInt(28), ScaleInt(160)}, 19, 400, RGB(100, 100, 100),
             0);
    DrawHeartGlyph(hdc, ButtonRect(HeartButton), SongHearted(*song));
    DrawPill(hdc, NextButton, "下一首", true);
    DrawPill(hdc, DislikeButton, "不喜欢", false);
    // The current song can play on although no more are to come, so the note goes below the pills;
    // without a song it takes the title's place.
    if (FmOutOfSongs()) {
      DrawText(hdc, NothingLeftNote,
               {left, ScaleInt(NoteTop), client.right - ScaleInt(28), ScaleInt(NoteTop + NoteHeight)}, 18,
               400, NoteGrey, 0);
    }
  } else if (FmOutOfSongs()) {
    DrawText(hdc, NothingLeftNote, {left, ScaleInt(90), client.right - ScaleInt(28), ScaleInt(124)}, 19, 400,
             NoteGrey, 0);
    DrawPill(hdc, StartButton, "播放私人FM", true);
  } else {
    DrawText(hdc, "为你挑选的音乐，一首接一首。",
             {left, ScaleInt(90), client.right - ScaleInt(28), ScaleInt(124)}, 19, 400, RGB(100, 100, 100),
             0);
    DrawPill(hdc, StartButton, "播放私人FM", true);
  }
}

// The page follows the song: its cover once the start has named it.
void Follow(HWND hwnd) {
  // Called before the song is read, so a change it makes is picked up in the same pass.
  KeepFmFed();
  const Song* song = FmSong();
  const int64_t id = song ? song->id : 0;
  // Player.coverUrl belongs to Player.songId. While the queue is already a song ahead it would be
  // the previous song's cover, so it counts as empty until the ids agree.
  const std::string url = song && song->id == Player.songId ? Player.coverUrl : "";
  // Drops the old cover at once, so the grey square shows until the new one arrives. Clearing the
  // address lets the next song fetch its cover even when both share one.
  if (id != Page.shownSongId) {
    Page.shownSongId = id;
    Page.cover.reset();
    Page.coverUrl.clear();
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  if (!url.empty() && url != Page.coverUrl) {
    Page.coverUrl = url;
    // Raising the number makes answers to earlier requests out of date. The side length is passed
    // in scaled pixels, as the cover is drawn.
    StartCoverFetch(hwnd, WM_FM_COVER, ++Page.coverTicket, url, ScaleInt(CoverSize));
  }
}

void OnCover(HWND hwnd, WPARAM ticket, LPARAM image) {
  // Taken over before the number is checked, so that an outdated picture is freed on return.
  std::unique_ptr<PixelImage> cover = TakeCover(image);
  if (ticket != Page.coverTicket) return;
  Page.cover = std::move(cover);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void OnPress(HWND hwnd, int x, int y) {
  switch (ButtonAt(x, y)) {
    case StartButton:
      StartFm();
      break;
    case NextButton:
      FmNext();
      break;
    case DislikeButton:
      FmDislike();
      break;
    case HeartButton:
      // The song is fetched again because it can be null; the heart then does nothing.
      if (const Song* song = FmSong()) ToggleSongHeart(*song);
      break;
    default:
      return;
  }
  // Shows the result of the press now instead of at the next tick, up to a second later.
  Follow(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void OnMouseMove(HWND hwnd, int x, int y) {
  const FmButton now = ButtonAt(x, y);
  // Repaints when the button under the mouse changes, not on every move.
  if (now == Page.hovered) return;
  Page.hovered = now;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// FM's songs came, or another song plays.
void FmPageFollowsPlayer(PlayerEvents) {
  // The callback is given no window, so the page is looked up by id; null means there is no page
  // to update.
  HWND page = LookupWindow(FmPageId);
  if (!page) return;
  Follow(page);
  InvalidateRect(page, nullptr, TRUE);
}

}  // namespace

LRESULT CALLBACK FmPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      SetTimer(hwnd, FollowTimer, FollowPeriodMs, nullptr);
      // Song and queue changes reach the page at once; the timer covers what they do not announce.
      SubscribePlayer(EventSong | EventQueue, FmPageFollowsPlayer);
      return 0;
    case WM_DESTROY:
      // Pairs with WM_CREATE, so a page opened again is not subscribed twice.
      UnsubscribePlayer(FmPageFollowsPlayer);
      return 0;
    case WM_PAINT:
      PaintFm(hwnd);
      return 0;
    case WM_TIMER:
      if (wParam == FollowTimer) Follow(hwnd);
      return 0;
    case WM_FM_COVER:
      OnCover(hwnd, wParam, lParam);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONDOWN:
      OnPress(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_SETCURSOR:
      // The parent is asked first, as DefWindowProcA would do, and a nonzero answer leaves the
      // cursor to it.
      if (SendMessageA(GetParent(hwnd), WM_SETCURSOR, wParam, lParam)) return TRUE;
      SetCursor(LoadCursorA(nullptr, Page.hovered != NoButton ? IDC_HAND : IDC_ARROW));
      return TRUE;
    case WM_MYMUSIC_CHANGED:
      // A repaint is enough here, since the heart's state is read from the song while painting.
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
