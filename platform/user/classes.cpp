/*
 * Keeps every window class in one table keyed by name. A lookup that finds the table empty first
 * adds the system classes, so they return by themselves after ForgetClasses. RegisterClassExA
 * checks for duplicates through the same lookup, which puts the system classes in place before the
 * program's first one is added.
 */
#include "platform/user/classes.h"

#include <strings.h>

#include <map>
#include <memory>

#include "platform/user/user.h"

namespace user {
namespace {

struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};

using ClassTable = std::map<std::string, std::unique_ptr<WindowClass>, CaseInsensitiveLess>;

ClassTable& Classes() {
  static ClassTable classes;
  return classes;
}

// Each record has its own allocation, so pointers from FindClass stay valid as the table grows,
// until ForgetClasses. A name already present keeps its old record.
void AddClass(const WindowClass& wc) { Classes().emplace(wc.name, std::make_unique<WindowClass>(wc)); }

void AddSystemClasses() {
  AddClass({"STATIC", CS_DBLCLKS | CS_PARENTDC, StaticProc, nullptr, nullptr, nullptr,
            LoadCursorA(nullptr, IDC_ARROW), nullptr});
  AddClass({"EDIT", CS_DBLCLKS | CS_PARENTDC, EditProc, nullptr, nullptr, nullptr,
            LoadCursorA(nullptr, IDC_IBEAM), nullptr});
  AddClass({"#32768", 0, PopupMenuProc, nullptr, nullptr, nullptr, LoadCursorA(nullptr, IDC_ARROW), nullptr});
  AddClass(
      {"#32770", 0, MessageBoxProc, nullptr, nullptr, nullptr, LoadCursorA(nullptr, IDC_ARROW), nullptr});
  AddClass({"#32770 button", 0, MessageBoxButtonProc, nullptr, nullptr, nullptr,
            LoadCursorA(nullptr, IDC_HAND), nullptr});
}

ClassTable& ClassesWithSystem() {
  if (Classes().empty()) AddSystemClasses();
  return Classes();
}

}  // namespace

const WindowClass* FindClass(const char* name) {
  // A small integer in place of a name is an atom, not a string to read; classes are found by name
  // only.
  if (!name || IS_INTRESOURCE(name)) return nullptr;
  auto& classes = ClassesWithSystem();
  auto it = classes.find(name);
  return it == classes.end() ? nullptr : it->second.get();
}

void ForgetClasses() { Classes().clear(); }

}  // namespace user

// Returns 0 on failure. Names match without case, so registering "Edit" fails against the system's
// EDIT.
ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  static ATOM nextAtom = 0xC000;
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpfnWndProc || !wc->lpszClassName ||
      IS_INTRESOURCE(wc->lpszClassName) || user::FindClass(wc->lpszClassName)) {
    return 0;
  }
  user::AddClass({wc->lpszClassName, wc->style, wc->lpfnWndProc, wc->hInstance, wc->hIcon,
                  wc->hIconSm ? wc->hIconSm : wc->hIcon, wc->hCursor, wc->hbrBackground});
  return nextAtom++;
}
