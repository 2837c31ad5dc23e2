#include "ui/footer/mode_pictures.h"

#include <initializer_list>

#include "base/display_scale.h"

namespace {

// A polyline in cell coordinates; LineTo leaves out each end point, as the
// strip's other lines do.
void Stroke(HDC hdc, int left, std::initializer_list<POINT> points) {
  bool first = true;
  for (POINT p : points) {
    const int x = left + ScaleInt(p.x), y = ScaleInt(p.y);
    if (first) {
      MoveToEx(hdc, x, y, nullptr);
    } else {
      LineTo(hdc, x, y);
    }
    first = false;
  }
}

// Two arms round a loop, each ending in an arrow head: the top one to the
// right, the bottom one to the left.
void DrawLoop(HDC hdc, int left) {
  Stroke(hdc, left, {{8, 16}, {8, 10}, {21, 10}});
  Stroke(hdc, left, {{18, 7}, {21, 10}, {18, 13}});
  Stroke(hdc, left, {{21, 14}, {21, 20}, {8, 20}});
  Stroke(hdc, left, {{11, 17}, {8, 20}, {11, 23}});
}

// The loop with a small 1 inside.
void DrawSingleLoop(HDC hdc, int left) {
  DrawLoop(hdc, left);
  Stroke(hdc, left, {{13, 14}, {15, 12}, {15, 18}});
}

// Two crossing paths, each ending in an arrow head on the right.
void DrawShuffle(HDC hdc, int left) {
  Stroke(hdc, left, {{7, 10}, {11, 10}, {17, 20}, {22, 20}});
  Stroke(hdc, left, {{7, 20}, {11, 20}, {17, 10}, {22, 10}});
  Stroke(hdc, left, {{19, 7}, {22, 10}, {19, 13}});
  Stroke(hdc, left, {{19, 17}, {22, 20}, {19, 23}});
}

}  // namespace

void DrawModePicture(HDC hdc, PlayMode mode, int left) {
  switch (mode) {
    case PlayMode::ListLoop:
      DrawLoop(hdc, left);
      break;
    case PlayMode::SingleLoop:
      DrawSingleLoop(hdc, left);
      break;
    case PlayMode::Shuffle:
      DrawShuffle(hdc, left);
      break;
    case PlayMode::InOrder:
      break;  // the strip's own picture
  }
}

const char16_t* PlayModeName(PlayMode mode) {
  switch (mode) {
    case PlayMode::ListLoop:
      return u"列表循环";
    case PlayMode::SingleLoop:
      return u"单曲循环";
    case PlayMode::Shuffle:
      return u"随机播放";
    case PlayMode::InOrder:
      break;
  }
  return u"顺序播放";
}
