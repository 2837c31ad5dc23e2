// Enhanced metafiles: a checked record list, and the player that draws it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/win32_types.h"

namespace gdi {

// Record types the player understands; every other record is skipped.
enum EmfRecord : uint32_t {
  EMR_HEADER = 1,
  EMR_POLYBEZIER = 2,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_EOF = 14,
  EMR_SETMAPMODE = 17,
  EMR_SETPOLYFILLMODE = 19,
  EMR_MOVETOEX = 27,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_ROUNDRECT = 44,
  EMR_LINETO = 54,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64,
  EMR_POLYBEZIER16 = 85,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89,
  EMR_EXTCREATEPEN = 95,
};

constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kEmfStockBit = 0x80000000;
constexpr size_t kMaxEmfBytes = 64u << 20;

struct EmfPicture {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> records;  // offsets of the records, EOF excluded
  RECT bounds{};                  // device pixels, inclusive
  RECT frame{};                   // .01 mm, inclusive
  SIZE device{};                  // reference device in pixels
  SIZE millimeters{};             // and in millimetres
  uint32_t handles = 0;           // size of the object table
};

// Reads an EMF image; null when it is not one or any record is malformed.
std::shared_ptr<const EmfPicture> ParseEmf(std::vector<uint8_t> bytes);

// Plays the picture into `dst` (logical coordinates of the DC) on the DC's canvas.
void PlayEmf(HDC hdc, const EmfPicture& picture, const RECT& dst);

// Little-endian reads from a record already checked to hold them.
inline uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t ReadI32(const uint8_t* p) { return static_cast<int32_t>(ReadU32(p)); }
inline int16_t ReadI16(const uint8_t* p) {
  return static_cast<int16_t>(uint16_t(p[0]) | uint16_t(p[1]) << 8);
}

}  // namespace gdi
