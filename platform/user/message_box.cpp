// MessageBoxA: a real modal box on a display, recorded on the headless one.
#include <vector>

#include "platform/backend/backend.h"
#include "platform/testing.h"
#include "platform/user/text_convert.h"
#include "platform/user/user.h"

namespace user {

std::vector<platform_testing::MessageBoxRecord>& MessageBoxLog() {
  static std::vector<platform_testing::MessageBoxRecord> log;
  return log;
}

}  // namespace user

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  std::string body = text ? text : "";
  std::string title = caption ? caption : "";
  user::MessageBoxLog().push_back({body, title, type});
  return backend::Current().messageBox(user::Utf8FromAnsi(body).c_str(), user::Utf8FromAnsi(title).c_str(), type);
}
