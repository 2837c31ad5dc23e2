// The system cursors: LoadCursorA hands out one fixed handle per shape.
#include <array>

#include "platform/backend/backend.h"
#include "platform/user/cursor_internal.h"
#include "platform/user/user.h"

namespace user {
namespace {

struct SystemCursor {
  WORD id;
  backend::Cursor shape;
};

// The handles are the addresses of these records.
const std::array<SystemCursor, 11> kCursors{{
    {32512, backend::Cursor::Arrow},
    {32513, backend::Cursor::IBeam},
    {32514, backend::Cursor::Wait},
    {32515, backend::Cursor::Cross},
    {32642, backend::Cursor::SizeNWSE},
    {32643, backend::Cursor::SizeNESW},
    {32644, backend::Cursor::SizeWE},
    {32645, backend::Cursor::SizeNS},
    {32646, backend::Cursor::SizeAll},
    {32649, backend::Cursor::Hand},
    {32650, backend::Cursor::AppStarting},
}};

HCURSOR& Current() {
  static HCURSOR current = nullptr;
  return current;
}

// Compares addresses and never reads through the handle, so a foreign one is harmless and gives
// null.
const SystemCursor* RecordOf(HCURSOR cursor) {
  for (const SystemCursor& c : kCursors) {
    if (reinterpret_cast<HCURSOR>(const_cast<SystemCursor*>(&c)) == cursor) return &c;
  }
  return nullptr;
}

}  // namespace

HCURSOR CurrentCursor() { return Current(); }
void ResetCursor() { Current() = nullptr; }

}  // namespace user

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  // Only system cursors exist here: a module's own cursor or one asked for by a string name gives
  // null.
  if (instance || !IS_INTRESOURCE(name)) return nullptr;
  // An integer resource name carries its number in the pointer's low word, so IDC_ARROW arrives as
  // 32512.
  WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  for (const user::SystemCursor& c : user::kCursors) {
    if (c.id == id) return reinterpret_cast<HCURSOR>(const_cast<user::SystemCursor*>(&c));
  }
  return nullptr;
}

HCURSOR GetCursor() { return user::Current(); }

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = user::Current();
  user::Current() = cursor;
  const user::SystemCursor* record = user::RecordOf(cursor);
  // An unchanged cursor is not sent to the display again. Null always is: the stored handle starts
  // out null, also after ResetCursor, while the display may still show an arrow.
  if (cursor != previous || !cursor) {
    // Null hides the cursor; a handle that is not one of the system records shows as an arrow.
    backend::Current().setCursor(record ? record->shape
                                        : (cursor ? backend::Cursor::Arrow : backend::Cursor::None));
  }
  return previous;
}
