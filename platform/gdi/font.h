// Fonts: a LOGFONT resolved once to a Pango description and its cell metrics.
#pragma once
#include <pango/pango.h>
#include <memory>
#include "platform/win32_types.h"

namespace gdi {

struct FontFace {
  PangoFontDescription* description = nullptr;  // owned
  int ascent = 0;                               // pixels above the baseline
  int descent = 0;                              // pixels below it; ascent + descent is the cell height
  int internalLeading = 0;
  int averageCharWidth = 0;
  int maxCharWidth = 0;
  int weight = FW_NORMAL;
  double xScale = 1.0;  // lfWidth asked for narrower or wider characters
  bool underline = false;
  bool strikeOut = false;
  bool aliased = false;  // NONANTIALIASED_QUALITY: every pixel of a glyph is the text colour or untouched
  ~FontFace();
};

// The face for a LOGFONT; equal LOGFONTs share one face.
std::shared_ptr<const FontFace> FaceFor(const LOGFONTA& log);

// The context every layout is made in (one font map, fixed font options).
PangoContext* TextContext();
// The same with antialiasing off, for NONANTIALIASED_QUALITY faces.
PangoContext* AliasedTextContext();

// What a DC's text uses: its selected font, or the system font.
const FontFace& DcFace(HDC hdc);

}  // namespace gdi
