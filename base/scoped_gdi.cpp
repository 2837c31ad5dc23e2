#include "base/scoped_gdi.h"

namespace {

void ReplacePen(PaintTools& tools, HPEN pen) {
  HGDIOBJ previous = SelectObject(tools.hdc, pen);
  if (tools.pen) {
    DeleteObject(tools.pen);
  } else {
    tools.firstPen = previous;
  }
  tools.pen = pen;
}

}  // namespace

void UsePen(PaintTools& tools, int width, COLORREF color) {
  ReplacePen(tools, CreatePen(PS_SOLID, width, color));
}

void UseNullPen(PaintTools& tools) { ReplacePen(tools, CreatePen(PS_NULL, 0, 0)); }

void UseBrush(PaintTools& tools, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  HGDIOBJ previous = SelectObject(tools.hdc, brush);
  if (tools.brush) {
    DeleteObject(tools.brush);
  } else {
    tools.firstBrush = previous;
  }
  tools.brush = brush;
}

PaintTools::~PaintTools() {
  if (pen) {
    SelectObject(hdc, firstPen);
    DeleteObject(pen);
  }
  if (brush) {
    SelectObject(hdc, firstBrush);
    DeleteObject(brush);
  }
}
