// The main window's own paint: the white band under the player bar's panels,
// with its two top lines, and the three-line grip in the corner.
#include "base/display_scale.h"
#include "base/named_tools.h"
#include "base/scoped_gdi.h"
#include "ui/footer/footer.h"
#include "ui/shell/main_layout.h"

namespace {

constexpr COLORREF BandColor = RGB(255, 255, 255);
constexpr COLORREF BandTopLine = RGB(224, 224, 224);
constexpr COLORREF BandSecondLine = RGB(240, 240, 240);

void DrawLine(HDC hdc, int x1, int y1, int x2, int y2) {
  MoveToEx(hdc, x1, y1, nullptr);
  LineTo(hdc, x2, y2);
}

// Rectangle outlines with the selected pen, so a pen in the band's own colour goes with the brush;
// the default black pen would leave a dark frame.
void FillBand(HDC hdc, int top, int w, int h) {
  ScopedBrush brush(CreateSolidBrush(BandColor));
  ScopedPen pen(CreatePen(PS_SOLID, 1, BandColor));
  ScopedSelect selectBrush(hdc, brush);
  ScopedSelect selectPen(hdc, pen);
  Rectangle(hdc, 0, top, w, h);
}

void DrawBandLine(HDC hdc, COLORREF color, int y, int w) {
  ScopedPen pen(CreatePen(PS_SOLID, 1, color));
  ScopedSelect selectPen(hdc, pen);
  DrawLine(hdc, 0, y, w, y);
}

}  // namespace

void PaintPlayerBand(HWND main) {
  const SIZE size = MainWindowSize(main);
  const int w = size.cx, h = size.cy;
  const int bandTop = h - ScaleInt(PlayerBandHeight);
  ScopedPaint paint(main);
  HDC hdc = paint.hdc;
  // The fill has to come first: it also covers rows bandTop and bandTop + 1, where the two lines
  // go next.
  FillBand(hdc, bandTop, w, h);
  DrawBandLine(hdc, BandTopLine, bandTop, w);
  DrawBandLine(hdc, BandSecondLine, bandTop + 1, w);
  ScopedSelect gripPen(hdc, PenTable["1_gray_153"]);
  // Each k gives a diagonal from (w - k, h - 4) to (w - 4, h - k). Unscaled, 12 spans 8 pixels
  // each way, 9 spans 5 and 6 spans 2, so the lines shorten towards the corner.
  for (int k : {12, 9, 6}) DrawLine(hdc, w - ScaleInt(k), h - ScaleInt(4), w - ScaleInt(4), h - ScaleInt(k));
}
