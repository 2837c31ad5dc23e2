// Message boxes on the headless display: drawn by the layer itself over its
// owner, buttons in Chinese, answered by a click or a key; with nothing to
// wait for, the default button answers.
#include <cstdio>
#include <string>
#include <vector>

#include "user_fixture.h"

namespace {

using namespace platform_testing;
using user_test::UserTest;

constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF AccentRed = RGB(236, 65, 65);

struct SeenButton {
  std::string label;  // ANSI
  int id;
  POINT centre;   // on the screen
  COLORREF face;  // a point of its face clear of the label
};

// What a test saw while the box was up, and what it does then.
struct Seen {
  HWND box = nullptr;
  std::string caption;
  std::vector<SeenButton> buttons;
  int inkPixels = 0;  // dark pixels where the box's text is drawn
  COLORREF face = 0;  // left of the caption
  int press = -1;     // the button to click, or -1
  int key = 0;        // else a key to press
};
Seen WhileUp;

// The box is centred on its owner (0, 0, 800, 600); its buttons lie along its bottom.
void CALLBACK LookAtBox(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND box = WindowFromPoint({400, 300});
  if (GetWindowLongPtrA(box, GWL_STYLE) & WS_CHILD) box = GetParent(box);  // a button
  WhileUp.box = box;
  char caption[128] = {};
  GetWindowTextA(box, caption, sizeof caption);
  WhileUp.caption = caption;
  RECT rect;
  GetWindowRect(box, &rect);
  for (int x = rect.left; x < rect.right; ++x) {
    HWND button = WindowFromPoint({x, rect.bottom - 24 - 17});
    if (GetParent(button) != box) continue;
    if (!WhileUp.buttons.empty() && GetDlgCtrlID(button) == WhileUp.buttons.back().id) continue;
    RECT place;
    GetWindowRect(button, &place);
    char label[32] = {};
    GetWindowTextA(button, label, sizeof label);
    WhileUp.buttons.push_back({label,
                               GetDlgCtrlID(button),
                               {(place.left + place.right) / 2, (place.top + place.bottom) / 2},
                               WindowPixel(button, 14, 17)});
  }
  WhileUp.face = WindowPixel(box, 3, 30);
  for (int y = 44; y < 70; ++y) {
    for (int x = 24; x < rect.right - rect.left - 24; ++x) {
      WhileUp.inkPixels += GetRValue(WindowPixel(box, x, y)) < 128;
    }
  }
  if (WhileUp.press >= 0 && WhileUp.press < static_cast<int>(WhileUp.buttons.size())) {
    const POINT at = WhileUp.buttons[WhileUp.press].centre;
    Click(at.x, at.y);
  } else if (WhileUp.key) {
    PressKey(WhileUp.key);
  }
}

class MessageBoxTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    Register("Owner");
    owner = TopLevel("Owner", 0, 0, 800, 600, WS_POPUP | WS_VISIBLE);
    SetFocus(owner);
  }
  // Shows a box and acts on it once it is up.
  int Show(UINT type, int press, int key = 0) {
    WhileUp = {};
    WhileUp.press = press;
    WhileUp.key = key;
    SetTimer(nullptr, 77, 50, LookAtBox);
    return MessageBoxA(owner, "确定要清空最近播放的列表吗？", "清空列表", type);
  }
  HWND owner = nullptr;
};

std::vector<std::string> Labels() {
  std::vector<std::string> labels;
  for (const SeenButton& button : WhileUp.buttons) labels.push_back(button.label);
  return labels;
}

TEST_F(MessageBoxTest, ButtonsAreChineseAndEachClickAnswersItsOwn) {
  struct Case {
    UINT type;
    std::vector<std::string> labels;
    std::vector<int> answers;
  } cases[] = {
      {MB_OK, {"确定"}, {IDOK}},
      {MB_OKCANCEL, {"确定", "取消"}, {IDOK, IDCANCEL}},
      {MB_YESNO, {"是", "否"}, {IDYES, IDNO}},
      {MB_YESNOCANCEL, {"是", "否", "取消"}, {IDYES, IDNO, IDCANCEL}},
  };
  for (const Case& c : cases) {
    for (int k = 0; k < static_cast<int>(c.answers.size()); ++k) {
      SCOPED_TRACE("type " + std::to_string(c.type) + ", button " + std::to_string(k));
      EXPECT_EQ(Show(c.type, k), c.answers[k]);
      ASSERT_NE(WhileUp.box, nullptr) << "no box came up";
      EXPECT_NE(WhileUp.box, owner);
      EXPECT_EQ(Labels(), c.labels);
      EXPECT_FALSE(IsWindow(WhileUp.box)) << "the box outlived its answer";
    }
  }
  EXPECT_EQ(user_test::CountOf(owner, WM_LBUTTONDOWN), 0) << "a click on the box reached the owner";
}

TEST_F(MessageBoxTest, KeysAnswerAndNothingToWaitForGivesTheDefault) {
  struct Case {
    const char* name;
    UINT type;
    int key;
    int answer;
  } cases[] = {
      {"Enter: the first button", MB_OKCANCEL, VK_RETURN, IDOK},
      {"Escape: 取消", MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
      {"Escape on a lone 确定", MB_OK, VK_ESCAPE, IDOK},
      {"Enter on 是/否", MB_YESNO, VK_RETURN, IDYES},
      {"Escape on 是/否 does nothing: the headless default", MB_YESNO, VK_ESCAPE, IDYES},
      {"no input at all", MB_OKCANCEL, 0, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Show(c.type, -1, c.key), c.answer);
    EXPECT_NE(WhileUp.box, nullptr);
  }
  ASSERT_FALSE(MessageBoxes().empty());
  EXPECT_EQ(MessageBoxes().back().caption, "清空列表") << "the record of every box stays";
}

TEST_F(MessageBoxTest, DrawnInTheProgramsStyle) {
  Show(MB_OKCANCEL, 1);
  ASSERT_EQ(WhileUp.buttons.size(), 2u);
  EXPECT_EQ(WhileUp.caption, "清空列表");
  EXPECT_EQ(WhileUp.buttons[0].face, AccentRed) << "the default button is the program's red pill";
  EXPECT_EQ(WhileUp.buttons[1].face, White);
  EXPECT_GT(WhileUp.inkPixels, 50) << "no text in the box";
  EXPECT_EQ(WhileUp.face, White);
}

}  // namespace

namespace {

// The edit line's box: typed text, Enter and Escape reach it whatever had the focus.
TEST_F(UserTest, AnInputBoxTakesTypedTextAndAnswersEnterAndEscape) {
  Register("InputOwner");
  HWND owner = TopLevel("InputOwner", 0, 0, 800, 600);
  SetFocus(owner);
  struct Case {
    const char* name;
    const char* start;     // ANSI
    const char8_t* typed;  // UTF-8, committed text
    std::vector<int> keys;
    int answer;
    const char* value;  // ANSI afterwards
  } cases[] = {
      {"typed text replaces the selected start", "新建歌单", u8"夜跑", {VK_RETURN}, IDOK, "夜跑"},
      {"backspace edits it", "", u8"晴天a", {VK_BACK, VK_RETURN}, IDOK, "晴天"},
      {"escape keeps the start", "旧名", u8"新名", {VK_ESCAPE}, IDCANCEL, "旧名"},
      {"enter with nothing typed keeps the start", "旧名", u8"", {VK_RETURN}, IDOK, "旧名"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char value[64] = {};
    std::snprintf(value, sizeof value, "%s", c.start);
    if (*c.typed) TypeText(reinterpret_cast<const char*>(c.typed));
    for (int key : c.keys) PressKey(key);
    EXPECT_EQ(InputBoxA(owner, "歌单名称", "新建歌单", value, sizeof value), c.answer);
    EXPECT_STREQ(value, c.value);
    EXPECT_EQ(GetFocus(), owner);
  }
  EXPECT_EQ(user_test::CountOf(owner, WM_CHAR), 0) << "the box took the typing";
}

}  // namespace
