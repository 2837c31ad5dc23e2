// GDI objects and selections bound to a scope, as SumatraPDF's scoped GDI
// helpers do: what a paint selects is selected back, and what it makes is
// deleted, when the scope that did it ends. Declare an object before its
// selection, so it is selected out before it is deleted. No function hands a
// selected object to its caller to clean up.
#pragma once
#include "platform/win32.h"

// A pen, brush, font or bitmap made for one paint, deleted at scope end.
template <typename Handle>
class ScopedGdiObject {
 public:
  explicit ScopedGdiObject(Handle object) : object_(object) {}
  ~ScopedGdiObject() {
    if (object_) DeleteObject(object_);
  }
  ScopedGdiObject(const ScopedGdiObject&) = delete;
  ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;
  operator Handle() const { return object_; }

 private:
  Handle object_;
};
using ScopedPen = ScopedGdiObject<HPEN>;
using ScopedBrush = ScopedGdiObject<HBRUSH>;
using ScopedFont = ScopedGdiObject<HFONT>;
using ScopedBitmap = ScopedGdiObject<HBITMAP>;

// Selects an object into a context; at scope end the object it replaced comes back.
class ScopedSelect {
 public:
  ScopedSelect(HDC hdc, HGDIOBJ object) : hdc_(hdc), previous_(SelectObject(hdc, object)) {}
  ~ScopedSelect() {
    if (previous_) SelectObject(hdc_, previous_);
  }
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;

 private:
  HDC hdc_;
  HGDIOBJ previous_;
};

// A memory context compatible with `hdc`, deleted at scope end.
class ScopedMemoryDc {
 public:
  explicit ScopedMemoryDc(HDC hdc) : dc_(CreateCompatibleDC(hdc)) {}
  ~ScopedMemoryDc() {
    if (dc_) DeleteDC(dc_);
  }
  ScopedMemoryDc(const ScopedMemoryDc&) = delete;
  ScopedMemoryDc& operator=(const ScopedMemoryDc&) = delete;
  operator HDC() const { return dc_; }

 private:
  HDC dc_;
};

// Clips drawing to a rectangle; at scope end the context draws unclipped again.
class ScopedClipRect {
 public:
  ScopedClipRect(HDC hdc, const RECT& box) : hdc_(hdc) {
    HRGN region = CreateRectRgn(box.left, box.top, box.right, box.bottom);
    SelectClipRgn(hdc, region);  // takes a copy
    DeleteObject(region);
  }
  ~ScopedClipRect() { SelectClipRgn(hdc_, nullptr); }
  ScopedClipRect(const ScopedClipRect&) = delete;
  ScopedClipRect& operator=(const ScopedClipRect&) = delete;

 private:
  HDC hdc_;
};

// For a run of SelectTool calls, each of which deletes the object it replaces:
// selects `first`, a fresh object of the paint's own for the first call to
// replace; at scope end the context's own object comes back and the one the
// last call left selected is deleted.
class ScopedToolRun {
 public:
  ScopedToolRun(HDC hdc, HGDIOBJ first) : hdc_(hdc), previous_(SelectObject(hdc, first)) {}
  ~ScopedToolRun() { DeleteObject(SelectObject(hdc_, previous_)); }
  ScopedToolRun(const ScopedToolRun&) = delete;
  ScopedToolRun& operator=(const ScopedToolRun&) = delete;

 private:
  HDC hdc_;
  HGDIOBJ previous_;
};

// BeginPaint, and EndPaint at scope end. Declared first in a paint function, it
// ends the paint after every guard declared below it has put its objects back.
struct ScopedPaint {
  explicit ScopedPaint(HWND window) : hwnd(window), hdc(BeginPaint(window, &ps)) {}
  ~ScopedPaint() { EndPaint(hwnd, &ps); }
  ScopedPaint(const ScopedPaint&) = delete;
  ScopedPaint& operator=(const ScopedPaint&) = delete;

  HWND hwnd;
  PAINTSTRUCT ps{};
  HDC hdc;
};

// Pens and brushes of one paint that change often: each Use* selects a new one
// in place of the last one made here, which is deleted; at scope end the
// context's own pen and brush come back and the last ones are deleted.
struct PaintTools {
  explicit PaintTools(HDC dc) : hdc(dc) {}
  ~PaintTools();
  PaintTools(const PaintTools&) = delete;
  PaintTools& operator=(const PaintTools&) = delete;

  HDC hdc;
  HGDIOBJ firstPen = nullptr;
  HGDIOBJ firstBrush = nullptr;
  HGDIOBJ pen = nullptr;  // the last ones made here
  HGDIOBJ brush = nullptr;
};

void UsePen(PaintTools& tools, int width, COLORREF color);
void UseNullPen(PaintTools& tools);
void UseBrush(PaintTools& tools, COLORREF color);
