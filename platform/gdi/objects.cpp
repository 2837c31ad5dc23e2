/*
 * Keeps the process-wide table that turns handles into GDI objects and DCs. Objects and DCs sit in
 * separate maps but draw their handles from one counter. The first call that needs a stock object,
 * or adds an object or DC, creates the stock set, whose members are flagged so that ForgetObject
 * leaves them alone. The creation functions add through AddObject, and DeleteObject checks the
 * rules for removal before calling ForgetObject. Drawing code reaches a DC's pen, brush and font
 * through helpers that fall back to stock objects when the selected handle is no longer valid.
 */
#include "platform/gdi/objects.h"

#include <array>
#include <cstring>
#include <unordered_map>
#include "platform/gdi/dc.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface_dc.h"

namespace gdi {
namespace {

constexpr int kStockCount = 20;

struct Table {
  // Raised by 4 before use, so the first handle is 0x10004. Numbers are not reused, so a stale
  // handle fails its lookup instead of naming a newer object.
  uintptr_t nextHandle = 0x10000;
  // Held by pointer so that the address FindObject returns survives growth of the map; it is valid
  // until the object is erased.
  std::unordered_map<uintptr_t, std::unique_ptr<Object>> objects;
  std::unordered_map<uintptr_t, std::unique_ptr<Dc>> dcs;
  std::array<HGDIOBJ, kStockCount> stock{};
  int counted = 0;  // live objects that are not stock, plus memory DCs
};

Table& table() {
  static Table t;
  return t;
}

HGDIOBJ NewHandle() {
  Table& t = table();
  t.nextHandle += 4;
  return reinterpret_cast<HGDIOBJ>(t.nextHandle);
}

// Does not go through AddObject, which would count the object and call Stock again before the set
// exists, recursing without end.
HGDIOBJ AddStock(ObjectData data) {
  HGDIOBJ handle = NewHandle();
  table().objects.emplace(reinterpret_cast<uintptr_t>(handle),
                          std::make_unique<Object>(Object{std::move(data), true}));
  return handle;
}

// Leaves the face unset; DcFace resolves it when the font is first used.
Font StockFont(int height, int weight) {
  Font font;
  font.log.lfHeight = height;
  font.log.lfWeight = weight;
  font.log.lfCharSet = DEFAULT_CHARSET;
  std::strcpy(font.log.lfFaceName, "Microsoft YaHei");
  return font;
}

void MakeStockObjects() {
  Table& t = table();
  // This slot must be filled, as Stock takes a null here to mean that the set has not been made.
  // Slots not assigned below stay null.
  t.stock[WHITE_BRUSH] = AddStock(Brush{false, 0xFFFFFF});
  t.stock[LTGRAY_BRUSH] = AddStock(Brush{false, 0xC0C0C0});
  t.stock[GRAY_BRUSH] = AddStock(Brush{false, 0x808080});
  t.stock[DKGRAY_BRUSH] = AddStock(Brush{false, 0x404040});
  t.stock[BLACK_BRUSH] = AddStock(Brush{false, 0x000000});
  t.stock[NULL_BRUSH] = AddStock(Brush{true, 0});
  t.stock[WHITE_PEN] = AddStock(Pen{PS_SOLID, 1, 0xFFFFFF});
  t.stock[BLACK_PEN] = AddStock(Pen{PS_SOLID, 1, 0x000000});
  t.stock[NULL_PEN] = AddStock(Pen{PS_NULL, 1, 0});
  t.stock[SYSTEM_FONT] = AddStock(StockFont(16, FW_BOLD));
  t.stock[DEFAULT_GUI_FONT] = AddStock(StockFont(-12, FW_NORMAL));
  t.stock[DC_BRUSH] = AddStock(Brush{false, 0xFFFFFF});
  t.stock[DC_PEN] = AddStock(Pen{PS_SOLID, 1, 0x000000});
  // The 1 by 1 bitmap a new memory DC holds (Win32's DEFAULT_BITMAP, index 0 here unused).
  SurfacePtr one(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  t.stock[kDefaultBitmapIndex] = AddStock(Bitmap{std::move(one), nullptr});
}

}  // namespace

// Builds the set on first use, even if the index then proves out of range and gives null.
HGDIOBJ Stock(int index) {
  Table& t = table();
  if (!t.stock[WHITE_BRUSH]) {
    MakeStockObjects();
  }
  if (index < 0 || index >= kStockCount) {
    return nullptr;
  }
  return t.stock[index];
}

HGDIOBJ AddObject(ObjectData data) {
  Stock(0);  // stock handles come first, so they are stable
  HGDIOBJ handle = NewHandle();
  table().objects.emplace(reinterpret_cast<uintptr_t>(handle),
                          std::make_unique<Object>(Object{std::move(data), false}));
  table().counted++;
  return handle;
}

Object* FindObject(HGDIOBJ handle) {
  auto& objects = table().objects;
  auto it = objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == objects.end() ? nullptr : it->second.get();
}

// Takes ownership of the DC. Only memory DCs are counted, and RemoveDc reads the same flag, so
// memory must not change while the DC is in the table or the count drifts.
HDC AddDc(std::unique_ptr<Dc> dc) {
  Stock(0);
  if (dc->memory) {
    table().counted++;
  }
  HGDIOBJ handle = NewHandle();
  table().dcs.emplace(reinterpret_cast<uintptr_t>(handle), std::move(dc));
  return static_cast<HDC>(handle);
}

Dc* FindDc(HDC hdc) {
  auto& dcs = table().dcs;
  auto it = dcs.find(reinterpret_cast<uintptr_t>(hdc));
  return it == dcs.end() ? nullptr : it->second.get();
}

void RemoveDc(HDC hdc) {
  auto& dcs = table().dcs;
  auto it = dcs.find(reinterpret_cast<uintptr_t>(hdc));
  if (it == dcs.end()) {
    return;
  }
  if (it->second->memory) {
    table().counted--;
  }
  dcs.erase(it);
}

// The fallback serves a DC whose pen was deleted while selected, or whose handle names another
// kind of object. The reference lasts as long as the pen object.
const Pen& DcPen(const Dc& dc) {
  if (const Pen* pen = Find<Pen>(dc.pen)) {
    return *pen;
  }
  return *Find<Pen>(Stock(BLACK_PEN));
}

const Brush& DcBrush(const Dc& dc) {
  if (const Brush* brush = Find<Brush>(dc.brush)) {
    return *brush;
  }
  return *Find<Brush>(Stock(WHITE_BRUSH));
}

HGDIOBJ DcFontHandle(const Dc& dc) { return Find<Font>(dc.font) ? dc.font : Stock(SYSTEM_FONT); }

// The region still belongs to its object, so callers must not destroy it. Null for a handle that
// is not a region.
const cairo_region_t* RegionPixels(HRGN region) {
  const Region* r = Find<Region>(region);
  return r ? r->pixels.get() : nullptr;
}

// Tells whether the brush paints at all. Pass a null color to ask only that; on false, color is
// left as it was.
bool BrushColor(HBRUSH brush, COLORREF* color) {
  const Brush* b = Find<Brush>(brush);
  if (!b || b->null) {
    return false;
  }
  if (color) {
    *color = b->color;
  }
  return true;
}

int LiveObjectCount() { return table().counted; }

// Erases without asking whether a bitmap is selected; that test is in DeleteObject. Stock and
// unknown handles are ignored, which keeps the count in step.
void ForgetObject(HGDIOBJ handle) {
  auto& objects = table().objects;
  auto it = objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it != objects.end() && !it->second->stock) {
    objects.erase(it);
    table().counted--;
  }
}

}  // namespace gdi

HGDIOBJ GetStockObject(int index) {
  if (index == gdi::kDefaultBitmapIndex) {
    return nullptr;  // not a Win32 stock index
  }
  return gdi::Stock(index);
}

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style != PS_SOLID && style != PS_NULL && style != PS_DASH && style != PS_DOT) {
    return nullptr;
  }
  // A width of 0 or less becomes 1. The mask drops the top byte of the COLORREF and leaves the
  // three colour bytes.
  return static_cast<HPEN>(gdi::AddObject(gdi::Pen{style, width < 1 ? 1 : width, color & 0xFFFFFF}));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return static_cast<HBRUSH>(gdi::AddObject(gdi::Brush{false, color & 0xFFFFFF}));
}

BOOL DeleteObject(HGDIOBJ object) {
  gdi::Object* found = gdi::FindObject(object);
  if (!found) {
    return FALSE;
  }
  if (found->stock) {
    return TRUE;
  }
  // selectedInto must be reset when the bitmap leaves its DC, or the bitmap can never be deleted.
  if (auto* bitmap = std::get_if<gdi::Bitmap>(&found->data); bitmap && bitmap->selectedInto) {
    return FALSE;  // Win32 refuses to delete a bitmap while a DC draws into it
  }
  gdi::ForgetObject(object);
  return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  gdi::Bitmap* bitmap = gdi::Find<gdi::Bitmap>(object);
  if (!bitmap) {
    return 0;
  }
  if (!buffer) {
    return sizeof(BITMAP);
  }
  if (size < static_cast<int>(sizeof(BITMAP))) {
    return 0;
  }
  cairo_surface_t* s = bitmap->surface.get();
  // Pending drawing must reach the pixels before bmBits hands them out. That pointer goes into the
  // surface itself and is valid only while the bitmap lives.
  cairo_surface_flush(s);
  BITMAP info{};
  info.bmType = 0;
  info.bmWidth = cairo_image_surface_get_width(s);
  info.bmHeight = cairo_image_surface_get_height(s);
  info.bmWidthBytes = cairo_image_surface_get_stride(s);
  info.bmPlanes = 1;
  info.bmBitsPixel = 32;
  info.bmBits = cairo_image_surface_get_data(s);
  std::memcpy(buffer, &info, sizeof info);
  return sizeof(BITMAP);
}
