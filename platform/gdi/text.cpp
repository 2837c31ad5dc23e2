// Text: DrawText, TextOut and extents over Pango, on the DC's font and colours.
#include <pango/pangocairo.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/utf.h"

namespace {

using gdi::Dc;
using gdi::FontFace;

// PangoLayout is a GObject, so the owning pointer gives up its reference instead of deleting it.
struct LayoutFree {
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutFree>;

// Repaints draw the same texts again and again: shaping them once pays.
constexpr size_t kLayoutCacheLimit = 4096;

// One line of text laid out in a face; `limit` > 0 shortens it with an
// ellipsis to at most that many pixels.
PangoLayout* LineLayout(const FontFace& face, const std::string& text, int limit) {
  // The cache owns the layouts, and callers get a borrowed pointer that they must not unref.
  static std::unordered_map<std::string, LayoutPtr> cache;
  // The limit is part of the key because a shortened layout differs from the full one of the same
  // text. The text comes last, so colons inside it cannot make two keys collide.
  std::string key =
      std::to_string(reinterpret_cast<uintptr_t>(&face)) + ":" + std::to_string(limit) + ":" + text;
  auto it = cache.find(key);
  if (it != cache.end()) {
    return it->second.get();
  }
  if (cache.size() >= kLayoutCacheLimit) {
    cache.clear();
  }
  LayoutPtr layout(pango_layout_new(face.aliased ? gdi::AliasedTextContext() : gdi::TextContext()));
  pango_layout_set_font_description(layout.get(), face.description);
  // Keeps separator characters inside the text from starting a second line, since callers place
  // one cell per layout.
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  // The list takes over each inserted attribute and the layout takes its own reference to the
  // list, so only the local reference is dropped here.
  if (face.underline || face.strikeOut) {
    PangoAttrList* attributes = pango_attr_list_new();
    if (face.underline) pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (face.strikeOut) pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout.get(), attributes);
    pango_attr_list_unref(attributes);
  }
  if (limit > 0) {
    // Pango measures before ShowLine applies the horizontal scale, so the limit is divided by it:
    // 100 pixels at xScale 0.5 allow a layout 200 wide, which is drawn 100 wide.
    pango_layout_set_width(layout.get(), static_cast<int>(limit / face.xScale * PANGO_SCALE));
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
  }
  return cache.emplace(std::move(key), std::move(layout)).first->second.get();
}

// Turns Pango units into device pixels after horizontal scaling, rounding up so that a partly
// covered column counts: 10496 units at scale 1 are 10.25 pixels and give 11.
int LayoutWidth(const FontFace& face, PangoLayout* layout) {
  int width = 0;
  pango_layout_get_size(layout, &width, nullptr);
  return static_cast<int>(std::ceil(width * face.xScale / PANGO_SCALE));
}

int CellHeight(const FontFace& face) { return face.ascent + face.descent; }

// Draws a laid-out line with its cell's top-left at (x, y): the cell filled
// with the background colour in OPAQUE mode, the glyphs on the baseline.
void ShowLine(Dc& dc, cairo_t* cr, const FontFace& face, PangoLayout* layout, int x, int y) {
  int width = LayoutWidth(face, layout);
  if (dc.bkMode == OPAQUE && width > 0) {
    cairo_new_path(cr);
    cairo_rectangle(cr, x, y, width, CellHeight(face));
    gdi::SetSource(cr, dc.bkColor);
    cairo_fill(cr);
  }
  // Pango's own baseline may differ from the face's ascent, so the layout is moved by the
  // difference. With ascent 12 and baseline 13 it starts one pixel above y, and the glyphs still
  // stand on y + 12.
  int baseline = static_cast<int>(std::lround(pango_layout_get_baseline(layout) / double(PANGO_SCALE)));
  cairo_save(cr);
  cairo_translate(cr, x, y + face.ascent - baseline);
  // Scaling follows the translation, so xScale narrows or widens the glyphs without moving x.
  cairo_scale(cr, face.xScale, 1.0);
  gdi::SetSource(cr, dc.textColor);
  cairo_move_to(cr, 0, 0);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

// Carriage returns are dropped, so "a\r\nb" gives two lines, or "a b" when singleLine is set. The
// list starts with one entry, so empty text still takes up one line, and a trailing newline adds
// an empty one.
std::vector<std::string> SplitLines(const std::string& text, bool singleLine) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\r') {
      continue;
    }
    if (c == '\n') {
      if (singleLine) {
        lines.back() += ' ';
      } else {
        lines.emplace_back();
      }
      continue;
    }
    lines.back() += c;
  }
  return lines;
}

// Lays out and measures all lines first, because DT_CALCRECT needs the widest one and alignment
// needs each width. The result is the text height, or for a vertically shifted single line the
// distance from rect->top to the text's bottom.
int DrawUtf8(HDC hdc, const std::string& text, RECT* rect, UINT format) {
  Dc* dc = gdi::FindDc(hdc);
  if (!dc || !rect) {
    return 0;
  }
  const FontFace& face = gdi::DcFace(hdc);
  bool singleLine = format & DT_SINGLELINE;
  std::vector<std::string> lines = SplitLines(text, singleLine);
  int boxWidth = rect->right - rect->left;
  int cell = CellHeight(face);
  int total = cell * static_cast<int>(lines.size());

  std::vector<PangoLayout*> layouts;
  int widest = 0;
  for (const std::string& line : lines) {
    PangoLayout* layout = LineLayout(face, line, 0);
    // The full layout is measured first, so text that fits is never shortened. The limit is kept
    // at 1 or more because LineLayout takes 0 as no limit.
    if ((format & DT_END_ELLIPSIS) && LayoutWidth(face, layout) > boxWidth) {
      layout = LineLayout(face, line, std::max(boxWidth, 1));
    }
    layouts.push_back(layout);
    widest = std::max(widest, LayoutWidth(face, layout));
  }
  // Measuring changes only right and bottom and returns before a canvas is requested, so nothing
  // is drawn.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  int y = rect->top;
  // Vertical alignment applies to single lines only. With top 10, bottom 40 and cell 16, y becomes
  // 10 + (30 - 16) / 2 = 17, and the call returns 17 + 16 - 10 = 23.
  if (singleLine && (format & DT_VCENTER)) {
    y = rect->top + (rect->bottom - rect->top - cell) / 2;
  } else if (singleLine && (format & DT_BOTTOM)) {
    y = rect->bottom - cell;
  }
  cairo_t* cr = gdi::Canvas(*dc);
  if (cr) {
    cairo_save(cr);
    // The clip lies inside the save and restore pair, so it ends with this call.
    if (!(format & DT_NOCLIP)) {
      cairo_rectangle(cr, rect->left, rect->top, boxWidth, rect->bottom - rect->top);
      cairo_clip(cr);
    }
    for (size_t i = 0; i < layouts.size(); ++i) {
      int width = LayoutWidth(face, layouts[i]);
      int x = rect->left;
      if (format & DT_CENTER) {
        x = rect->left + (boxWidth - width) / 2;
      } else if (format & DT_RIGHT) {
        x = rect->right - width;
      }
      ShowLine(*dc, cr, face, layouts[i], x, y + cell * static_cast<int>(i));
    }
    cairo_restore(cr);
  }
  bool shifted = singleLine && (format & (DT_VCENTER | DT_BOTTOM));
  return shifted ? y + total - rect->top : total;
}

// Empty text has no width but still reports the full cell height.
BOOL Extent(HDC hdc, const std::string& text, SIZE* size) {
  if (!gdi::FindDc(hdc) || !size) {
    return FALSE;
  }
  const FontFace& face = gdi::DcFace(hdc);
  size->cx = text.empty() ? 0 : LayoutWidth(face, LineLayout(face, text, 0));
  size->cy = CellHeight(face);
  return TRUE;
}

}  // namespace

int DrawTextA(HDC hdc, LPCSTR text, int length, RECT* rect, UINT format) {
  return DrawUtf8(hdc, gdi::AnsiToUtf8(text, length), rect, format);
}

int DrawTextW(HDC hdc, LPCWSTR text, int length, RECT* rect, UINT format) {
  return DrawUtf8(hdc, gdi::Utf16ToUtf8(text, length), rect, format);
}

// Unlike DrawTextA, this refuses a negative length, which AnsiToUtf8 would take as a request to
// find the terminator.
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
  Dc* dc = gdi::FindDc(hdc);
  if (!dc || !text || length < 0) {
    return FALSE;
  }
  const FontFace& face = gdi::DcFace(hdc);
  std::string utf8 = gdi::AnsiToUtf8(text, length);
  cairo_t* cr = gdi::Canvas(*dc);
  if (cr && !utf8.empty()) {
    ShowLine(*dc, cr, face, LineLayout(face, utf8, 0), x, y);
  }
  return TRUE;
}

// A negative length is turned into 0 so that the converter does not measure up to the terminator;
// the extent then has width 0.
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE* size) {
  return Extent(hdc, gdi::AnsiToUtf8(text, length < 0 ? 0 : length), size);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, SIZE* size) {
  return Extent(hdc, gdi::Utf16ToUtf8(text, length < 0 ? 0 : length), size);
}
