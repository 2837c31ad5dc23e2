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
