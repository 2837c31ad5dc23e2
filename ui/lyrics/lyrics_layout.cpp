/*
 * Computes the lyrics page's rectangles and scroll offsets in scaled pixels, keeping no state of
 * its own. LayOutLyricsPage comes first; the scroll and hit-test functions work on the layout it
 * returns. They share one scroll value, the text offset at the column's top, which is negative
 * when the text starts lower than that.
 */
#include "ui/lyrics/lyrics_layout.h"

#include <algorithm>

#include "base/display_scale.h"

namespace {

// 96-DPI layout: the cover column beside the lyrics column, both centred.
constexpr int ArrowLeft = 24, ArrowTop = 16, ArrowSide = 32;
constexpr int CoverTop = 70, LargestCover = 300, CoverBottomGap = 60;
constexpr int ColumnGap = 80, ColumnWidth = 480;
constexpr int InfoTop = 40, InfoHeight = 96;
constexpr int ColumnBottomGap = 24;
constexpr int LineHeight = 38, TranslationLine = 24;

}  // namespace

int LyricLineHeight() { return ScaleInt(LineHeight); }
int TranslationHeight() { return ScaleInt(TranslationLine); }
int LargestCoverSide() { return ScaleInt(LargestCover); }

LyricsLayout LayOutLyricsPage(int pageWidth, int pageHeight, const std::vector<ShownLyricLine>& lines) {
  LyricsLayout layout;
  layout.arrow = {ScaleInt(ArrowLeft), ScaleInt(ArrowTop), ScaleInt(ArrowLeft + ArrowSide),
                  ScaleInt(ArrowTop + ArrowSide)};
  // A page 350 high gives a side of 350 - 130 = 220; from 430 up it stays at 300, and it never
  // falls below 80.
  const int side = std::max(
      ScaleInt(80), std::min(ScaleInt(LargestCover), pageHeight - ScaleInt(CoverTop + CoverBottomGap)));
  const int total = side + ScaleInt(ColumnGap) + ScaleInt(ColumnWidth);
  // Width 1200 centres the 860-pixel whole at 170. Width 1000 would give 70, so the floor of 24 +
  // 32 + 16 = 72 applies and keeps the cover clear of the arrow.
  const int left = std::max(ScaleInt(ArrowLeft + ArrowSide + 16), (pageWidth - total) / 2);
  layout.cover = {left, ScaleInt(CoverTop), left + side, ScaleInt(CoverTop) + side};
  const int columnLeft = layout.cover.right + ScaleInt(ColumnGap);
  const int columnRight = std::min(pageWidth - ScaleInt(16), columnLeft + ScaleInt(ColumnWidth));
  layout.info = {columnLeft, ScaleInt(InfoTop), columnRight, ScaleInt(InfoTop + InfoHeight)};
  layout.column = {
      columnLeft, layout.info.bottom, columnRight,
      std::max<int>(layout.info.bottom + LyricLineHeight(), pageHeight - ScaleInt(ColumnBottomGap))};
  int y = 0;
  // A plain, a translated and a plain line get tops 0, 38 and 100, with 138 in all. The tops must
  // ascend for the binary search in LineAtPoint.
  for (const ShownLyricLine& line : lines) {
    const int height = LyricLineHeight() + (line.translation.empty() ? 0 : TranslationHeight());
    layout.itemTop.push_back(y);
    layout.itemHeight.push_back(height);
    y += height;
  }
  layout.contentHeight = y;
  return layout;
}

double FollowingTop(const LyricsLayout& layout, int line) {
  if (layout.itemTop.empty()) return 0;
  // Needs the empty check above: with no lines the upper bound would be -1, below the lower one,
  // which std::clamp does not allow.
  line = std::clamp(line, 0, static_cast<int>(layout.itemTop.size()) - 1);
  const int columnHeight = layout.column.bottom - layout.column.top;
  return layout.itemTop[line] + layout.itemHeight[line] / 2.0 - columnHeight / 2.0;
}

double ClampedTop(const LyricsLayout& layout, double top) {
  // With a column 400 high and 138 of text, top may run from -200 (text starts in the middle) to
  // -62 (text ends there).
  const double half = (layout.column.bottom - layout.column.top) / 2.0;
  return std::clamp(top, -half, std::max(-half, layout.contentHeight - half));
}

int LineAtPoint(const LyricsLayout& layout, double top, int x, int y) {
  if (x < layout.column.left || x >= layout.column.right || y < layout.column.top ||
      y >= layout.column.bottom)
    return -1;
  const double at = y - layout.column.top + top;
  auto after = std::upper_bound(layout.itemTop.begin(), layout.itemTop.end(), at);
  int line = static_cast<int>(after - layout.itemTop.begin()) - 1;
  if (line < 0 || at >= layout.itemTop[line] + layout.itemHeight[line]) return -1;
  return line;
}
