// MessageBoxA: a box of our own, drawn through GDI as the rest of the program
// is (its GBK texts through Pango, buttons in Chinese), with a loop of its own
// while it is up. The display's own boxes draw with core X fonts, which have
// no Chinese. With no input to wait for (headless) the default button answers.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/gdi/gdi.h"
#include "platform/observers.h"
#include "platform/user/classes.h"
#include "platform/user/text_convert.h"
#include "platform/user/user.h"

namespace {

observers::MessageBoxObserver BoxObserver = nullptr;

// 96-DPI layout, scaled with the display.
constexpr int Margin = 24;
constexpr int CaptionHeight = 44;
constexpr int TextGap = 24;
constexpr int ButtonWidth = 96, ButtonHeight = 34, ButtonGap = 10;
constexpr int MinimumWidth = 320;
constexpr int FontHeight = 18;
constexpr COLORREF Face = RGB(255, 255, 255);
constexpr COLORREF Border = RGB(210, 210, 210);
constexpr COLORREF CaptionInk = RGB(57, 57, 57);
constexpr COLORREF TextInk = RGB(50, 50, 50);
constexpr COLORREF AccentRed = RGB(236, 65, 65);
constexpr COLORREF PillOutline = RGB(217, 217, 217);
constexpr COLORREF PillInk = RGB(89, 89, 89);

struct BoxButton {
  int answer;
  const char* labelUtf8;
};

// The box up now; a box opened from a box's loop keeps the outer one here meanwhile.
struct OpenBox {
  HWND window = nullptr;
  // Zero means the box is still open; RunBoxLoop runs until this changes.
  int answer = 0;
  int defaultAnswer = IDOK;
  int escapeAnswer = 0;   // 0: Escape does nothing (是/否 without 取消)
  std::string text;       // ANSI
  bool asksText = false;  // InputBoxA: an edit line between the text and the buttons
  HWND edit = nullptr;
};
// Points at a local of RunBox, so it has to be set back before that call returns. Null while no
// box is up.
OpenBox* Box = nullptr;

constexpr int EditHeight = 32, EditGap = 12;
constexpr COLORREF EditOutline = RGB(217, 217, 217);

// Only the low four bits choose the buttons, so icon flags change nothing, and a type not listed
// gets a single OK. The order is left to right, and RunBox takes the first as the default.
std::vector<BoxButton> ButtonsOf(UINT type) {
  switch (type & 0x0F) {
    case MB_OKCANCEL:
      return {{IDOK, "确定"}, {IDCANCEL, "取消"}};
    case MB_YESNOCANCEL:
      return {{IDYES, "是"}, {IDNO, "否"}, {IDCANCEL, "取消"}};
    case MB_YESNO:
      return {{IDYES, "是"}, {IDNO, "否"}};
    default:
      return {{IDOK, "确定"}};
  }
}

// A lone button answers Escape whatever it is; otherwise only a cancel button does.
int EscapeAnswerOf(const std::vector<BoxButton>& buttons) {
  if (buttons.size() == 1) return buttons[0].answer;
  for (const BoxButton& button : buttons) {
    if (button.answer == IDCANCEL) return IDCANCEL;
  }
  return 0;
}

// Integer arithmetic rounds down: at 120 DPI a height of 34 becomes 42, at 144 DPI it becomes 51.
int Scaled(int value) { return value * backend::Current().dpi() / 96; }

// The caller owns the font and deletes it after selecting it out of its DC.
HFONT BoxFont(int weight) {
  return CreateFontA(Scaled(FontHeight), 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                     "Microsoft YaHei");
}

// Uses the font and weight PaintBox draws the text with, so the box is as large as its text needs.
// Without DT_WORDBREAK a long line widens the box instead of wrapping.
SIZE TextSize(const std::string& ansi) {
  HDC hdc = CreateCompatibleDC(nullptr);
  HFONT font = BoxFont(400);
  HGDIOBJ previous = SelectObject(hdc, font);
  RECT rect = {0, 0, 0, 0};
  DrawTextA(hdc, ansi.c_str(), static_cast<int>(ansi.size()), &rect, DT_CALCRECT | DT_NOPREFIX);
  SelectObject(hdc, previous);
  DeleteObject(font);
  DeleteDC(hdc);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

void DrawAnsi(HDC hdc, const std::string& ansi, RECT rect, int weight, COLORREF ink, UINT flags) {
  HFONT font = BoxFont(weight);
  HGDIOBJ previous = SelectObject(hdc, font);
  SetTextColor(hdc, ink);
  DrawTextA(hdc, ansi.c_str(), static_cast<int>(ansi.size()), &rect, flags | DT_NOPREFIX);
  SelectObject(hdc, previous);
  DeleteObject(font);
}

void PaintBox(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH face = CreateSolidBrush(Face);
  HBRUSH border = CreateSolidBrush(Border);
  // The whole client area is filled here because MessageBoxProc answers WM_ERASEBKGND without
  // painting.
  FillRect(hdc, &client, face);
  FrameRect(hdc, &client, border);
  DeleteObject(face);
  DeleteObject(border);
  SetBkMode(hdc, TRANSPARENT);
  char caption[256] = {};
  GetWindowTextA(hwnd, caption, sizeof caption);
  DrawAnsi(hdc, caption, {Scaled(Margin), 0, client.right - Scaled(Margin), Scaled(CaptionHeight)}, 700,
           CaptionInk, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  if (Box) {
    DrawAnsi(hdc, Box->text,
             {Scaled(Margin), Scaled(CaptionHeight), client.right - Scaled(Margin), client.bottom}, 400,
             TextInk, 0);
  }
  if (Box && Box->edit && Box->window == hwnd) {
    RECT line;
    GetWindowRect(Box->edit, &line);
    POINT corner = {line.left, line.top};
    ScreenToClient(hwnd, &corner);
    // Undoes the inset MakeBox gave the edit window. At 96 DPI that window starts at x = 30 and is
    // 26 high; the frame starts at 24, the margin, and is 32 high, which is EditHeight.
    const int pad = Scaled(6);
    RECT frame = {corner.x - pad, corner.y - pad / 2, corner.x + (line.right - line.left) + pad,
                  corner.y + (line.bottom - line.top) + pad / 2};
    HBRUSH outline = CreateSolidBrush(EditOutline);
    FrameRect(hdc, &frame, outline);
    DeleteObject(outline);
  }
  EndPaint(hwnd, &ps);
}

// A button: a pill, red for the default answer as the program's own pills are.
void PaintButton(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  // The control id of a button is its answer, set in MakeBox.
  const bool red = Box && GetDlgCtrlID(hwnd) == Box->defaultAnswer;
  HBRUSH back = CreateSolidBrush(Face);
  FillRect(hdc, &client, back);
  DeleteObject(back);
  HBRUSH pill = CreateSolidBrush(red ? AccentRed : Face);
  HPEN outline = CreatePen(PS_SOLID, 1, red ? AccentRed : PillOutline);
  HGDIOBJ oldBrush = SelectObject(hdc, pill);
  HGDIOBJ oldPen = SelectObject(hdc, outline);
  // Corner ellipses as wide and high as the button is tall turn both ends into half circles.
  RoundRect(hdc, 0, 0, client.right, client.bottom, client.bottom, client.bottom);
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  DeleteObject(pill);
  DeleteObject(outline);
  SetBkMode(hdc, TRANSPARENT);
  char label[64] = {};
  GetWindowTextA(hwnd, label, sizeof label);
  DrawAnsi(hdc, label, client, 400, red ? Face : PillInk, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  EndPaint(hwnd, &ps);
}

// Zero is ignored, so Escape leaves a box without an escape answer open.
void Answer(int answer) {
  if (Box && answer != 0) Box->answer = answer;
}

// The range takes in WM_CHAR and the WM_SYSKEY messages as well.
bool IsKey(UINT msg) { return msg >= WM_KEYDOWN && msg <= 0x0109; }
bool IsMouse(UINT msg) { return msg >= WM_MOUSEMOVE && msg <= WM_MOUSELEAVE; }

bool InBox(HWND hwnd) { return hwnd && Box && (hwnd == Box->window || GetParent(hwnd) == Box->window); }

// The box's own loop: keys are the box's whatever window has the focus, and the
// mouse reaches no other window of the program while it is up.
void RunBoxLoop() {
  MSG msg{};
  while (Box->answer == 0) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      // GetMessageA has consumed the quit, so it is posted again for the loop that encloses this
      // one.
      PostQuitMessage(static_cast<int>(msg.wParam));
      Box->answer = Box->escapeAnswer ? Box->escapeAnswer : Box->defaultAnswer;
      break;
    }
    if (got < 0) {  // nothing will ever come: the headless display
      Box->answer = Box->defaultAnswer;
      break;
    }
    if (IsKey(msg.message)) {
      const bool enter = msg.wParam == VK_RETURN || msg.wParam == '\r';
      const bool escape = msg.wParam == VK_ESCAPE || msg.wParam == 27;
      // Only the key-down answers. The character and the key-up of Enter or Escape are swallowed,
      // so they do not reach the edit line.
      if (msg.message == WM_KEYDOWN && enter) Answer(Box->defaultAnswer);
      if (msg.message == WM_KEYDOWN && escape) Answer(Box->escapeAnswer);
      // Every other key types into the edit line, whatever window it was meant for.
      if (Box->edit && !enter && !escape) {
        // Set before TranslateMessage, which queues its character for msg.hwnd. Typed text already
        // arrives as WM_CHAR and passes through untranslated; Backspace gets its WM_CHAR here and
        // is dispatched on the next round.
        msg.hwnd = Box->edit;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      continue;
    }
    // Paints, timers and posted messages for other windows still go through, so the rest of the
    // program keeps drawing behind the box.
    if (IsMouse(msg.message) && !InBox(msg.hwnd)) continue;
    DispatchMessageA(&msg);
    // A handler may have destroyed the box; without an answer the loop would go on waiting for a
    // window that is gone.
    if (!IsWindow(Box->window)) Answer(Box->escapeAnswer ? Box->escapeAnswer : Box->defaultAnswer);
  }
}

// Centred on the owner's top-level window, else on the work area, and kept on it.
POINT BoxPlace(HWND owner, SIZE size) {
  const RECT area = backend::Current().workArea();
  RECT over = area;
  // Each parent overwrites the one before, so the rectangle of the outermost window is what
  // remains; with no owner it stays the work area.
  for (HWND top = owner; top; top = GetParent(top)) GetWindowRect(top, &over);
  int x = (over.left + over.right - size.cx) / 2, y = (over.top + over.bottom - size.cy) / 2;
  // The lower bound is applied last, so a box wider than the area starts at its left edge. In an
  // area from 0 to 1920, a box 400 wide that wants x = 1700 is moved to 1520.
  x = std::max<int>(area.left, std::min<int>(x, area.right - size.cx));
  y = std::max<int>(area.top, std::min<int>(y, area.bottom - size.cy));
  return {x, y};
}

// Reads the text and asksText from Box and stores the edit window there, so Box must be set first.
// At 96 DPI two buttons take 2 * 96 + 10 = 202, with margins 250, so the minimum width of 320
// holds; they start at 320 - 24 - 202 = 94 and end at the right margin. Null tells RunBox to use
// the driver's box.
HWND MakeBox(HWND owner, const std::string& caption, const std::vector<BoxButton>& buttons) {
  const SIZE text = TextSize(Box->text);
  const int count = static_cast<int>(buttons.size());
  const int buttonsWidth = count * Scaled(ButtonWidth) + (count - 1) * Scaled(ButtonGap);
  const SIZE size = {
      std::max({Scaled(MinimumWidth), text.cx + 2 * Scaled(Margin), buttonsWidth + 2 * Scaled(Margin)}),
      Scaled(CaptionHeight) + text.cy + Scaled(TextGap) + Scaled(ButtonHeight) + Scaled(Margin) +
          (Box->asksText ? Scaled(EditHeight + EditGap) : 0)};
  const POINT at = BoxPlace(owner, size);
  HWND top = owner;
  while (top && GetParent(top)) top = GetParent(top);
  HWND window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "#32770", caption.c_str(), WS_POPUP, at.x,
                                at.y, size.cx, size.cy, top, nullptr, nullptr, nullptr);
  if (!window) return nullptr;
  if (Box->asksText) {
    const int pad = Scaled(6);
    Box->edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, Scaled(Margin) + pad,
                                Scaled(CaptionHeight) + text.cy + Scaled(EditGap) / 2 + pad / 2,
                                size.cx - 2 * Scaled(Margin) - 2 * pad, Scaled(EditHeight) - pad, window,
                                nullptr, nullptr, nullptr);
  }
  int left = size.cx - Scaled(Margin) - buttonsWidth;
  const int buttonTop = size.cy - Scaled(Margin) - Scaled(ButtonHeight);
  for (const BoxButton& button : buttons) {
    // The answer doubles as the control id, which comes back in WM_COMMAND on a click and tells
    // PaintButton which one is the default.
    CreateWindowExA(0, "#32770 button", user::AnsiFromUtf8(button.labelUtf8).c_str(), WS_CHILD | WS_VISIBLE,
                    left, buttonTop, Scaled(ButtonWidth), Scaled(ButtonHeight), window,
                    reinterpret_cast<HMENU>(static_cast<intptr_t>(button.answer)), nullptr, nullptr);
    left += Scaled(ButtonWidth) + Scaled(ButtonGap);
  }
  ShowWindow(window, SW_SHOW);
  return window;
}

}  // namespace

namespace user {

LRESULT MessageBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintBox(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_COMMAND:
      // The edit line has id 0, which Answer ignores, so a WM_COMMAND carrying that id cannot
      // close the box.
      Answer(static_cast<int>(LOWORD(wParam)));
      return 0;
    case WM_CLOSE:
      // Only records the answer; RunBox destroys the window once its loop has ended. An outer box
      // ignores WM_CLOSE while an inner one is up.
      if (Box && Box->window == hwnd) Answer(Box->escapeAnswer ? Box->escapeAnswer : Box->defaultAnswer);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

LRESULT MessageBoxButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintButton(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
      SetCapture(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      // Holding the capture proves that the press began on this button. It is read before
      // ReleaseCapture gives it up.
      const bool pressed = GetCapture() == hwnd;
      if (pressed) ReleaseCapture();
      RECT client;
      GetClientRect(hwnd, &client);
      // Releasing outside the button cancels the click; the capture is what brings that release
      // here.
      if (pressed && PtInRect(&client, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
        SendMessageA(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)),
                     reinterpret_cast<LPARAM>(hwnd));
      }
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace user

void observers::SetMessageBoxObserver(MessageBoxObserver observer) { BoxObserver = observer; }

namespace {

int RunBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type, char* value, int valueSize);

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return RunBox(owner, text, caption, type, nullptr, 0);
}

// The value is both the initial text and the result, and changes only on IDOK. With a null value
// or a size of zero or less there is no edit line, just the two buttons.
int InputBoxA(HWND owner, LPCSTR text, LPCSTR caption, LPSTR value, int valueSize) {
  return RunBox(owner, text, caption, MB_OKCANCEL, value, valueSize);
}

namespace {

int RunBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type, char* value, int valueSize) {
  std::string body = text ? text : "";
  std::string title = caption ? caption : "";
  // Told before any window is made, so it hears of boxes that the driver shows or a headless run
  // answers too.
  if (BoxObserver) BoxObserver(body.c_str(), title.c_str(), type);
  const std::vector<BoxButton> buttons = ButtonsOf(type);
  OpenBox box;
  box.text = body;
  box.defaultAnswer = buttons[0].answer;
  box.escapeAnswer = EscapeAnswerOf(buttons);
  box.asksText = value && valueSize > 0;
  OpenBox* outer = Box;
  // Has to come before MakeBox, which works through Box; the outer box is kept for the way back.
  Box = &box;
  box.window = MakeBox(owner, title, buttons);
  if (!box.window) {  // no display to draw on yet: the driver's own box
    Box = outer;
    return backend::Current().messageBox(user::Utf8FromAnsi(body).c_str(), user::Utf8FromAnsi(title).c_str(),
                                         type);
  }
  HWND previousFocus = GetFocus();
  HWND previousCapture = GetCapture();
  // A window holding the capture would go on receiving the mouse, and RunBoxLoop drops mouse
  // messages meant for windows outside the box.
  if (previousCapture) ReleaseCapture();
  if (box.edit) {
    SetWindowTextA(box.edit, value);
    // Selects the whole initial text, so that typing replaces it.
    SendMessageA(box.edit, EM_SETSEL, 0, -1);
    SetFocus(box.edit);
  }
  RunBoxLoop();
  // Must be read before DestroyWindow takes the edit line with it; any answer but IDOK leaves the
  // caller's buffer alone.
  if (box.edit && box.answer == IDOK && IsWindow(box.edit)) GetWindowTextA(box.edit, value, valueSize);
  DestroyWindow(box.window);
  Box = outer;
  // A message handled during the loop may have destroyed that window, so it is checked before it
  // gets the focus back.
  if (previousFocus && IsWindow(previousFocus)) SetFocus(previousFocus);
  return box.answer;
}

}  // namespace
