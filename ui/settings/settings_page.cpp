// The page's procedure: its rows follow the settings file, the wheel, the keys
// and the thin bar scroll it, a press acts on the part under it.
#include "ui/settings/settings_page.h"

#include <algorithm>
#include <memory>

#include "base/display_scale.h"
#include "base/app_messages.h"
#include "service/http.h"
#include "service/library_status.h"
#include "service/request.h"
#include "store/settings_file.h"
#include "ui/shell/scroll_bar.h"

namespace {

constexpr int KeyStep = 40, WheelStep = 36;  // 96 DPI

RECT Client(HWND page) {
  RECT client;
  GetClientRect(page, &client);
  return client;
}

// Worked out from the present rows and window height at each call, so it needs no refresh when
// either changes. The clamps below need a result of 0 or more.
int MaxScroll(HWND page, const SettingsPageState& state) {
  return MaxScrollOf(SettingsContentHeight(state.rows), Client(page).bottom);
}

// Jumps there: position and target take the same value and the timer stops, so a smooth scroll
// under way cannot pull against a dragged bar. WM_SIZE passes the old scrollY through here because
// a taller window leaves less to scroll and the clamp brings the page back.
void ScrollAt(HWND page, SettingsPageState& state, int y) {
  state.scrollY = state.targetY = std::clamp(y, 0, MaxScroll(page, state));
  KillTimer(page, SmoothScrollTimer);
  InvalidateRect(page, nullptr, TRUE);
}

// Moves only the target; scrollY follows in StepScroll, one timer tick at a time. Setting the
// timer again under the same id replaces the running one, so repeated keys or wheel turns don't
// stack timers.
void ScrollTowards(HWND page, SettingsPageState& state, int y) {
  state.targetY = std::clamp(y, 0, MaxScroll(page, state));
  if (state.targetY != state.scrollY) SetTimer(page, SmoothScrollTimer, SmoothScrollPeriodMs, nullptr);
}

// The timer ends only when position and target are equal, so SmoothScrollStep has to land on the
// target exactly and not just come near it.
void StepScroll(HWND page, SettingsPageState& state) {
  state.scrollY = SmoothScrollStep(state.scrollY, state.targetY);
  if (state.scrollY == state.targetY) KillTimer(page, SmoothScrollTimer);
  InvalidateRect(page, nullptr, TRUE);
}

// False when the whole content fits, which leaves the right edge to the rows.
bool OnBar(HWND page, const SettingsPageState& state, int x) {
  return MaxScroll(page, state) > 0 && x >= Client(page).right - ScrollBarHitWidth();
}

// Every change of a key (the page's own, or another part's) shows at once.
void SettingChanged(const char*, void* context) {
  HWND page = static_cast<HWND>(context);
  SettingsPageState* state = PageState(page);
  if (!state) return;
  // Built anew as a whole: one folder more or less moves the top of the rows below it.
  state->rows = BuildSettingsRows(state->service);
  // The new list may be shorter, so both positions are cut to the new limit. They are never below
  // 0, so the upper bound is enough.
  state->scrollY = std::min(state->scrollY, MaxScroll(page, *state));
  state->targetY = std::min(state->targetY, MaxScroll(page, *state));
  InvalidateRect(page, nullptr, TRUE);
}

void OnCreate(HWND page) {
  auto* state = new SettingsPageState;
  state->rows = BuildSettingsRows(state->service);
  // Stored before subscribing and asking, since SettingChanged and AskService find the state
  // through the window and return without doing anything when it is null.
  SetWindowLongPtrA(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  SubscribeSettings(SettingChanged, page);
  WatchListens(page);
  AskService(page, LibraryStatusPath);
}

void OnDestroy(HWND page) {
  // Callbacks end before the state is deleted, and the pointer is then cleared so that later
  // messages to the window find null and not freed memory.
  UnsubscribeSettings(SettingChanged, page);
  UnwatchListens(page);
  delete PageState(page);
  SetWindowLongPtrA(page, GWLP_USERDATA, 0);
}

void OnPress(HWND page, SettingsPageState& state, int x, int y) {
  if (OnBar(page, state, x)) {
    const RECT thumb = ScrollThumb(Client(page), SettingsContentHeight(state.rows), state.scrollY, true);
    state.draggingBar = true;
    // The pointer's distance from the thumb's top, kept for the whole drag. With a thumb at 100 to
    // 160, a press at 110 keeps 10; a press at 300, outside it, takes half the height, 30, so the
    // thumb centres on the pointer.
    state.grabY = y >= thumb.top && y < thumb.bottom ? y - thumb.top : (thumb.bottom - thumb.top) / 2;
    SetCapture(page);
    ScrollAt(page, state, ScrollForThumbAt(Client(page), SettingsContentHeight(state.rows), y, state.grabY));
    return;
  }
  // Parts are looked up in page coordinates: with scrollY 250, a press at 100 in the window means
  // 350 on the page.
  ClickPart(page, PartAt(state.rows, x, y + state.scrollY), x, y + state.scrollY);
}

void OnMouseMove(HWND page, SettingsPageState& state, int x, int y) {
  if (state.draggingBar) {
    ScrollAt(page, state, ScrollForThumbAt(Client(page), SettingsContentHeight(state.rows), y, state.grabY));
    return;
  }
  if (state.held.row >= 0) {
    DragPart(page, state.held, x, y + state.scrollY);
    return;
  }
  const bool hot = OnBar(page, state, x);
  if (hot != state.barHot) {
    state.barHot = hot;
    InvalidateRect(page, nullptr, FALSE);
  }
  TRACKMOUSEEVENT track = {sizeof(TRACKMOUSEEVENT), TME_LEAVE, page, 0};
  // Windows sends WM_MOUSELEAVE once for a request, so moves over the page ask again; without it
  // the bar would stay lit after the pointer has gone.
  TrackMouseEvent(&track);
}

void OnRelease(HWND page, SettingsPageState& state) {
  const bool held = state.draggingBar || state.held.row >= 0;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to this window during the call;
  // the procedure then finds nothing held and doesn't come back here.
  state.draggingBar = false;
  state.held = RowPart{};
  if (held) ReleaseCapture();
  InvalidateRect(page, nullptr, FALSE);
}

void OnKey(HWND page, SettingsPageState& state, WPARAM key) {
  // Steps count from targetY and not scrollY, so quick presses add up even while the page is still
  // moving. A page key leaves one step of the old view visible: 560 for a view of 600 at 96 DPI,
  // and never less than one step in a very low window.
  const int view = Client(page).bottom, step = ScaleInt(KeyStep);
  switch (key) {
    case VK_UP:
      ScrollTowards(page, state, state.targetY - step);
      break;
    case VK_DOWN:
      ScrollTowards(page, state, state.targetY + step);
      break;
    case VK_PRIOR:
      ScrollTowards(page, state, state.targetY - std::max(step, view - step));
      break;
    case VK_NEXT:
      ScrollTowards(page, state, state.targetY + std::max(step, view - step));
      break;
    case VK_HOME:
      ScrollTowards(page, state, 0);
      break;
    case VK_END:
      ScrollTowards(page, state, MaxScroll(page, state));
      break;
    default:
      break;
  }
}

// The hand over what a click changes; the work cursor, when the main window shows it, first.
bool SetPartCursor(HWND page, const SettingsPageState& state, WPARAM wParam, LPARAM lParam) {
  if (LOWORD(lParam) != HTCLIENT) return false;
  // The message carries a hit-test code and no position, so the pointer is asked for and turned
  // into window coordinates.
  POINT cursor;
  GetCursorPos(&cursor);
  ScreenToClient(page, &cursor);
  const RowPart part = PartAt(state.rows, cursor.x, cursor.y + state.scrollY);
  if (part.what == RowPart::Nothing || RowLocked(state.rows[part.row])) return false;
  if (!SendMessageA(GetParent(page), WM_SETCURSOR, wParam, lParam)) SetCursor(LoadCursorA(nullptr, IDC_HAND));
  return true;
}

}  // namespace

void AskService(HWND page, const char* path) {
  SettingsPageState* state = PageState(page);
  if (!state) return;
  // A waiting poll is dropped, as this request takes its place. The timer starts again only when
  // an answer says the scan goes on, so a slow service isn't asked twice at once by the polling.
  KillTimer(page, ServiceStatusTimer);
  StartApiGet(page, WM_LIBRARY_STATUS, ++state->serviceTicket, path);
}

void ServiceAnswered(HWND page, WPARAM ticket, LPARAM reply) {
  // Taken before the checks, so the reply is owned and freed here even when it turns out to be
  // stale.
  std::unique_ptr<HttpReply> taken = TakeReply(reply);
  SettingsPageState* state = PageState(page);
  if (!state || ticket != state->serviceTicket || !taken) return;
  const LibraryStatus status = ReadLibraryStatus(*taken);
  state->service = {true, status.answered, status.scanning, status.songCount};
  if (status.scanning) SetTimer(page, ServiceStatusTimer, ServiceStatusPeriodMs, nullptr);
  // Not a change of a key, but it needs the same work: new rows, clamped scroll, repaint.
  SettingChanged(nullptr, page);
}

SettingsPageState* PageState(HWND page) {
  return reinterpret_cast<SettingsPageState*>(GetWindowLongPtrA(page, GWLP_USERDATA));
}

LRESULT CALLBACK SettingsPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  SettingsPageState* state = PageState(hwnd);
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (msg) {
    case WM_CREATE:
      OnCreate(hwnd);
      return 0;
    case WM_DESTROY:
      OnDestroy(hwnd);
      return 0;
    case WM_PAINT:
      PaintSettingsPage(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Says the background is done, which avoids a flash: PaintSettingsPage fills the whole
      // client area itself.
      return 1;
    case WM_SIZE:
      if (state) ScrollAt(hwnd, *state, state->scrollY);
      return 0;
    case WM_TIMER:
      if (state && wParam == SmoothScrollTimer) StepScroll(hwnd, *state);
      if (wParam == ServiceStatusTimer) AskService(hwnd, LibraryStatusPath);
      if (wParam == ListensPlaceTimer) ListensAction(hwnd, RowAction::None);
      return 0;
    case WM_SETCURSOR:
      if (state && SetPartCursor(hwnd, *state, wParam, lParam)) return TRUE;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_LIBRARY_STATUS:
      ServiceAnswered(hwnd, wParam, lParam);
      return 0;
    case WM_MYMUSIC_CHANGED:  // shown again: the service may have changed meanwhile
      AskService(hwnd, LibraryStatusPath);
      return 0;
    case WM_MOUSEWHEEL:
      if (state) ScrollTowards(hwnd, *state, WheelScrollTarget(state->targetY, wParam, ScaleInt(WheelStep)));
      return 0;
    case WM_CHAR:
      ListensTyped(hwnd, wParam);
      return 0;
    case WM_KEYDOWN:
      if (state) OnKey(hwnd, *state, wParam);
      return 0;
    case WM_LBUTTONDOWN:
      if (state) OnPress(hwnd, *state, x, y);
      return 0;
    case WM_MOUSEMOVE:
      if (state) OnMouseMove(hwnd, *state, x, y);
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (state && (state->draggingBar || state->held.row >= 0)) OnRelease(hwnd, *state);
      return 0;
    case WM_MOUSELEAVE:
      if (state && state->barHot) {
        state->barHot = false;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}
