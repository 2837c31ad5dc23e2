// The GDI object table: every pen, brush, font, bitmap, region and metafile
// behind a handle, and every device context. Handles are never reused, so a
// stale handle finds nothing instead of somebody else's object.
#pragma once
#include <memory>
#include <variant>
#include "platform/gdi/cairo_ptr.h"
#include "platform/win32_types.h"

namespace gdi {

struct FontFace;    // font.h
struct EmfPicture;  // emf.h

struct Pen {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};
struct Brush {
  bool null = false;
  COLORREF color = 0;
};
struct Font {
  LOGFONTA log{};
  std::shared_ptr<const FontFace> face;
};
struct Bitmap {
  SurfacePtr surface;
  HDC selectedInto = nullptr;
};
struct Region {
  RegionPtr pixels;
};
struct MetaFile {
  std::shared_ptr<const EmfPicture> picture;
};

using ObjectData = std::variant<Pen, Brush, Font, Bitmap, Region, MetaFile>;

struct Object {
  ObjectData data;
  bool stock = false;
};

// Stock objects: Win32's indexes, plus the 1 by 1 bitmap of a new memory DC.
constexpr int kDefaultBitmapIndex = 9;
HGDIOBJ Stock(int index);

// Adds a counted object and returns its new handle.
HGDIOBJ AddObject(ObjectData data);
Object* FindObject(HGDIOBJ handle);

template <class T>
T* Find(HGDIOBJ handle) {
  Object* object = FindObject(handle);
  return object ? std::get_if<T>(&object->data) : nullptr;
}

void ForgetObject(HGDIOBJ handle);  // deletes a counted object
int LiveObjectCount();

}  // namespace gdi
