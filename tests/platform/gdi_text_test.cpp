// Fonts and text: cell heights, alignment, ellipsis, background, real glyphs.
#include <gtest/gtest.h>
#include "gdi_canvas.h"
#include "platform/testing/testing.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A pixel rectangle whose right and bottom are exclusive. The starting values are inverted so that
// the first pixel found replaces all four; if none is found, right stays below left and the width
// is negative.
struct Box {
  int left = 1 << 20;
  int top = 1 << 20;
  int right = -1;
  int bottom = -1;
};

// The bounding box of the pixels where `test` holds.
template <class Test>
Box Where(const GdiCanvas& canvas, int width, int height, Test test) {
  Box box;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (test(canvas.Pixel(x, y))) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        // One past the pixel, so that right - left is a width.
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
    }
  }
  return box;
}

// Smoothed glyph edges count as ink only when they are darker than about half. Testing blue as
// well as red keeps the kBlue cell background out.
bool Ink(COLORREF c) { return GetRValue(c) < 128 && GetBValue(c) < 128; }  // dark, not blue or white

// A font selected into a canvas for the test's life.
struct TextCanvas {
  GdiCanvas canvas;
  HFONT font;
  HGDIOBJ previous;
  TextCanvas(int width, int height, int fontHeight, const char* face = "Microsoft YaHei")
      : canvas(width, height) {
    font = CreateFontA(fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    previous = SelectObject(canvas.dc(), font);
  }
  // This body runs before the canvas member is destroyed, so the DC still exists and the font can
  // be taken out of it before deletion.
  ~TextCanvas() {
    SelectObject(canvas.dc(), previous);
    DeleteObject(font);
  }
};

TEST(GdiText, PositiveHeightIsTheCellNegativeTheCharacter) {
  for (const char* face : {"Microsoft YaHei", "Arial", "YouYuan"}) {
    // A positive height asks for the whole cell, ascent plus descent. A negative one asks for the
    // character height, which leaves out the internal leading, so that cell can be taller than 20.
    TextCanvas t(10, 10, 20, face);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(t.canvas.dc(), &tm));
    EXPECT_EQ(tm.tmHeight, 20) << face;
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, 20) << face;
    TextCanvas negative(10, 10, -20, face);
    ASSERT_TRUE(GetTextMetricsA(negative.canvas.dc(), &tm));
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20) << face;
    EXPECT_GE(tm.tmHeight, 20) << face;
  }
}

TEST(GdiText, OpaqueModeFillsTheCellWithTheBackgroundColour) {
  TextCanvas t(200, 60, 20);
  SetBkColor(t.canvas.dc(), kBlue);
  RECT r{10, 0, 200, 60};
  DrawTextA(t.canvas.dc(), "Hello 世界", -1, &r, DT_SINGLELINE | DT_VCENTER);
  // The text is drawn in the default opaque mode, so the blue pixels mark out the text cell. Its
  // position can then be measured without knowing the glyph shapes.
  Box cell = Where(t.canvas, 200, 60, [](COLORREF c) { return c == kBlue; });
  EXPECT_EQ(cell.bottom - cell.top, 20) << "the cell is the font's height";
  EXPECT_EQ(cell.top, 20) << "centred vertically: (60 - 20) / 2";
  EXPECT_EQ(cell.left, 10);
  Box ink = Where(t.canvas, 200, 60, Ink);
  EXPECT_GE(ink.top, cell.top);
  EXPECT_LE(ink.bottom, cell.bottom);
  EXPECT_GT(ink.right - ink.left, 40) << "the text was drawn";

  TextCanvas clear(200, 60, 20);
  SetBkColor(clear.canvas.dc(), kBlue);
  // Same text and background colour as before; the mode is the only difference, so any blue pixel
  // would come from ignoring it.
  SetBkMode(clear.canvas.dc(), TRANSPARENT);
  DrawTextA(clear.canvas.dc(), "Hello 世界", -1, &r, DT_SINGLELINE | DT_VCENTER);
  EXPECT_EQ(clear.canvas.Count(kBlue), 0) << "TRANSPARENT leaves the background alone";
}

TEST(GdiText, HorizontalAlignment) {
  struct Case {
    UINT flags;
    const char* name;
  };
  for (Case c : {Case{DT_LEFT, "left"}, Case{DT_CENTER, "centre"}, Case{DT_RIGHT, "right"}}) {
    TextCanvas t(200, 30, 18);
    SetBkColor(t.canvas.dc(), kBlue);
    RECT r{20, 0, 180, 30};
    DrawTextA(t.canvas.dc(), "播放全部", -1, &r, DT_SINGLELINE | c.flags);
    Box cell = Where(t.canvas, 200, 30, [](COLORREF p) { return p == kBlue; });
    SIZE size{};
    // The length is in bytes, not characters: four Chinese characters of two GBK bytes each make
    // 8.
    GetTextExtentPoint32A(t.canvas.dc(), "播放全部", 8, &size);
    EXPECT_EQ(cell.right - cell.left, size.cx) << c.name;
    // The rectangle is 160 wide, from 20 to 180. For a text 72 wide, the cell would start at 20,
    // at 20 + 88 / 2 = 64, or at 180 - 72 = 108.
    int expected = c.flags == DT_LEFT ? 20 : c.flags == DT_CENTER ? 20 + (160 - size.cx) / 2 : 180 - size.cx;
    EXPECT_EQ(cell.left, expected) << c.name;
    EXPECT_EQ(cell.top, 0) << c.name;
  }
}

TEST(GdiText, ClippedToItsRectangleUnlessNoClip) {
  const char* text = "一二三四五六七八九十";
  RECT r{0, 0, 60, 30};
  TextCanvas clipped(200, 30, 18);
  DrawTextA(clipped.canvas.dc(), text, -1, &r, DT_SINGLELINE);
  EXPECT_LE(Where(clipped.canvas, 200, 30, Ink).right, 60);
  TextCanvas free(200, 30, 18);
  // Without clipping the same text runs past column 100. This shows that the limit of 60 above
  // came from clipping and not from a short text.
  DrawTextA(free.canvas.dc(), text, -1, &r, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(Where(free.canvas, 200, 30, Ink).right, 100);
}

TEST(GdiText, EndEllipsisShortensTextThatDoesNotFit) {
  const char* text = "一二三四五六七八九十";
  RECT r{0, 0, 100, 30};
  TextCanvas t(300, 30, 18);
  SetBkColor(t.canvas.dc(), kBlue);
  // DT_NOCLIP makes the check meaningful: text that was not shortened would run past column 100,
  // where clipping would have hidden it.
  DrawTextA(t.canvas.dc(), text, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  Box cell = Where(t.canvas, 300, 30, [](COLORREF p) { return p == kBlue; });
  EXPECT_LE(cell.right, 100) << "the shortened text fits";
  EXPECT_GT(cell.right, 60) << "and uses the room it has";
  // The last ink is the ellipsis: low dots, not a full-height character.
  Box tail = Where(t.canvas, 300, 30, Ink);
  // Finds the topmost ink in the rightmost inked column. It starts at 30, one past the last row.
  // Dots sit near the baseline, so this must lie well below the top of the full characters.
  int lastColumnTop = 30;
  for (int y = 0; y < 30; ++y) {
    if (Ink(t.canvas.Pixel(tail.right - 1, y))) lastColumnTop = std::min(lastColumnTop, y);
  }
  EXPECT_GT(lastColumnTop, tail.top + 5) << "ends with an ellipsis";

  TextCanvas shortText(300, 30, 18);
  SetBkColor(shortText.canvas.dc(), kBlue);
  DrawTextA(shortText.canvas.dc(), "一二", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
  SIZE size{};
  GetTextExtentPoint32A(shortText.canvas.dc(), "一二", 4, &size);
  // Counts the pixels that are not white. Black text on an opaque blue cell leaves no white inside
  // it, so the number equals the cell's area. A stray ellipsis would add to it.
  EXPECT_EQ(300 * 30 - shortText.canvas.Count(kWhite), size.cx * size.cy)
      << "text that fits is drawn whole: its cell and nothing more";
}

TEST(GdiText, GbkChineseIsDrawnWithRealGlyphs) {
  TextCanvas ansi(80, 60, 48);
  RECT r{0, 0, 80, 60};
  DrawTextA(ansi.canvas.dc(), "中", -1, &r, DT_SINGLELINE);
  TextCanvas wide(80, 60, 48);
  DrawTextW(wide.canvas.dc(), u"中", -1, &r, DT_SINGLELINE);
  // The ANSI call has to convert from GBK while the wide call gets UTF-16 directly. Matching
  // pictures mean that both arrive at the same glyph.
  EXPECT_EQ(ansi.canvas.Picture({{kWhite, '.'}}), wide.canvas.Picture({{kWhite, '.'}}))
      << "GBK and UTF-16 give the same character";
  // A missing-glyph box has a full-width top edge; the top of 中 is its narrow middle stroke.
  Box ink = Where(ansi.canvas, 80, 60, Ink);
  // Makes sure there is a glyph of reasonable width, since a blank or tiny result would make the
  // next comparison worthless.
  ASSERT_GT(ink.right - ink.left, 20);
  int topRowInk = 0;
  for (int x = ink.left; x < ink.right; ++x) {
    topRowInk += Ink(ansi.canvas.Pixel(x, ink.top));
  }
  // The top row must be inked over less than a third of the glyph's width.
  EXPECT_LT(topRowInk * 3, ink.right - ink.left) << "a glyph, not a box";
}

TEST(GdiText, CalcRectMeasuresWithoutDrawing) {
  TextCanvas t(100, 40, 16);
  RECT r{5, 5, 6, 6};
  // DT_CALCRECT resizes the rectangle to fit the text, and the return value is the text height.
  // The rectangle starts at 1 x 1, so its final size can only come from the measurement.
  int height = DrawTextA(t.canvas.dc(), "Abc", -1, &r, DT_SINGLELINE | DT_CALCRECT);
  SIZE size{};
  GetTextExtentPoint32A(t.canvas.dc(), "Abc", 3, &size);
  EXPECT_EQ(height, 16);
  EXPECT_EQ(r.right - r.left, size.cx);
  EXPECT_EQ(r.bottom - r.top, 16);
  // All 4000 pixels are still white, although an opaque text cell would normally be filled here.
  EXPECT_EQ(t.canvas.Count(kWhite), 100 * 40);
}

TEST(GdiText, UnderlinedFontDrawsALineUnderTheText) {
  auto lowestRowInk = [](BYTE underline) {
    GdiCanvas canvas(100, 30);
    HFONT font =
        CreateFontA(20, 0, 0, 0, FW_NORMAL, 0, underline, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Microsoft YaHei");
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    RECT r{0, 0, 100, 30};
    DrawTextA(canvas.dc(), "中中", -1, &r, DT_SINGLELINE);
    SelectObject(canvas.dc(), old);
    DeleteObject(font);
    Box ink = Where(canvas, 100, 30, Ink);
    int n = 0;
    // bottom is exclusive, so the lowest inked row is bottom - 1. With an underline that row is a
    // long line; without one it holds just the ends of two vertical strokes.
    for (int x = 0; x < 100; ++x) n += Ink(canvas.Pixel(x, ink.bottom - 1));
    return n;
  };
  EXPECT_GE(lowestRowInk(1), 25) << "a line under both characters (each about 15 pixels wide)";
  EXPECT_LT(lowestRowInk(0), 10) << "only the feet of the middle strokes";
}

TEST(GdiText, FontsAreCountedAndReleased) {
  int start = platform_testing::LiveGdiObjects();
  LOGFONTA log{};
  log.lfHeight = 17;
  log.lfWeight = 550;
  // The name takes 16 bytes with its terminator and fits the 32-byte lfFaceName.
  strcpy(log.lfFaceName, "Microsoft YaHei");
  HFONT font = CreateFontIndirectA(&log);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(platform_testing::LiveGdiObjects(), start + 1);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_EQ(platform_testing::LiveGdiObjects(), start);
}

}  // namespace

// Text meant for a colour-keyed window: every pixel is the text colour or left
// alone, so no blend of text and background appears; other text is smoothed.
TEST(GdiText, NonAntialiasedQualityDrawsOnlyTheTextColour) {
  const struct {
    DWORD quality;
    // True when the canvas may hold only the text colour and the background. False means that
    // smoothing must have left blended pixels as well.
    bool onlyTwoColours;
  } cases[] = {{NONANTIALIASED_QUALITY, true}, {DEFAULT_QUALITY, false}, {ANTIALIASED_QUALITY, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quality);
    GdiCanvas canvas(120, 40, RGB(1, 2, 3));
    HFONT font = CreateFontA(-28, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, c.quality, 0, "Arial");
    HGDIOBJ previous = SelectObject(canvas.dc(), font);
    // In opaque mode the text cell would be filled with the DC's background colour, a third colour
    // that would spoil the count.
    SetBkMode(canvas.dc(), TRANSPARENT);
    SetTextColor(canvas.dc(), RGB(236, 65, 65));
    TextOutA(canvas.dc(), 4, 4, "Ring", 4);
    SelectObject(canvas.dc(), previous);
    DeleteObject(font);
    const int text = canvas.Count(RGB(236, 65, 65)), key = canvas.Count(RGB(1, 2, 3));
    // If nothing were drawn, the background alone would fill all 4800 pixels and the two-colour
    // case would pass for the wrong reason.
    ASSERT_GT(text, 50) << "no text drawn";
    // The two counts add up to 4800 only if every pixel has one of the two colours. A single
    // blended pixel makes the sum smaller.
    EXPECT_EQ(text + key == 120 * 40, c.onlyTwoColours);
  }
}
