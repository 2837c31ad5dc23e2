// Shapes with GDI's geometry, checked pixel by pixel.
#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <climits>
#include "gdi_canvas.h"
#include "platform/testing/testing.h"

namespace {

using Rows = std::vector<std::string>;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
// Turns canvas colours into characters, so that an expected picture can be written as rows of
// text: white background, black outline, red fill.
const std::vector<std::pair<COLORREF, char>> kLegend = {{kWhite, '.'}, {kBlack, '#'}, {kRed, 'o'}};

// Draws with a pen of `penWidth` (0: the null pen) and a red brush, then deletes both.
template <class Draw>
Rows Drawn(int width, int height, int penWidth, Draw draw) {
  GdiCanvas canvas(width, height);
  // The null pen needs its own style. A solid pen of width 0 would still draw a line one pixel
  // wide.
  HPEN pen = penWidth > 0 ? CreatePen(PS_SOLID, penWidth, kBlack) : CreatePen(PS_NULL, 0, 0);
  HBRUSH brush = CreateSolidBrush(kRed);
  HGDIOBJ oldPen = SelectObject(canvas.dc(), pen);
  HGDIOBJ oldBrush = SelectObject(canvas.dc(), brush);
  draw(canvas.dc());
  // The old objects go back first, so that the pen and brush are no longer selected in the DC when
  // they are deleted.
  SelectObject(canvas.dc(), oldPen);
  SelectObject(canvas.dc(), oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
  return canvas.Picture(kLegend);
}

TEST(GdiShapes, RectangleLeavesOutRightAndBottomEdges) {
  // The rectangle ends before column 4 and row 3, so its outline runs through columns 0 and 3 and
  // rows 0 and 2.
  EXPECT_THAT(Drawn(6, 5, 1, [](HDC dc) { Rectangle(dc, 0, 0, 4, 3); }),
              testing::ElementsAre("####..", "#oo#..", "####..", "......", "......"));
}

TEST(GdiShapes, RectangleWithoutPenFillsOnePixelLess) {
  // With a pen this box would cover columns 1 to 4 and rows 1 to 3. Without one, the last column
  // and row are lost as well, and 3 x 2 pixels remain.
  EXPECT_THAT(Drawn(6, 5, 0, [](HDC dc) { Rectangle(dc, 1, 1, 5, 4); }),
              testing::ElementsAre("......", ".ooo..", ".ooo..", "......", "......"));
}

TEST(GdiShapes, WidePenIsCentredOnTheEdge) {
  // The outline runs along pixels 2 and 7. A pen 3 wide adds one pixel on each side, covering 1 to
  // 3 and 6 to 8, so only the 2 x 2 middle stays red.
  EXPECT_THAT(Drawn(10, 10, 3, [](HDC dc) { Rectangle(dc, 2, 2, 8, 8); }),
              testing::ElementsAre("..........", ".########.", ".########.", ".########.", ".###oo###.",
                                   ".###oo###.", ".########.", ".########.", ".########.", ".........."));
}

TEST(GdiShapes, EllipseAndRoundRectCorners) {
  EXPECT_THAT(Drawn(5, 5, 1, [](HDC dc) { Ellipse(dc, 0, 0, 4, 4); }),
              testing::ElementsAre(".##..", "#oo#.", "#oo#.", ".##..", "....."));
  EXPECT_THAT(Drawn(9, 7, 1, [](HDC dc) { RoundRect(dc, 0, 0, 8, 6, 4, 4); }),
              testing::ElementsAre(".######..", "#oooooo#.", "#oooooo#.", "#oooooo#.", "#oooooo#.",
                                   ".######..", "........."));
}

// Coordinates anywhere in int (a saved window of 2147483647 pixels): no sum
// overflows, the part on the canvas is drawn, and a line far past the canvas
// ends where it leaves it instead of walking two billion pixels.
TEST(GdiShapes, ShapesReachingPastAnyIntDrawWhatIsOnTheCanvas) {
  // The outlines lie at the ends of int, far off the canvas, so even the cases with a pen show
  // only the fill. The width INT_MAX - INT_MIN is 4294967295, which does not fit in an int.
  const Rows full(4, "oooo");
  const Rows diagonal = {"#...", ".#..", "..#.", "...#"};
  const Rows across = {"....", "####", "....", "...."};
  struct Case {
    const char* what;
    int pen;
    // A plain function pointer is enough because none of these lambdas captures anything.
    void (*draw)(HDC);
    Rows want;
  } cases[] = {
      {"a box over all of int", 0, [](HDC dc) { Rectangle(dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX); }, full},
      {"an outlined box over all of int", 1,
       [](HDC dc) { Rectangle(dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX); }, full},
      {"an ellipse over all of int", 0, [](HDC dc) { Ellipse(dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX); },
       full},
      {"a round box over all of int", 1,
       [](HDC dc) { RoundRect(dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX); }, full},
      {"a diagonal to the end of int", 1,
       [](HDC dc) {
         MoveToEx(dc, 0, 0, nullptr);
         LineTo(dc, INT_MAX, INT_MAX);
       },
       diagonal},
      {"a line back to the start of int", 1,
       [](HDC dc) {
         MoveToEx(dc, 3, 1, nullptr);
         // Starts at column 3 and leaves the canvas at column 0. The starting pixel is drawn, so
         // the row is filled completely.
         LineTo(dc, INT_MIN, 1);
       },
       across},
  };
  for (const Case& c : cases)
    EXPECT_THAT(Drawn(4, 4, c.pen, c.draw), testing::ElementsAreArray(c.want)) << c.what;
}

TEST(GdiShapes, LineToLeavesOutItsEndPointAndMovesThePosition) {
  GdiCanvas canvas(6, 6);
  POINT previous{};
  MoveToEx(canvas.dc(), 0, 0, &previous);
  LineTo(canvas.dc(), 4, 0);
  // This line draws (4, 0), the point the line before left out, and stops short of (4, 4). That is
  // why column 4 is black in rows 0 to 3 only.
  LineTo(canvas.dc(), 4, 4);
  MoveToEx(canvas.dc(), 0, 5, &previous);
  EXPECT_EQ(previous.x, 4);
  EXPECT_EQ(previous.y, 4) << "LineTo moved the position to its end point";
  // Draws (0, 5), (1, 4) and (2, 3), then leaves out its end at (3, 2).
  LineTo(canvas.dc(), 3, 2);
  EXPECT_THAT(canvas.Picture(kLegend),
              testing::ElementsAre("#####.", "....#.", "....#.", "..#.#.", ".#....", "#....."));
}

TEST(GdiShapes, PolygonFillModes) {
  // A five-pointed star drawn in one stroke: its centre is inside twice.
  const POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
  auto centre = [&](int mode) {
    GdiCanvas canvas(21, 21);
    // With no outline, the colour at the centre depends on the fill mode alone.
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
    // SetPolyFillMode returns the mode it replaces. Each call of the lambda has a new canvas, so
    // the answer is the default both times.
    EXPECT_EQ(SetPolyFillMode(canvas.dc(), mode), ALTERNATE) << "ALTERNATE is the default";
    Polygon(canvas.dc(), star, 5);
    EXPECT_EQ(canvas.Pixel(10, 3), kBlack) << "a point of the star";
    return canvas.Pixel(10, 11);
  };
  EXPECT_EQ(centre(WINDING), kBlack);
  EXPECT_EQ(centre(ALTERNATE), kWhite);
}

TEST(GdiShapes, PolygonExcludesRightAndBottomUnlessOutlined) {
  const POINT box[] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
  // The fill covers columns 0 to 3 and rows 0 to 2. In the outlined case the pen runs through the
  // corner points themselves and so adds column 4 and row 3.
  EXPECT_THAT(Drawn(6, 5, 0, [&](HDC dc) { Polygon(dc, box, 4); }),
              testing::ElementsAre("oooo..", "oooo..", "oooo..", "......", "......"));
  EXPECT_THAT(Drawn(6, 5, 1, [&](HDC dc) { Polygon(dc, box, 4); }),
              testing::ElementsAre("#####.", "#ooo#.", "#ooo#.", "#####.", "......"));
}

TEST(GdiShapes, FillAndFrameRect) {
  GdiCanvas canvas(6, 5);
  RECT r{1, 1, 5, 4};
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(canvas.dc(), &r, red);
  // The frame is drawn inside the rectangle, one pixel thick, over the red fill. Of the 4 x 3
  // pixels, only the two in the middle keep the fill.
  FrameRect(canvas.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_THAT(canvas.Picture(kLegend),
              testing::ElementsAre("......", ".####.", ".#oo#.", ".####.", "......"));
  DeleteObject(red);
}

TEST(GdiShapes, APaintThatDeletesWhatItCreatesLeavesNoObjectBehind) {
  int start = platform_testing::LiveGdiObjects();
  for (int i = 0; i < 1000; ++i) {
    // Cycles through pen widths 1, 2 and 3. One object left behind per round would put the final
    // count 1000 too high.
    Drawn(8, 8, 1 + i % 3, [](HDC dc) {
      Ellipse(dc, 0, 0, 8, 8);
      HGDIOBJ old = SelectObject(dc, CreateSolidBrush(RGB(1, 2, 3)));
      RoundRect(dc, 0, 0, 8, 8, 3, 3);
      // Selecting the old brush returns the temporary one, now out of the DC, and that is the one
      // deleted.
      DeleteObject(SelectObject(dc, old));
    });
  }
  EXPECT_EQ(platform_testing::LiveGdiObjects(), start);
}

}  // namespace
