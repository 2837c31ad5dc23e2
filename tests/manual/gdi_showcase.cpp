// Every GDI primitive on one page, for a person to look at: in a window (run it
// from the project root, it reads res/), or with --png FILE drawn off-screen.
#include <cairo.h>
#include <cstring>
#include <string>
#include <vector>
#include "platform/gdi/icon.h"
#include "platform/gdi/surface_dc.h"
#include "platform/win32.h"

namespace {

// Draws shapes, text, bitmaps, metafiles and a clipped fill at fixed places on one 900 by 600
// page. DrawShowcase is the single painter behind both outputs: ShowcaseProc calls it for
// WM_PAINT, and DrawToPng calls it on a DC over a cairo image. The sections share that DC, so
// pens, brushes and fonts are put back before they are deleted, and modes or colours left by one
// section are set again where the next needs them.
constexpr int kWidth = 900;
constexpr int kHeight = 600;
constexpr COLORREF kRed = RGB(236, 65, 65);

// Sets its own colour and background mode because the sections leave theirs behind. The font is
// whatever is selected, and DT_NOCLIP lets a caption run past the 200 pixel box.
void Label(HDC hdc, const char* text, int x, int y) {
  RECT r{x, y, x + 200, y + 18};
  SetTextColor(hdc, RGB(90, 90, 90));
  SetBkMode(hdc, TRANSPARENT);
  DrawTextA(hdc, text, -1, &r, DT_SINGLELINE | DT_NOCLIP);
}

void Shapes(HDC hdc) {
  HPEN thin = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HPEN wide = CreatePen(PS_SOLID, 4, RGB(40, 90, 200));
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ oldPen = SelectObject(hdc, thin);
  HGDIOBJ oldBrush = SelectObject(hdc, red);
  Rectangle(hdc, 20, 30, 100, 80);
  RoundRect(hdc, 120, 30, 200, 80, 20, 20);
  Ellipse(hdc, 220, 30, 300, 80);
  SelectObject(hdc, wide);
  Rectangle(hdc, 320, 30, 400, 80);
  Ellipse(hdc, 420, 30, 500, 80);
  // Without a pen only the red fill is drawn.
  SelectObject(hdc, GetStockObject(NULL_PEN));
  RoundRect(hdc, 520, 30, 600, 80, 30, 30);
  Label(hdc, "矩形 圆角矩形 椭圆 (1 px, 4 px, 无笔)", 20, 84);

  SelectObject(hdc, thin);
  // The points visit every second corner, so the edges cross and go round the centre twice.
  // ALTERNATE leaves that centre empty; WINDING fills it in the copy 100 pixels to the right.
  const POINT star[] = {{60, 110}, {84, 180}, {20, 135}, {100, 135}, {36, 180}};
  SetPolyFillMode(hdc, ALTERNATE);
  Polygon(hdc, star, 5);
  POINT star2[5];
  for (int i = 0; i < 5; ++i) star2[i] = POINT{star[i].x + 100, star[i].y};
  SetPolyFillMode(hdc, WINDING);
  Polygon(hdc, star2, 5);
  Label(hdc, "ALTERNATE / WINDING", 20, 184);

  for (int i = 0; i < 12; ++i) {
    // LineTo moves the current position, so each ray has to start again from the centre. For i = 0
    // the end is (222.5, 115), cut to (222, 115).
    MoveToEx(hdc, 260, 150, nullptr);
    LineTo(hdc, 260 + (i % 4 - 1.5) * 25, 150 + (i / 4 - 1) * 35);
  }
  SelectObject(hdc, wide);
  const POINT zigzag[] = {{330, 110}, {360, 170}, {390, 110}, {420, 170}, {450, 110}};
  Polyline(hdc, zigzag, 5);
  Label(hdc, "LineTo / Polyline", 230, 184);

  RECT frame{480, 110, 580, 170};
  FillRect(hdc, &frame, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  FrameRect(hdc, &frame, red);
  Label(hdc, "FillRect / FrameRect", 480, 184);

  // An object must not be deleted while it is selected, so the old pen and brush go back first.
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(thin);
  DeleteObject(wide);
  DeleteObject(red);
}

void Texts(HDC hdc) {
  HFONT yahei = CreateFontA(20, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Microsoft YaHei");
  HFONT bold = CreateFontA(22, 0, 0, 0, 700, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Microsoft YaHei");
  HFONT youyuan = CreateFontA(18, 9, 0, 0, 900, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "YouYuan");
  // A negative height asks for the character height; the positive ones above give the whole cell,
  // with its internal leading.
  HFONT arial = CreateFontA(-13, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(hdc, yahei);
  SetTextColor(hdc, RGB(50, 50, 50));
  // The opaque ground shows how far the text itself reaches inside each frame.
  SetBkMode(hdc, OPAQUE);
  SetBkColor(hdc, RGB(255, 236, 200));
  const UINT aligns[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  for (int i = 0; i < 3; ++i) {
    RECT r{20, 215 + 32 * i, 300, 245 + 32 * i};
    FrameRect(hdc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    DrawTextA(hdc, "搜索 周杰伦 Jay", -1, &r, DT_SINGLELINE | DT_VCENTER | aligns[i]);
  }
  SetBkMode(hdc, TRANSPARENT);
  RECT ellipsis{320, 215, 470, 245};
  FrameRect(hdc, &ellipsis, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  DrawTextA(hdc, "叶惠美 (Deluxe Edition) 十周年纪念版", -1, &ellipsis,
            DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  // Same text and width as the box above, but without DT_END_ELLIPSIS it is simply cut at the
  // edge.
  RECT clipped{320, 250, 470, 280};
  FrameRect(hdc, &clipped, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  DrawTextA(hdc, "叶惠美 (Deluxe Edition) 十周年纪念版", -1, &clipped, DT_SINGLELINE | DT_VCENTER);
  SelectObject(hdc, bold);
  RECT boldRect{320, 282, 600, 312};
  DrawTextW(hdc, u"粗体 UTF-16 文本 ♪", -1, &boldRect, DT_SINGLELINE | DT_VCENTER);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT logo{480, 215, 640, 248};
  FillRect(hdc, &logo, red);
  SelectObject(hdc, youyuan);
  SetTextColor(hdc, RGB(255, 255, 255));
  DrawTextA(hdc, "Sonabri 音乐", -1, &logo, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  SelectObject(hdc, arial);
  SetTextColor(hdc, RGB(0, 0, 0));
  RECT tip{480, 250, 640, 278};
  DrawTextW(hdc, u"Arial 提示: 下一首", -1, &tip, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  const char* line = "TextOutA: 我的音乐 01:12 / 04:29";
  // TextOutA takes the length in bytes, which is what strlen gives, not a number of characters.
  TextOutA(hdc, 20, 315, line, static_cast<int>(std::strlen(line)));
  SelectObject(hdc, old);
  DeleteObject(yahei);
  DeleteObject(bold);
  DeleteObject(youyuan);
  DeleteObject(arial);
  DeleteObject(red);
}

void Bitmaps(HDC hdc) {
  // A 4 x 4 checker of four colours, stretched both ways.
  uint32_t bits[16];
  const uint32_t colors[] = {0xFFEC4141, 0xFF2E2E2E, 0xFFF5F5F5, 0xFF4169EC};
  // Column plus row picks the colour, so each row starts one colour later: pixel 6 is column 2,
  // row 1, and takes colors[3].
  for (int i = 0; i < 16; ++i) bits[i] = colors[(i % 4 + i / 4) % 4];
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, bits);
  HDC memory = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(hdc, 20, 360, 4, 4, memory, 0, 0, SRCCOPY);
  SetStretchBltMode(hdc, COLORONCOLOR);
  // From 4 to 80 pixels, each source pixel covers a 20 by 20 block; the same stretch follows in
  // HALFTONE for comparison.
  StretchBlt(hdc, 40, 360, 80, 80, memory, 0, 0, 4, 4, SRCCOPY);
  SetStretchBltMode(hdc, HALFTONE);
  StretchBlt(hdc, 140, 360, 80, 80, memory, 0, 0, 4, 4, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  Label(hdc, "BitBlt / StretchBlt / HALFTONE", 20, 444);

  HICON icon = static_cast<HICON>(
      LoadImageA(nullptr, ".\\res\\ico\\sonabri_logoS.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  std::vector<uint32_t> argb;
  int w = 0, h = 0;
  if (icon && gdi::IconPixels(icon, 48, argb, w, h)) {
    // SRCCOPY does not blend, so the alpha is worked in beforehand. A black channel at alpha 128
    // becomes 255 * 127 / 255 = 127, and alpha 0 gives plain white.
    for (uint32_t& p : argb) {  // onto white, as the window shows it
      uint32_t a = p >> 24;
      auto mix = [a](uint32_t c) { return (c * a + 255 * (255 - a)) / 255; };
      p = 0xFF000000 | mix((p >> 16) & 0xFF) << 16 | mix((p >> 8) & 0xFF) << 8 | mix(p & 0xFF);
    }
    HBITMAP picture = CreateBitmap(w, h, 1, 32, argb.data());
    HDC source = CreateCompatibleDC(hdc);
    HGDIOBJ previous = SelectObject(source, picture);
    BitBlt(hdc, 240, 360, w, h, source, 0, 0, SRCCOPY);
    SelectObject(source, previous);
    DeleteObject(picture);
    DeleteDC(source);
    Label(hdc, "图标", 240, 444);
  }
  if (icon) DestroyIcon(icon);
}

void Metafiles(HDC hdc) {
  const char* names[] = {"heart", "download", "clock", "cloud", "music", "collect", "heart_grey"};
  for (int i = 0; i < 7; ++i) {
    std::string path = std::string(".\\res\\emf\\") + names[i] + ".emf";
    HENHMETAFILE picture = GetEnhMetaFileA(path.c_str());
    // A picture that does not load leaves its place empty; the others keep theirs, as positions
    // come from i.
    if (!picture) continue;
    RECT small{340 + 40 * i, 360, 355 + 40 * i, 376};
    PlayEnhMetaFile(hdc, picture, &small);
    // Four to a row, 60 pixels square: i = 5 is column 1, row 1, from (420, 460) to (480, 520).
    RECT large{340 + 80 * (i % 4), 390 + 70 * (i / 4), 400 + 80 * (i % 4), 450 + 70 * (i / 4)};
    PlayEnhMetaFile(hdc, picture, &large);
    DeleteEnhMetaFile(picture);
  }
  Label(hdc, "PlayEnhMetaFile (res/emf)", 660, 444);
}

void Regions(HDC hdc) {
  HRGN round = CreateRoundRectRgn(660, 30, 823, 63, 30, 26);
  SelectClipRgn(hdc, round);
  HBRUSH red = CreateSolidBrush(RGB(227, 62, 62));
  RECT all{600, 0, 900, 100};
  // The rectangle is much larger than the region, so the rounded shape seen comes from the clip
  // alone.
  FillRect(hdc, &all, red);
  // Lifts the clip; the caption at y = 66 lies below the region and would not show otherwise.
  SelectClipRgn(hdc, nullptr);
  Label(hdc, "CreateRoundRectRgn 剪裁", 660, 66);
  DeleteObject(red);
  DeleteObject(round);
}

void DrawShowcase(HDC hdc) {
  RECT all{0, 0, kWidth, kHeight};
  // A new cairo image is transparent, so the PNG needs this white ground.
  FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HFONT label = CreateFontA(16, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Microsoft YaHei");
  HGDIOBJ old = SelectObject(hdc, label);
  Shapes(hdc);
  Texts(hdc);
  Bitmaps(hdc);
  Metafiles(hdc);
  Regions(hdc);
  SelectObject(hdc, old);
  DeleteObject(label);
}

int DrawToPng(const char* path) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  HDC hdc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, nullptr, 96);
  DrawShowcase(hdc);
  // The DC is closed and the surface flushed before the file is written, so that the picture is
  // complete. A failed write becomes exit code 1.
  gdi::DestroySurfaceDC(hdc);
  cairo_surface_flush(surface);
  bool ok = cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok ? 0 : 1;
}

LRESULT CALLBACK ShowcaseProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint also marks the window as painted; without it WM_PAINT would keep coming.
      HDC hdc = BeginPaint(hwnd, &ps);
      DrawShowcase(hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

int ShowWindowed() {
  HICON icon = static_cast<HICON>(
      LoadImageA(nullptr, ".\\res\\ico\\sonabri_logoS.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ShowcaseProc;
  wc.hIcon = icon;
  wc.hIconSm = icon;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "GdiShowcase";
  if (!RegisterClassExA(&wc)) {
    return 1;
  }
  HWND hwnd = CreateWindowExA(0, "GdiShowcase", "GDI showcase", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20,
                              kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) {
    return 1;
  }
  UpdateWindow(hwnd);
  MSG msg;
  // Zero means WM_QUIT and -1 an error; both end the loop. The exit code is the value given to
  // PostQuitMessage.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace

int main(int argc, char** argv) {
  // Any other arguments, even --png without a file name, open the window.
  if (argc == 3 && std::strcmp(argv[1], "--png") == 0) {
    return DrawToPng(argv[2]);
  }
  return ShowWindowed();
}
