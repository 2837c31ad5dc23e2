// The single-line EDIT control driven by typed text and keys, as a user would.
#include <string>

#include "user_fixture.h"

namespace user_test {
namespace {

using namespace platform_testing;

// Plays typing, shortcuts and mouse drags into a single-line EDIT control and compares its text,
// selection and colours with what a user would get. EditTest gives the control focus by a click,
// since the typing helpers name no window. Injected input is pumped before a result is read; Press
// and Chord pump for themselves. Chinese goes into TypeText as UTF-8 by way of Utf8, while Text
// returns the control's ANSI bytes.
const char* Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class EditTest : public UserTest {
 protected:
  // The base SetUp comes first because it resets the display and empties Log and Handlers. The
  // click at (20, 20) falls inside the control, which spans 10 to 210 across and 10 to 34 down.
  void SetUp() override {
    UserTest::SetUp();
    Register("frame");
    top_ = TopLevel("frame", 0, 0, 400, 100, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    edit_ = Child("EDIT", top_, 10, 10, 200, 24, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_WANTRETURN, 23);
    PumpMessages();
    Click(20, 20);  // focus it as a user would
    PumpMessages();
  }

  std::string Text() {
    // A text of 256 bytes or more would be cut to 255 here, and the length check below would then
    // fail.
    char buffer[256] = {};
    int n = GetWindowTextA(edit_, buffer, sizeof buffer);
    EXPECT_EQ(n, GetWindowTextLengthA(edit_));
    return std::string(buffer, n);
  }

  void Press(int key) {
    PressKey(key);
    PumpMessages();
  }

  void Chord(int modifier, int key) {
    KeyDown(modifier);
    PressKey(key);
    KeyUp(modifier);
    PumpMessages();
  }

  HWND top_ = nullptr;
  HWND edit_ = nullptr;
};

TEST_F(EditTest, ClickFocusesAndTypedTextArrivesAsGbk) {
  EXPECT_EQ(GetFocus(), edit_);
  TypeText(Utf8(u8"abc 中文"));
  PumpMessages();
  EXPECT_EQ(Text(), "abc 中文");
  // Holds together with the line above only when narrow literals are compiled as GBK: 中 is D6 D0
  // and 文 is CE C4.
  EXPECT_EQ(Text(), std::string("abc \xD6\xD0\xCE\xC4")) << "the ANSI text is not GBK";
}

TEST_F(EditTest, WmCharReachesASubclassAsLeadThenTrailByte) {
  std::vector<WPARAM> chars;
  static WNDPROC base;
  static std::vector<WPARAM>* seen;
  // A window procedure cannot capture, so the lambda reaches the test's vector and the previous
  // procedure through these statics, both set before the new procedure goes in.
  seen = &chars;
  base = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit_, GWLP_WNDPROC));
  SetWindowLongPtrA(edit_, GWLP_WNDPROC,
                    reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                      if (m == WM_CHAR) seen->push_back(w);
                      return CallWindowProcA(base, h, m, w, l);
                    }));
  TypeText(Utf8(u8"中"));
  PumpMessages();
  std::vector<WPARAM> expected{0xD6, 0xD0};
  EXPECT_EQ(chars, expected);
  EXPECT_EQ(Text(), "中");
}

TEST_F(EditTest, EnterReachesTheProcedureAndChangesNothing) {
  TypeText("song");
  PumpMessages();
  Log().clear();
  std::vector<WPARAM> chars;
  static std::vector<WPARAM>* seen;
  static WNDPROC base;
  seen = &chars;
  base = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_CHAR) seen->push_back(w);
        return CallWindowProcA(base, h, m, w, l);
      })));
  Press(VK_RETURN);
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0], WPARAM{13});
  EXPECT_EQ(Text(), "song");
}

TEST_F(EditTest, BackspaceDeleteAndCaretKeysWorkOnWholeCharacters) {
  TypeText(Utf8(u8"ab中文cd"));
  PumpMessages();
  Press(VK_BACK);
  EXPECT_EQ(Text(), "ab中文c");
  // The caret moves to between 文 and c, so the next Backspace must remove both bytes of 文.
  Press(VK_LEFT);
  Press(VK_BACK);
  EXPECT_EQ(Text(), "ab中c") << "Backspace split a double-byte character";
  Press(VK_HOME);
  Press(VK_DELETE);
  EXPECT_EQ(Text(), "b中c");
  Press(VK_RIGHT);
  Press(VK_DELETE);
  EXPECT_EQ(Text(), "bc");
  Press(VK_END);
  TypeText("!");
  PumpMessages();
  EXPECT_EQ(Text(), "bc!");
}

TEST_F(EditTest, ShiftSelectionIsReplacedByTyping) {
  TypeText("hello world");
  PumpMessages();
  KeyDown(VK_SHIFT);
  // Shift stays down through all five steps, so the selection grows from the caret at 11 back to
  // 6; EM_GETSEL still reports the lower end first.
  for (int i = 0; i < 5; ++i) PressKey(VK_LEFT);
  KeyUp(VK_SHIFT);
  PumpMessages();
  DWORD start = 0, end = 0;
  SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 6u);
  EXPECT_EQ(end, 11u);
  TypeText("there");
  PumpMessages();
  EXPECT_EQ(Text(), "hello there");
  Chord(VK_SHIFT, VK_HOME);
  Press(VK_BACK);
  EXPECT_EQ(Text(), "");
}

TEST_F(EditTest, CtrlShortcutsUseTheClipboard) {
  TypeText(Utf8(u8"复制 me"));
  PumpMessages();
  Chord(VK_CONTROL, 'A');
  Chord(VK_CONTROL, 'C');
  // Collapses the selection left by Ctrl+A; without it the paste would replace the text and leave
  // one copy, not two.
  Press(VK_END);
  Chord(VK_CONTROL, 'V');
  EXPECT_EQ(Text(), "复制 me复制 me");
  Chord(VK_CONTROL, 'A');
  Chord(VK_CONTROL, 'X');
  EXPECT_EQ(Text(), "");
  Chord(VK_CONTROL, 'V');
  EXPECT_EQ(Text(), "复制 me复制 me");
}

TEST_F(EditTest, MouseDragSelects) {
  TypeText("abcdefghij");
  PumpMessages();
  MouseDown(10 + 1, 20);  // before the first character
  MouseMove(150, 20);     // past the end
  MouseUp(150, 20);
  PumpMessages();
  DWORD start = 0, end = 0;
  SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 10u);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(EditTest, LongTextScrollsAndKeepsEveryByte) {
  std::string typed(100, 'x');
  TypeText(typed.c_str());
  PumpMessages();
  EXPECT_EQ(Text(), typed) << "ES_AUTOHSCROLL should accept text wider than the box";
}

TEST_F(EditTest, WithoutAutoScrollTextStopsAtTheRightEdge) {
  HWND narrow = Child("EDIT", top_, 10, 50, 40, 24, WS_CHILD | WS_VISIBLE, 24);
  // Moves the focus off edit_, which would otherwise take the typing.
  Click(20, 60);
  PumpMessages();
  std::string typed(100, 'x');
  TypeText(typed.c_str());
  PumpMessages();
  char buffer[256] = {};
  int n = GetWindowTextA(narrow, buffer, sizeof buffer);
  EXPECT_GT(n, 0);
  EXPECT_LT(n, 100);
}

TEST_F(EditTest, ParentColoursPaintTheBackground) {
  constexpr COLORREF kFrameRed = RGB(227, 62, 62);
  // Static so that the handler, which captures nothing, can return it. It must live until the
  // paint has run, hence the deletion after the pixel is read.
  static HBRUSH brush;
  brush = CreateSolidBrush(kFrameRed);
  Handlers()[WM_CTLCOLOREDIT] = [](HWND, UINT, WPARAM wp, LPARAM lp) -> LRESULT {
    if (GetDlgCtrlID(reinterpret_cast<HWND>(lp)) != 23) return 0;
    SetTextColor(reinterpret_cast<HDC>(wp), RGB(255, 255, 255));
    SetBkColor(reinterpret_cast<HDC>(wp), kFrameRed);
    return reinterpret_cast<LRESULT>(brush);
  };
  InvalidateRect(edit_, nullptr, TRUE);
  PumpMessages();
  EXPECT_EQ(WindowPixel(edit_, 150, 20), kFrameRed);
  DeleteObject(brush);
}

TEST_F(EditTest, SetTextAndLimits) {
  SetWindowTextA(edit_, "line one\r\nline two");
  EXPECT_EQ(Text(), "line one") << "a single-line edit keeps the first line";
  SendMessageA(edit_, EM_LIMITTEXT, 4, 0);
  // The limit of 4 applies to typing, so the control is emptied first and only 1234 of the six
  // digits gets in.
  SetWindowTextA(edit_, "");
  TypeText("123456");
  PumpMessages();
  EXPECT_EQ(Text(), "1234");
}

}  // namespace
}  // namespace user_test
