// Reading an EMF image: every record's size is checked against what the
// player will read of it, so playing never reads past a record.
#include <fstream>
#include <iterator>
#include <string>
#include "platform/gdi/emf.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/dc.h"

namespace gdi {
namespace {

// ParseEmf reads header fields up to byte 87 (the last is the four bytes at 84), so this length
// check covers them all at once.
constexpr uint32_t kHeaderSize = 88;
constexpr uint32_t kPolyHead = 28;  // type, size, bounds, count

// Gives the smallest size in bytes, type and size words included, that ParseEmf accepts for a
// record type. A type without a case is guaranteed just those first 8 bytes, so code that starts
// reading fields of such a type needs a case here first.
uint32_t MinimumSize(uint32_t type) {
  switch (type) {
    case EMR_HEADER:
      return kHeaderSize;
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
      return kPolyHead;
    case EMR_SETWINDOWEXTEX:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SETVIEWPORTORGEX:
    case EMR_MOVETOEX:
    case EMR_LINETO:
      return 16;
    case EMR_SETMAPMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_RESTOREDC:
      return 12;
    case EMR_CREATEPEN:
      return 28;
    case EMR_CREATEBRUSHINDIRECT:
      return 24;
    case EMR_EXTCREATEPEN:
      return 52;
    case EMR_ELLIPSE:
    case EMR_RECTANGLE:
      return 24;
    case EMR_ROUNDRECT:
      return 32;
    default:
      return 8;
  }
}

// Checks that a poly record is long enough for the points it claims. It reads the count at byte
// 24, so MinimumSize and the bounds of the record must have been checked before the call.
bool PointsFit(uint32_t type, const uint8_t* record, uint32_t size) {
  bool shortPoints = type >= EMR_POLYBEZIER16 && type <= EMR_POLYLINETO16;
  bool longPoints = type >= EMR_POLYBEZIER && type <= EMR_POLYLINETO;
  if (!shortPoints && !longPoints) {
    return true;
  }
  // The count is 64-bit so the product cannot wrap. With 4-byte points, a count of 0x40000000
  // would multiply to 0 in 32 bits and pass for a 28-byte record.
  uint64_t count = ReadU32(record + 24);
  return kPolyHead + count * (shortPoints ? 4 : 8) <= size;
}

RECT ReadRect(const uint8_t* p) { return RECT{ReadI32(p), ReadI32(p + 4), ReadI32(p + 8), ReadI32(p + 12)}; }

}  // namespace

// Takes over the bytes and gives back a picture whose records are offsets into them, without the
// header and the end record. One bad record rejects the whole image.
std::shared_ptr<const EmfPicture> ParseEmf(std::vector<uint8_t> bytes) {
  if (bytes.size() < kHeaderSize || bytes.size() > kMaxEmfBytes) {
    return nullptr;
  }
  const uint8_t* data = bytes.data();
  uint32_t headerSize = ReadU32(data + 4);
  if (ReadU32(data) != EMR_HEADER || headerSize < kHeaderSize || headerSize > bytes.size() ||
      ReadU32(data + 40) != kEmfSignature) {
    return nullptr;
  }
  // The header's own total bounds the walk, so bytes in the file after it are ignored.
  uint32_t total = ReadU32(data + 48);
  if (total < headerSize || total > bytes.size()) {
    return nullptr;  // truncated
  }
  auto picture = std::make_shared<EmfPicture>();
  picture->bounds = ReadRect(data + 8);
  picture->frame = ReadRect(data + 24);
  picture->handles = ReadU32(data + 56) & 0xFFFF;
  picture->device = SIZE{ReadI32(data + 72), ReadI32(data + 76)};
  picture->millimeters = SIZE{ReadI32(data + 80), ReadI32(data + 84)};
  bool ended = false;
  // The walk ends because an accepted record is at least 8 bytes long, and offset stays below
  // total, so total - offset cannot wrap.
  for (uint32_t offset = headerSize; offset < total;) {
    if (total - offset < 8) {
      return nullptr;
    }
    uint32_t type = ReadU32(data + offset);
    uint32_t size = ReadU32(data + offset + 4);
    // The order matters: PointsFit runs last of the size tests because it reads inside the record.
    // A second header is refused too.
    if (size < MinimumSize(type) || size % 4 != 0 || size > total - offset ||
        !PointsFit(type, data + offset, size) || type == EMR_HEADER) {
      return nullptr;
    }
    if (type == EMR_EOF) {
      ended = true;
      break;
    }
    picture->records.push_back(offset);
    offset += size;
  }
  if (!ended) {
    return nullptr;
  }
  picture->bytes = std::move(bytes);
  return picture;
}

}  // namespace gdi

HENHMETAFILE GetEnhMetaFileA(LPCSTR fileName) {
  if (!fileName) {
    return nullptr;
  }
  std::string path(fileName);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  // The file is opened at its end, so tellg gives its size. The negative test comes before the
  // cast, which would turn -1 into a huge number.
  if (!file || file.tellg() < 0 || static_cast<size_t>(file.tellg()) > gdi::kMaxEmfBytes) {
    return nullptr;
  }
  file.seekg(0);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto picture = gdi::ParseEmf(std::move(bytes));
  if (!picture) {
    return nullptr;
  }
  return static_cast<HENHMETAFILE>(gdi::AddObject(gdi::MetaFile{std::move(picture)}));
}

// Finding by type first means the handle of a pen or font gives FALSE and is not erased.
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
  if (!gdi::Find<gdi::MetaFile>(metafile)) {
    return FALSE;
  }
  gdi::ForgetObject(metafile);
  return TRUE;
}

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE metafile, const RECT* rect) {
  const gdi::MetaFile* found = gdi::Find<gdi::MetaFile>(metafile);
  if (!found || !rect || !gdi::FindDc(hdc)) {
    return FALSE;
  }
  gdi::PlayEmf(hdc, *found->picture, *rect);
  return TRUE;
}
