// Pens and brushes of one paint: each new one is selected in place of the
// last one created here, which is deleted; EndTools puts the context's own
// pen and brush back and deletes the last ones.
#pragma once
#include "platform/win32.h"

struct PaintTools {
  HDC hdc = nullptr;
  HGDIOBJ firstPen = nullptr;
  HGDIOBJ firstBrush = nullptr;
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
};

void UsePen(PaintTools& tools, int width, COLORREF color);
void UseNullPen(PaintTools& tools);
void UseBrush(PaintTools& tools, COLORREF color);
void EndTools(PaintTools& tools);
