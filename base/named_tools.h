// Pens and brushes shared by the painting code, and the helper that swaps a fresh one in.
#pragma once
#include <map>
#include <string>
#include "platform/win32.h"

// Created once at start-up and only ever selected, never deleted.
extern std::map<std::string, HPEN> PenTable;
extern std::map<std::string, HBRUSH> BrushTable;

void CreateNamedTools();

// Kinds of SelectTool.
constexpr int ToolSolidPen = 1;
constexpr int ToolSolidBrush = 2;
constexpr int ToolNullPen = 3;

// Creates a pen (kind 1), brush (kind 2) or null pen (kind 3) of RGB(r,g,b), selects it
// and deletes the object it replaced. Returns that deletion's result, 0 for another kind.
// Never call it while a named pen or brush is selected: that one would be deleted.
BOOL SelectTool(HDC hdc, int kind, int width, int r, int g, int b);
