/*
 * Makes the shared pens and brushes, kept in tables by name, and swaps short-lived ones into a
 * device context.
 */
#include "base/named_tools.h"

std::map<std::string, HPEN> PenTable;
std::map<std::string, HBRUSH> BrushTable;

void CreateNamedTools() {
  PenTable["1_black"] = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  PenTable["1_gray_153"] = CreatePen(PS_SOLID, 1, RGB(153, 153, 153));
  BrushTable["white_1"] = CreateSolidBrush(RGB(255, 255, 255));
  BrushTable["white_1_hover"] = CreateSolidBrush(RGB(242, 242, 242));
}

static HGDIOBJ CreateTool(int kind, int width, COLORREF color) {
  switch (kind) {
    case ToolSolidPen:
      return CreatePen(PS_SOLID, width, color);
    case ToolSolidBrush:
      return CreateSolidBrush(color);
    case ToolNullPen:
      return CreatePen(PS_NULL, 0, 0);
    default:
      return nullptr;
  }
}

BOOL SelectTool(HDC hdc, int kind, int width, int r, int g, int b) {
  // The masks keep the low byte of each channel, so 256 becomes 0.
  HGDIOBJ tool = CreateTool(kind, width, RGB(r & 0xFF, g & 0xFF, b & 0xFF));
  if (!tool) return 0;
  // SelectObject returns the replaced object, which is no longer selected here and so can be
  // deleted.
  return DeleteObject(SelectObject(hdc, tool));
}
