#include "base/scoped_gdi.h"

namespace {

// Selects `made` in place of the last object made here, which is deleted, or at
// the first call in place of the context's own, which is kept to come back.
void Replace(HDC hdc, HGDIOBJ made, HGDIOBJ& last, HGDIOBJ& first) {
  HGDIOBJ previous = SelectObject(hdc, made);
  if (last) {
    DeleteObject(last);
  } else {
    first = previous;
  }
  last = made;
}

void PutBack(HDC hdc, HGDIOBJ& last, HGDIOBJ first) {
  if (!last) return;
  SelectObject(hdc, first);
  DeleteObject(last);
  last = nullptr;
}

}  // namespace

void UsePen(PaintTools& tools, int width, COLORREF color) {
  Replace(tools.hdc, CreatePen(PS_SOLID, width, color), tools.pen, tools.firstPen);
}

void UseNullPen(PaintTools& tools) {
  Replace(tools.hdc, CreatePen(PS_NULL, 0, 0), tools.pen, tools.firstPen);
}

void UseBrush(PaintTools& tools, COLORREF color) {
  Replace(tools.hdc, CreateSolidBrush(color), tools.brush, tools.firstBrush);
}

PaintTools::~PaintTools() {
  PutBack(hdc, pen, firstPen);
  PutBack(hdc, brush, firstBrush);
}
