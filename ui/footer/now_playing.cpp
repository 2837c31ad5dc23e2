#include "ui/footer/now_playing.h"

#include <utility>
#include "base/app_messages.h"
#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "base/window_table.h"
#include "player/player_events.h"
#include "player/player_commands.h"
#include "ui/footer/now_playing_heart.h"
#include "ui/shell/failure_line.h"
#include "ui/shell/heart_glyph.h"
#include "ui/shell/theme.h"
#include "ui/shell/window_ids.h"

namespace {

constexpr COLORREF NowPlayingTextColor = RGB(51, 51, 51);
constexpr COLORREF NowPlayingBackground = RGB(255, 255, 255);
constexpr COLORREF CoverFrameColor = RGB(0, 0, 0);
constexpr int CoverCorner = 7;
constexpr int TextLeft = 49;
constexpr int TitleTop = 3, TitleBottom = 21, TitleFontHeight = 19;
constexpr int ArtistTop = 23, ArtistBottom = 38, ArtistFontHeight = 16;
constexpr int NowPlayingFontWeight = 500;
// The listening server's refusal of the token is told here once, for a while.
constexpr UINT_PTR TokenNoticeTimer = 1;
constexpr UINT TokenNoticeMs = 6000;
constexpr char TokenNoticeText[] = "听歌记录：令牌无效";
bool TokenNoticeShown = false;

void DrawCover(HDC hdc, const PixelImage& image) {
  ScopedBitmap bitmap(CoverBitmapFromPixels(image));
  ScopedMemoryDc memoryDc(hdc);
  ScopedSelect selectBitmap(memoryDc, bitmap);
  BITMAP info{};
  GetObjectA(bitmap, sizeof(info), &info);
  SetStretchBltMode(hdc, HALFTONE);
  StretchBlt(hdc, 0, 0, ScaleInt(CoverSide), ScaleInt(CoverSide), memoryDc, 0, 0, info.bmWidth, info.bmHeight,
             SRCCOPY);
}

void DrawLine(HDC hdc, const std::string& text, RECT rect, int fontHeight, bool withHeart = false) {
  ScopedFont font(CreateFontA(fontHeight, 0, 0, 0, NowPlayingFontWeight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                              UiFontFace));
  ScopedSelect selectFont(hdc, font);
  // A long title leaves room for the heart after it.
  if (withHeart) rect.right -= NowPlayingHeartRoom();
  DrawTextA(hdc, text.c_str(), -1, &rect, DT_SINGLELINE | DT_VCENTER | (withHeart ? DT_END_ELLIPSIS : 0));
  if (withHeart) DrawNowPlayingHeart(hdc, text.c_str(), rect);
}

// Cover square with its frame, then the title above the artist.
void PaintSong(HDC hdc, int width) {
  SetTextColor(hdc, NowPlayingTextColor);
  ScopedPen framePen(CreatePen(PS_SOLID, 1, CoverFrameColor));
  ScopedSelect selectPen(hdc, framePen);
  RoundRect(hdc, 0, 0, ScaleInt(CoverSide), ScaleInt(CoverSide), ScaleInt(CoverCorner),
            ScaleInt(CoverCorner));
  // A cover that could not be decoded (or was refused) leaves the frame as the picture's place.
  if (Player.cover.width > 0) {
    DrawCover(hdc, Player.cover);
  }

  RECT titleRect{ScaleInt(TextLeft), ScaleInt(TitleTop), width - ScaleInt(TextLeft), ScaleInt(TitleBottom)};
  DrawLine(hdc, Player.title, titleRect, ScaleInt(TitleFontHeight), true);
  RECT artistRect{ScaleInt(TextLeft), ScaleInt(ArtistTop), width - ScaleInt(TextLeft),
                  ScaleInt(ArtistBottom)};
  // A song that could not be played says why in the artist's place, for a while; so does a refused token.
  std::string notice = FailureLine();
  if (notice.empty() && TokenNoticeShown) notice = TokenNoticeText;
  if (!notice.empty()) SetTextColor(hdc, FailureLineColor);
  DrawLine(hdc, notice.empty() ? Player.artist : notice, artistRect, ScaleInt(ArtistFontHeight));
}

void PaintTokenNoticeAlone(HDC hdc, int width) {
  SetTextColor(hdc, FailureLineColor);
  RECT line{ScaleInt(TextLeft), ScaleInt(ArtistTop), width - ScaleInt(TextLeft), ScaleInt(ArtistBottom)};
  DrawLine(hdc, TokenNoticeText, line, ScaleInt(ArtistFontHeight));
}

void PaintNowPlaying(HWND hwnd) {
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  RECT client;
  GetClientRect(hwnd, &client);
  ScopedPen whitePen(CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
  ScopedSelect selectPen(hdc, whitePen);
  // The panel is wiped first: a bar emptied (a restored song the service lost)
  // must not keep showing the song painted before.
  ScopedBrush background(CreateSolidBrush(NowPlayingBackground));
  ScopedSelect selectBrush(hdc, background);
  Rectangle(hdc, 0, 0, client.right, client.bottom);
  if (!Player.title.empty() || Player.failure != FailReason::None) {
    PaintSong(hdc, client.right);
  } else if (TokenNoticeShown) {
    PaintTokenNoticeAlone(hdc, client.right);
  }
}

// The cover opens the lyrics page, which the main window keeps.
void OnPress(LPARAM lParam) {
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const RECT cover{0, 0, ScaleInt(CoverSide), ScaleInt(CoverSide)};
  if (Player.songId != 0 && PtInRect(&cover, at))
    SendMessageA(LookupWindow(MainWindowId), WM_SHOW_LYRICS, 0, 0);
}

}  // namespace

void NowPlayingFollowsPlayer(PlayerEvents events) {
  HWND panel = LookupWindow(NowPlayingId);
  if (!panel) return;
  if (events & EventListenTokenRefused) {
    TokenNoticeShown = true;
    SetTimer(panel, TokenNoticeTimer, TokenNoticeMs, nullptr);
  }
  InvalidateRect(panel, nullptr, TRUE);
}

LRESULT CALLBACK NowPlayingPanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintNowPlaying(hwnd);
      return 0;
    case WM_TIMER:
      if (wParam != TokenNoticeTimer) return 0;
      KillTimer(hwnd, TokenNoticeTimer);
      TokenNoticeShown = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
      if (!Player.title.empty() && IsOnNowPlayingHeart(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) {
        SendMessageA(LookupWindow(MainWindowId), WM_TOGGLE_CURRENT_HEART, 0, 0);
        return 0;
      }
      OnPress(lParam);
      return 0;
    case WM_RBUTTONDOWN:
      // The title and artist offer the row menu of the song playing (添加到歌单 among it).
      if (Player.songId != 0 && GET_X_LPARAM(lParam) >= ScaleInt(TextLeft) &&
          RunSongMenu(hwnd, Player.song, false) == SongMenuPlay)
        PlayerPlay();
      return 0;
    case WM_SETCURSOR:
      if (SetNowPlayingHeartCursor(hwnd)) return TRUE;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_DESTROY:
      UnsubscribePlayer(NowPlayingFollowsPlayer);
      TokenNoticeShown = false;
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}
