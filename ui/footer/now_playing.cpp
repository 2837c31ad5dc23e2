#include "ui/footer/now_playing.h"

#include <utility>
#include "base/app_messages.h"
#include "base/display_scale.h"
#include "base/window_table.h"
#include "player/engine.h"

namespace {

constexpr COLORREF NowPlayingTextColor = RGB(51, 51, 51);
constexpr COLORREF NowPlayingBackground = RGB(255, 255, 255);
constexpr COLORREF CoverFrameColor = RGB(0, 0, 0);
constexpr int CoverCorner = 7;
constexpr int TextLeft = 49;
constexpr int TitleTop = 3, TitleBottom = 21, TitleFontHeight = 19;
constexpr int ArtistTop = 23, ArtistBottom = 38, ArtistFontHeight = 16;
constexpr int NowPlayingFontWeight = 500;

void DrawCover(HDC hdc, const PixelImage& image) {
  HBITMAP bitmap = CoverBitmapFromPixels(image);
  HDC memoryDc = CreateCompatibleDC(hdc);
  HGDIOBJ previous = SelectObject(memoryDc, bitmap);
  BITMAP info{};
  GetObjectA(bitmap, sizeof(info), &info);
  SetStretchBltMode(hdc, HALFTONE);
  StretchBlt(hdc, 0, 0, ScaleInt(CoverSide), ScaleInt(CoverSide), memoryDc, 0, 0, info.bmWidth, info.bmHeight,
             SRCCOPY);
  SelectObject(memoryDc, previous);
  DeleteDC(memoryDc);
  DeleteObject(bitmap);
}

void DrawLine(HDC hdc, const std::string& text, RECT rect, int fontHeight) {
  HFONT font = CreateFontA(fontHeight, 0, 0, 0, NowPlayingFontWeight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                           "Microsoft YaHei");
  HGDIOBJ previous = SelectObject(hdc, font);
  DrawTextA(hdc, text.c_str(), -1, &rect, DT_SINGLELINE | DT_VCENTER);
  SelectObject(hdc, previous);
  DeleteObject(font);
}

// Cover square with its frame, then the title above the artist. Returns the
// pen left selected (the frame's black pen), for the caller to delete.
HPEN PaintSong(HDC hdc, int width, int height) {
  SetTextColor(hdc, NowPlayingTextColor);
  HBRUSH background = CreateSolidBrush(NowPlayingBackground);
  HGDIOBJ previousBrush = SelectObject(hdc, background);
  Rectangle(hdc, 0, 0, width, height);

  HPEN framePen = CreatePen(PS_SOLID, 1, CoverFrameColor);
  SelectObject(hdc, framePen);
  RoundRect(hdc, 0, 0, ScaleInt(CoverSide), ScaleInt(CoverSide), ScaleInt(CoverCorner),
            ScaleInt(CoverCorner));
  // A cover that could not be decoded (or was refused) leaves the frame as the picture's place.
  if (Player.cover.width > 0) {
    DrawCover(hdc, Player.cover);
  }

  RECT titleRect{ScaleInt(TextLeft), ScaleInt(TitleTop), width - ScaleInt(TextLeft), ScaleInt(TitleBottom)};
  DrawLine(hdc, Player.title, titleRect, ScaleInt(TitleFontHeight));
  RECT artistRect{ScaleInt(TextLeft), ScaleInt(ArtistTop), width - ScaleInt(TextLeft),
                  ScaleInt(ArtistBottom)};
  DrawLine(hdc, Player.artist, artistRect, ScaleInt(ArtistFontHeight));

  SelectObject(hdc, previousBrush);
  DeleteObject(background);
  return framePen;
}

void PaintNowPlaying(HWND hwnd) {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(hwnd, &paint);
  RECT client;
  GetClientRect(hwnd, &client);
  HPEN whitePen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ previousPen = SelectObject(hdc, whitePen);
  HPEN framePen = nullptr;
  // Before the first song the panel draws nothing at all.
  if (!Player.title.empty()) {
    framePen = PaintSong(hdc, client.right, client.bottom);
  }
  SelectObject(hdc, previousPen);
  DeleteObject(whitePen);
  if (framePen) {
    DeleteObject(framePen);
  }
  EndPaint(hwnd, &paint);
}

// The cover opens the lyrics page, which the main window keeps.
void OnPress(LPARAM lParam) {
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const RECT cover{0, 0, ScaleInt(CoverSide), ScaleInt(CoverSide)};
  if (Player.songId != 0 && PtInRect(&cover, at))
    SendMessageA(LookupWindow(MainWindowId), WM_SHOW_LYRICS, 0, 0);
}

}  // namespace

LRESULT CALLBACK NowPlayingPanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintNowPlaying(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      OnPress(lParam);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}
