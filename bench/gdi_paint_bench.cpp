// A full paint of a window as busy as the main window with twelve result rows:
// about forty child windows, each painted through its own DC on the shared
// backing surface (about 200 drawing calls and 80 text runs), at 96 DPI.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <string>
#include "platform/gdi/surface_dc.h"
#include "platform/win32.h"

namespace {

// Times GDI calls that end as pixels on a cairo image surface: a whole window paint, one shortened
// text run, and one metafile load with its playback. PaintMainWindow works from back to front
// through PaintChild, the white background first, so a later child covers an earlier one where
// they overlap. The two small benchmarks repeat pieces of Row on a DC that stays open, so their
// times can be set against the full paint, which makes and destroys a DC for each child.
constexpr int kWidth = 1022;
constexpr int kHeight = 670;
constexpr int kRows = 12;
constexpr int kRowHeight = 36;
constexpr int kMenuItems = 10;

// A child window's paint: its DC, clipped to its rectangle, origin at its corner.
template <class Paint>
void PaintChild(cairo_surface_t* surface, RECT r, Paint paint) {
  // The clip box is in surface pixels, while paint draws from its own (0, 0) and is told just the
  // width and height. The first result row, {230, 180, 992, 216}, gets 762 and 36, and its corner
  // lands at (230, 180).
  cairo_rectangle_int_t box{r.left, r.top, r.right - r.left, r.bottom - r.top};
  cairo_region_t* clip = cairo_region_create_rectangle(&box);
  HDC hdc = gdi::CreateSurfaceDC(surface, POINT{r.left, r.top}, clip, 96);
  cairo_region_destroy(clip);
  paint(hdc, r.right - r.left, r.bottom - r.top);
  gdi::DestroySurfaceDC(hdc);
}

// Makes a pen or brush, selects it and deletes the one it replaces; the order matters because GDI
// does not delete an object that is still selected. Callers get no handle: the next Tool call of
// the same kind frees this tool, and the last one is freed by selecting a stock object and
// deleting what comes back. GDI ignores the deletion of a stock object, which is what a fresh DC
// holds. The width counts for pens alone.
void Tool(HDC hdc, bool pen, int width, COLORREF color) {
  HGDIOBJ made = pen ? static_cast<HGDIOBJ>(CreatePen(PS_SOLID, width, color))
                     : static_cast<HGDIOBJ>(CreateSolidBrush(color));
  DeleteObject(SelectObject(hdc, made));
}

// The rectangle is taken by value because DrawText receives a pointer and may change it. A length
// of -1 means the text ends at its zero byte, and DT_VCENTER works only together with
// DT_SINGLELINE.
void Text(HDC hdc, const char* text, RECT r, UINT flags) {
  DrawTextA(hdc, text, -1, &r, flags | DT_SINGLELINE | DT_VCENTER);
}

// Whatever this creates it also frees: Tool drops the first pen, and the closing lines select
// stock tools and the old font before they delete, so twelve rows per paint do not pile up
// handles.
void Row(HDC hdc, int w, int h, int index) {
  Tool(hdc, false, 0, index % 2 ? RGB(250, 250, 250) : RGB(255, 255, 255));
  Tool(hdc, true, 1, RGB(250, 250, 250));
  Rectangle(hdc, 0, 0, w, h);
  HFONT font = CreateFontA(17, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Microsoft YaHei");
  HGDIOBJ old = SelectObject(hdc, font);
  // Text is drawn opaque by default, so its background must equal the row's fill or each cell
  // would show as a box.
  SetBkColor(hdc, index % 2 ? RGB(250, 250, 250) : RGB(255, 255, 255));
  std::string number = std::to_string(index + 1);
  // Pads to two digits: index 0 gives "1" and then "01", while index 9 gives "10" and stays as it
  // is.
  if (number.size() < 2) number.insert(number.begin(), '0');
  Text(hdc, number.c_str(), RECT{20, 0, 60, h}, 0);
  Text(hdc, "晴天 (Live)", RECT{130, 0, 400, h}, DT_END_ELLIPSIS);
  Text(hdc, "周杰伦", RECT{400, 0, 560, h}, DT_END_ELLIPSIS);
  Text(hdc, "叶惠美 (Deluxe Edition) 十周年纪念版", RECT{560, 0, 720, h}, DT_END_ELLIPSIS);
  Text(hdc, "04:29", RECT{720, 0, 790, h}, 0);
  // The file is loaded again for each row, so a full paint includes twelve loads. A missing file
  // gives null and the row is painted without the picture, which makes the paint look faster than
  // it is.
  if (HENHMETAFILE heart = GetEnhMetaFileA(".\\res\\emf\\heart_grey.emf")) {
    // With a row height of 36 this is 20 by 22 pixels, the size BM_LoadAndPlayHeart uses.
    RECT target{62, 7, 82, h - 7};
    PlayEnhMetaFile(hdc, heart, &target);
    DeleteEnhMetaFile(heart);
  }
  Tool(hdc, true, 1, RGB(179, 179, 179));
  MoveToEx(hdc, 95, 18, nullptr);
  LineTo(hdc, 95, 23);
  LineTo(hdc, 110, 23);
  LineTo(hdc, 110, 18);
  MoveToEx(hdc, 102, 11, nullptr);
  LineTo(hdc, 102, 19);
  LineTo(hdc, 98, 16);
  DeleteObject(SelectObject(hdc, GetStockObject(BLACK_PEN)));
  SelectObject(hdc, old);
  DeleteObject(font);
  DeleteObject(SelectObject(hdc, GetStockObject(WHITE_BRUSH)));
}

void PaintMainWindow(cairo_surface_t* surface) {
  PaintChild(surface, RECT{0, 0, kWidth, kHeight}, [](HDC hdc, int w, int h) {
    RECT all{0, 0, w, h};
    FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    Tool(hdc, true, 1, RGB(153, 153, 153));
    // At y = 603, just above the player bar, which starts at 604. LineTo leaves out its end point,
    // so ending at w still reaches the last column.
    MoveToEx(hdc, 0, h - 67, nullptr);
    LineTo(hdc, w, h - 67);
    DeleteObject(SelectObject(hdc, GetStockObject(BLACK_PEN)));
  });
  PaintChild(surface, RECT{0, 0, kWidth, 60}, [](HDC hdc, int w, int h) {
    HBRUSH red = CreateSolidBrush(RGB(236, 65, 65));
    RECT all{0, 0, w, h};
    FillRect(hdc, &all, red);
    DeleteObject(red);
  });
  PaintChild(surface, RECT{15, 15, 148, 48}, [](HDC hdc, int w, int h) {
    // The DC's first pen is kept until the end. The null pen gives the white disc no outline; the
    // red pen then replaces and frees it, and putting the first pen back frees the red one.
    HGDIOBJ pen = SelectObject(hdc, CreatePen(PS_NULL, 0, 0));
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    Ellipse(hdc, 5, 3, 31, 29);
    SelectObject(hdc, GetStockObject(NULL_BRUSH));
    DeleteObject(SelectObject(hdc, CreatePen(PS_SOLID, 2, RGB(236, 65, 65))));
    const POINT logo[] = {{22, 8},  {20, 8},  {18, 9},  {20, 16}, {18, 18}, {15, 16}, {17, 12}, {21, 12},
                          {24, 16}, {23, 20}, {18, 23}, {13, 21}, {11, 17}, {12, 12}, {16, 9}};
    MoveToEx(hdc, logo[0].x, logo[0].y, nullptr);
    // The loop starts with the point MoveToEx has just set, so its first segment has no length and
    // the other fourteen form the curve.
    for (const POINT& p : logo) LineTo(hdc, p.x, p.y);
    HFONT font = CreateFontA(18, 9, 0, 0, 900, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "YouYuan");
    HGDIOBJ oldFont = SelectObject(hdc, font);
    SetTextColor(hdc, RGB(255, 255, 255));
    SetBkMode(hdc, TRANSPARENT);
    Text(hdc, "Sonabri", RECT{28, 0, w, h}, DT_CENTER);
    SelectObject(hdc, oldFont);
    DeleteObject(font);
    DeleteObject(SelectObject(hdc, pen));
  });
  for (int i = 0; i < 4; ++i) {
    // The step is 35 but the width is 37, so neighbours share two columns: 832 to 869, then 867 to
    // 904.
    PaintChild(surface, RECT{832 + 35 * i, 15, 832 + 35 * i + 37, 52}, [](HDC hdc, int, int) {
      Tool(hdc, true, 2, RGB(255, 255, 255));
      MoveToEx(hdc, 12, 12, nullptr);
      LineTo(hdc, 25, 25);
      MoveToEx(hdc, 25, 12, nullptr);
      LineTo(hdc, 12, 25);
      DeleteObject(SelectObject(hdc, GetStockObject(BLACK_PEN)));
    });
  }
  // Results page: title, two buttons, column titles.
  PaintChild(surface, RECT{200, 60, kWidth, kHeight - 67}, [](HDC hdc, int w, int h) {
    RECT all{0, 0, w, h};
    FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HFONT font = CreateFontA(24, 0, 0, 0, 600, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Microsoft YaHei");
    HGDIOBJ oldFont = SelectObject(hdc, font);
    Text(hdc, "搜索 周杰伦", RECT{30, 0, w, 40}, 0);
    Tool(hdc, false, 0, RGB(236, 65, 65));
    Tool(hdc, true, 1, RGB(236, 65, 65));
    RoundRect(hdc, 30, 40, 150, 74, 32, 32);
    SetPolyFillMode(hdc, WINDING);
    const POINT triangle[] = {{52, 50}, {52, 64}, {62, 57}};
    Tool(hdc, false, 0, RGB(255, 255, 255));
    Polygon(hdc, triangle, 3);
    // Matches the button's red fill, so the opaque text background does not show; the second
    // button does the same with white.
    SetBkColor(hdc, RGB(236, 65, 65));
    SetTextColor(hdc, RGB(255, 255, 255));
    Text(hdc, "播放全部", RECT{60, 40, 150, 74}, DT_CENTER);
    RoundRect(hdc, 160, 40, 290, 74, 32, 32);
    Ellipse(hdc, 176, 47, 194, 65);
    SetTextColor(hdc, RGB(50, 50, 50));
    SetBkColor(hdc, RGB(255, 255, 255));
    Text(hdc, "下载全部", RECT{190, 40, 290, 74}, DT_CENTER);
    const char* titles[] = {"操作", "标题", "歌手", "专辑", "时长", "热度", "", "", ""};
    // The bound must equal the number of titles. Columns are 90 wide: i = 1 spans 120 to 210.
    for (int i = 0; i < 9; ++i) Text(hdc, titles[i], RECT{30 + 90 * i, 80, 120 + 90 * i, 110}, 0);
    SelectObject(hdc, oldFont);
    DeleteObject(font);
    DeleteObject(SelectObject(hdc, GetStockObject(BLACK_PEN)));
    DeleteObject(SelectObject(hdc, GetStockObject(WHITE_BRUSH)));
  });
  for (int i = 0; i < kRows; ++i) {
    // 60 is the top of the results page and 120 the space for its header, whose column titles end
    // at 110. Row 0 starts at 180 and row 1 at 216.
    int top = 60 + 120 + kRowHeight * i;
    PaintChild(surface, RECT{230, top, kWidth - 30, top + kRowHeight},
               [i](HDC hdc, int w, int h) { Row(hdc, w, h, i); });
  }
  // Left menu: entries with labels, six with pictures.
  const char* icons[] = {"heart", "download", "clock", "cloud", "music", "collect"};
  for (int i = 0; i < kMenuItems; ++i) {
    PaintChild(surface, RECT{10, 80 + 40 * i, 190, 116 + 40 * i}, [&](HDC hdc, int w, int h) {
      Tool(hdc, false, 0, RGB(246, 246, 247));
      Tool(hdc, true, 1, RGB(246, 246, 247));
      RoundRect(hdc, 0, 0, w, h, 7, 7);
      HFONT font = CreateFontA(16, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Microsoft YaHei");
      HGDIOBJ oldFont = SelectObject(hdc, font);
      SetBkMode(hdc, TRANSPARENT);
      Text(hdc, "我喜欢的音乐", RECT{33, 0, w, h}, 0);
      if (i >= 4) {
        // Entries 4 to 9 use icons 0 to 5, so raising kMenuItems needs more icon names, or this
        // reads past the array.
        std::string path = std::string(".\\res\\emf\\") + icons[i - 4] + ".emf";
        if (HENHMETAFILE icon = GetEnhMetaFileA(path.c_str())) {
          RECT target{8, 11, 23, h - 11};
          PlayEnhMetaFile(hdc, icon, &target);
          DeleteEnhMetaFile(icon);
        }
      }
      SelectObject(hdc, oldFont);
      DeleteObject(font);
      DeleteObject(SelectObject(hdc, GetStockObject(BLACK_PEN)));
      DeleteObject(SelectObject(hdc, GetStockObject(WHITE_BRUSH)));
    });
  }
  // Player bar: cover frame, texts, play button, progress, volume.
  PaintChild(surface, RECT{0, kHeight - 66, kWidth, kHeight}, [](HDC hdc, int w, int) {
    Tool(hdc, true, 1, RGB(0, 0, 0));
    RoundRect(hdc, 10, 10, 53, 53, 7, 7);
    Text(hdc, "晴天", RECT{63, 10, 250, 30}, 0);
    Text(hdc, "周杰伦", RECT{63, 32, 250, 52}, 0);
    Tool(hdc, false, 0, RGB(245, 245, 245));
    Ellipse(hdc, 480, 10, 516, 46);
    Tool(hdc, false, 0, RGB(46, 46, 46));
    const POINT play[] = {{507, 28}, {495, 21}, {495, 35}};
    Polygon(hdc, play, 3);
    for (int i = 0; i < 4; ++i) Ellipse(hdc, 420 + 30 * i, 18, 440 + 30 * i, 38);
    SelectObject(hdc, GetStockObject(NULL_PEN));
    Text(hdc, "01:12", RECT{300, 46, 350, 64}, 0);
    Text(hdc, "04:29", RECT{650, 46, 700, 64}, 0);
    Tool(hdc, false, 0, RGB(229, 229, 229));
    RoundRect(hdc, 355, 53, 645, 57, 3, 3);
    Tool(hdc, false, 0, RGB(236, 65, 65));
    // The played part covers 75 of the track's 290 pixels, about 26 %, close to 01:12 of 04:29.
    // The knob is centred on its end, at x = 430.
    RoundRect(hdc, 355, 53, 430, 57, 3, 3);
    Ellipse(hdc, 425, 50, 435, 60);
    Text(hdc, "词", RECT{w - 200, 10, w - 170, 46}, DT_CENTER);
    Rectangle(hdc, w - 120, 20, w - 40, 30);
    DeleteObject(SelectObject(hdc, GetStockObject(WHITE_BRUSH)));
  });
}

void BM_FullPaint(benchmark::State& state) {
  // One surface serves all iterations; the first child fills it with white, so no paint depends on
  // the one before.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  for (auto _ : state) {
    PaintMainWindow(surface);
    // Inside the timed loop, so drawing that cairo may have put off is counted too.
    cairo_surface_flush(surface);
  }
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_FullPaint)->Unit(benchmark::kMillisecond);

// Uses the longest text of a row in its 160 pixel column, too narrow for it, so the cost of
// shortening is included. The DC and font are made outside the loop and are not timed.
void BM_RowText(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 40);
  HDC hdc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, nullptr, 96);
  HFONT font = CreateFontA(17, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Microsoft YaHei");
  HGDIOBJ old = SelectObject(hdc, font);
  for (auto _ : state) {
    Text(hdc, "叶惠美 (Deluxe Edition) 十周年纪念版", RECT{0, 0, 160, 40}, DT_END_ELLIPSIS);
  }
  SelectObject(hdc, old);
  DeleteObject(font);
  gdi::DestroySurfaceDC(hdc);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_RowText)->Unit(benchmark::kMicrosecond);

void BM_LoadAndPlayHeart(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
  HDC hdc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, nullptr, 96);
  for (auto _ : state) {
    if (HENHMETAFILE heart = GetEnhMetaFileA(".\\res\\emf\\heart_grey.emf")) {
      RECT target{0, 0, 20, 22};
      PlayEnhMetaFile(hdc, heart, &target);
      DeleteEnhMetaFile(heart);
    } else {
      // Unlike the full paint, this reports a missing file, since there would be nothing to time.
      // Google Benchmark needs the loop to be left after SkipWithError.
      state.SkipWithError("res/emf/heart_grey.emf not found: run from the project root");
      break;
    }
  }
  gdi::DestroySurfaceDC(hdc);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_LoadAndPlayHeart)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
