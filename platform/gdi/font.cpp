/*
 * Turns LOGFONTA requests into font objects with Pango descriptions and pixel metrics. CreateFontA
 * fills a LOGFONTA for CreateFontIndirectA, which takes a face from the cache in FaceFor and
 * stores it with the new object. On a cache miss MakeFace maps the face name to installed
 * families, measures them at a reference size and scales the result. DcFace leads from a DC to its
 * face, resolving it on first use for fonts that have none yet, and GetTextMetricsA reports from
 * it. The cache and the two text contexts are statics that stay for the life of the process.
 */
#include "platform/gdi/font.h"

#include <pango/pangocairo.h>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include "platform/gdi/gdi.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/utf.h"

namespace gdi {
namespace {

constexpr int kReferenceSize = 100;     // pixels per em when measuring a family
constexpr int kDefaultCellHeight = 16;  // lfHeight 0
constexpr const char* kCjkSans = "WenQuanYi Micro Hei";
constexpr const char* kLatinSans = "Liberation Sans,DejaVu Sans,WenQuanYi Micro Hei";

// Windows face names to installed families; Pango falls back per character
// through fontconfig, so a Latin face still shows Chinese. `cellPerEm` is the
// Windows face's own cell height per em, so a cell height gives the character
// size the program was laid out for, whatever the substitute's metrics; 0
// measures the installed family instead.
struct FaceMapping {
  std::string families;
  double cellPerEm;
};

// Looks the name up in UTF-8 with ASCII letters lowered, so new keys in the table must be written
// that way. An unlisted name is tried as a family itself, with the CJK family behind it, and is
// measured.
FaceMapping MappingFor(const char* faceName) {
  // A ratio of 2703 / 2048 is about 1.32, so a cell height of 33 gives an em of about 25 pixels.
  constexpr double kYaHeiCell = 2703.0 / 2048;  // ascent 2167 + descent 536
  constexpr double kArialCell = 2288.0 / 2048;  // ascent 1854 + descent 434
  constexpr double kSimCell = 1.0;              // SimSun, SimHei and YouYuan
  static const std::map<std::string, FaceMapping> kFaces = {
      {"microsoft yahei", {kCjkSans, kYaHeiCell}},
      {"微软雅黑", {kCjkSans, kYaHeiCell}},
      {"youyuan", {kCjkSans, kSimCell}},
      {"幼圆", {kCjkSans, kSimCell}},
      {"simsun", {kCjkSans, kSimCell}},
      {"宋体", {kCjkSans, kSimCell}},
      {"simhei", {kCjkSans, kSimCell}},
      {"黑体", {kCjkSans, kSimCell}},
      {"arial", {kLatinSans, kArialCell}},
      {"tahoma", {kLatinSans, 0}},
      {"segoe ui", {kLatinSans, 0}},
      {"ms shell dlg", {kLatinSans, 0}},
      {"", {kCjkSans, 0}},
  };
  // strnlen stops at the array's size, so a name that fills it without a terminator is still read
  // within bounds.
  std::string name = AnsiToUtf8(faceName, static_cast<int>(strnlen(faceName, LF_FACESIZE)));
  std::string lower;
  for (char c : name) {
    // Only A to Z change; the bytes of multi-byte characters pass through untouched.
    lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  auto it = kFaces.find(lower);
  return it != kFaces.end() ? it->second : FaceMapping{name + "," + kCjkSans, 0};
}

struct Measured {
  double ascent;
  double descent;
  double charWidth;
};

// Loads the described font and returns its metrics in pixels. If no font loads, all three are 0,
// which MakeFace handles with a ratio of 1.0 and no horizontal scaling.
Measured Measure(PangoFontDescription* description) {
  Measured m{0, 0, 0};
  PangoFont* font = pango_context_load_font(TextContext(), description);
  if (!font) {
    return m;
  }
  PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr);
  m.ascent = pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE);
  m.descent = pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE);
  m.charWidth = pango_font_metrics_get_approximate_char_width(metrics) / double(PANGO_SCALE);
  pango_font_metrics_unref(metrics);
  g_object_unref(font);
  return m;
}

// Builds a face in two passes: the description is first sized to the reference em and measured,
// then set to the real em, which may depend on that measurement. The pixel metrics are the
// measured ones scaled down or up.
std::shared_ptr<const FontFace> MakeFace(const LOGFONTA& log) {
  auto face = std::make_shared<FontFace>();
  face->underline = log.lfUnderline != 0;
  face->strikeOut = log.lfStrikeOut != 0;
  face->aliased = log.lfQuality == NONANTIALIASED_QUALITY;
  // Zero or a negative weight means normal; larger values are capped at 1000, the top of Pango's
  // range.
  face->weight = log.lfWeight > 0 ? std::min<int>(log.lfWeight, 1000) : FW_NORMAL;
  face->description = pango_font_description_new();
  FaceMapping mapping = MappingFor(log.lfFaceName);
  pango_font_description_set_family(face->description, mapping.families.c_str());
  pango_font_description_set_weight(face->description, static_cast<PangoWeight>(face->weight));
  pango_font_description_set_style(face->description, log.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(face->description, kReferenceSize * PANGO_SCALE);
  Measured reference = Measure(face->description);
  // The ratio comes from the mapping if it has one, else from the measured family, else it is 1.0,
  // so the divisions below never divide by zero.
  double cellPerEm = mapping.cellPerEm > 0 ? mapping.cellPerEm
                     : reference.ascent + reference.descent > 0
                         ? (reference.ascent + reference.descent) / kReferenceSize
                         : 1.0;
  // A positive height is the cell height, a negative one the em (character) height.
  int cell = log.lfHeight > 0 ? log.lfHeight : 0;
  // For Arial a height of 16 gives 16 / 1.117, an em of about 14.3; a height of -12 gives an em of
  // 12 as it stands.
  double em = log.lfHeight < 0   ? -double(log.lfHeight)
              : log.lfHeight > 0 ? log.lfHeight / cellPerEm
                                 : kDefaultCellHeight / cellPerEm;
  if (log.lfHeight == 0) {
    cell = kDefaultCellHeight;
  }
  pango_font_description_set_absolute_size(face->description, em * PANGO_SCALE);
  double scale = em / kReferenceSize;
  face->ascent = static_cast<int>(std::lround(reference.ascent * scale));
  // With a positive or zero lfHeight the cell is exactly the height asked for, and descent takes
  // what ascent leaves of it. With a negative one the cell comes from the installed family's
  // measured metrics, not from cellPerEm.
  int total = cell > 0 ? cell : static_cast<int>(std::lround((reference.ascent + reference.descent) * scale));
  face->descent = std::max(0, total - face->ascent);
  // For YaHei at lfHeight 20 the em is about 15.2, so the leading is 20 - 15 = 5.
  face->internalLeading = std::max(0, total - static_cast<int>(std::lround(em)));
  double naturalWidth = reference.charWidth * scale;
  face->averageCharWidth = std::max(1, static_cast<int>(std::lround(naturalWidth)));
  face->maxCharWidth = static_cast<int>(std::lround(em));
  // The width asked for becomes a horizontal stretch. If characters are naturally 8 wide and
  // lfWidth is 4, xScale is 0.5 and an em of 16 gives a maximum width of 8. The second test avoids
  // dividing by zero when nothing could be measured.
  if (log.lfWidth > 0 && naturalWidth > 0) {
    face->xScale = log.lfWidth / naturalWidth;
    face->averageCharWidth = log.lfWidth;
    face->maxCharWidth = static_cast<int>(std::lround(em * face->xScale));
  }
  return face;
}

}  // namespace

FontFace::~FontFace() {
  if (description) {
    pango_font_description_free(description);
  }
}

namespace {

// Makes a context with its own font map. The context keeps a reference to the map and a copy of
// the options, so both can be released here.
PangoContext* MakeTextContext(cairo_antialias_t antialias) {
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* made = pango_font_map_create_context(map);
  g_object_unref(map);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, antialias);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(made, options);
  cairo_font_options_destroy(options);
  // The resolution affects sizes in points; MakeFace sets absolute pixel sizes, which do not
  // depend on it.
  pango_cairo_context_set_resolution(made, 96);
  // The language steers font choice towards Chinese forms of characters shared between East Asian
  // scripts.
  pango_context_set_language(made, pango_language_from_string("zh-cn"));
  return made;
}

}  // namespace

// Made on first use and kept; callers borrow it and must not unref it.
PangoContext* TextContext() {
  static PangoContext* context = MakeTextContext(CAIRO_ANTIALIAS_GRAY);
  return context;
}

PangoContext* AliasedTextContext() {
  static PangoContext* context = MakeTextContext(CAIRO_ANTIALIAS_NONE);
  return context;
}

// The key holds the LOGFONTA fields that MakeFace reads, with quality reduced to aliased or not.
// If MakeFace starts to read another field, that field must join the key, or different fonts would
// share a face. Entries are never removed.
std::shared_ptr<const FontFace> FaceFor(const LOGFONTA& log) {
  using Key = std::tuple<LONG, LONG, LONG, BYTE, BYTE, BYTE, bool, std::string>;
  static std::map<Key, std::shared_ptr<const FontFace>> faces;
  Key key{log.lfHeight,
          log.lfWidth,
          log.lfWeight,
          log.lfItalic,
          log.lfUnderline,
          log.lfStrikeOut,
          log.lfQuality == NONANTIALIASED_QUALITY,
          std::string(log.lfFaceName, strnlen(log.lfFaceName, LF_FACESIZE))};
  auto it = faces.find(key);
  if (it == faces.end()) {
    it = faces.emplace(key, MakeFace(log)).first;
  }
  return it->second;
}

// An unknown DC gets the system font, and DcFontHandle falls back to it when the selected font is
// gone, so font is not null here. The cache keeps its faces, so one taken from it outlives the
// font object.
const FontFace& DcFace(HDC hdc) {
  Dc* dc = FindDc(hdc);
  Font* font = Find<Font>(dc ? DcFontHandle(*dc) : Stock(SYSTEM_FONT));
  if (!font->face) {
    font->face = FaceFor(font->log);
  }
  return *font->face;
}

}  // namespace gdi

HFONT CreateFontIndirectA(const LOGFONTA* log) {
  if (!log) {
    return nullptr;
  }
  gdi::Font font;
  font.log = *log;
  // The caller's array may be full, so the last byte is forced to zero before the name is used.
  font.log.lfFaceName[LF_FACESIZE - 1] = '\0';
  font.face = gdi::FaceFor(font.log);
  return static_cast<HFONT>(gdi::AddObject(std::move(font)));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONTA log{};
  log.lfHeight = height;
  log.lfWidth = width;
  log.lfEscapement = escapement;
  log.lfOrientation = orientation;
  log.lfWeight = weight;
  log.lfItalic = static_cast<BYTE>(italic);
  log.lfUnderline = static_cast<BYTE>(underline);
  log.lfStrikeOut = static_cast<BYTE>(strikeOut);
  log.lfCharSet = static_cast<BYTE>(charSet);
  log.lfOutPrecision = static_cast<BYTE>(outPrecision);
  log.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  log.lfQuality = static_cast<BYTE>(quality);
  log.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (faceName) {
    // At most LF_FACESIZE - 1 bytes are copied into a zeroed struct, so a longer name is cut and
    // stays terminated.
    std::strncpy(log.lfFaceName, faceName, LF_FACESIZE - 1);
  }
  return CreateFontIndirectA(&log);
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* metrics) {
  if (!gdi::FindDc(hdc) || !metrics) {
    return FALSE;
  }
  const gdi::FontFace& face = gdi::DcFace(hdc);
  // For a font made with lfHeight 20 this is 20, unless its scaled ascent alone is larger.
  metrics->tmHeight = face.ascent + face.descent;
  metrics->tmAscent = face.ascent;
  metrics->tmDescent = face.descent;
  metrics->tmInternalLeading = face.internalLeading;
  metrics->tmExternalLeading = 0;
  metrics->tmAveCharWidth = face.averageCharWidth;
  metrics->tmMaxCharWidth = face.maxCharWidth;
  metrics->tmWeight = face.weight;
  return TRUE;
}
