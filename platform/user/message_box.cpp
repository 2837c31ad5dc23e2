// MessageBoxA: a real modal box on a display; the headless one answers OK.
#include "platform/backend/backend.h"
#include "platform/observers.h"
#include "platform/user/text_convert.h"
#include "platform/user/user.h"

namespace {
observers::MessageBoxObserver BoxObserver = nullptr;
}  // namespace

void observers::SetMessageBoxObserver(MessageBoxObserver observer) { BoxObserver = observer; }

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  std::string body = text ? text : "";
  std::string title = caption ? caption : "";
  if (BoxObserver) BoxObserver(body.c_str(), title.c_str(), type);
  return backend::Current().messageBox(user::Utf8FromAnsi(body).c_str(), user::Utf8FromAnsi(title).c_str(),
                                       type);
}
