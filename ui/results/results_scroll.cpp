// The rows are the page's own child windows and the page paints its title,
// buttons and column titles itself, so the whole page scrolls as one: a
// scroll moves the row windows and the page paints at the scroll.
#include "ui/results/results_scroll.h"

#include <algorithm>

#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "base/window_table.h"
#include "service/search.h"
#include "ui/shell/scroll_bar.h"
#include "ui/shell/window_ids.h"

namespace {

constexpr int RowPitch = 34, BottomGap = 28;  // 96 DPI

struct PageScroll {
  int scrollY = 0;
  int targetY = 0;  // where the smooth scroll is heading
  bool barHot = false;
  bool dragging = false;
  int grabY = 0;  // where in the thumb the drag took hold
};
PageScroll Scroll;

RECT Client(HWND page) {
  RECT client;
  GetClientRect(page, &client);
  return client;
}

int ContentHeight() {
  const auto last = SearchResults.find(ResultCount - 1);
  return ResultCount > 0 && last != SearchResults.end() ? last->second.bottom + ScaleInt(BottomGap) : 0;
}

int MaxScroll(HWND page) { return MaxScrollOf(ContentHeight(), Client(page).bottom); }

bool Wide() { return Scroll.barHot || Scroll.dragging; }

bool OnBar(HWND page, int x) { return MaxScroll(page) > 0 && x >= Client(page).right - ScrollBarHitWidth(); }

void MoveRows() {
  for (auto& [key, row] : SearchResults) {
    if (row.hwnd == nullptr) continue;
    SetWindowPos(row.hwnd, nullptr, row.left, row.top - Scroll.scrollY, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void ScrollAt(HWND page, int y) {
  Scroll.scrollY = Scroll.targetY = std::clamp(y, 0, MaxScroll(page));
  KillTimer(page, SmoothScrollTimer);
  MoveRows();
  InvalidateRect(page, nullptr, TRUE);
}

// The scroll heads for `y`; the timer moves it there a step at a time.
void ScrollTowards(HWND page, int y) {
  Scroll.targetY = std::clamp(y, 0, MaxScroll(page));
  if (Scroll.targetY != Scroll.scrollY) SetTimer(page, SmoothScrollTimer, SmoothScrollPeriodMs, nullptr);
}

}  // namespace

int ResultsScrollY() { return Scroll.scrollY; }

void OnResultsWheel(HWND page, WPARAM wParam) {
  ScrollTowards(page, WheelScrollTarget(Scroll.targetY, wParam, ScaleInt(RowPitch)));
}

void StepResultsScroll(HWND page) {
  Scroll.scrollY = SmoothScrollStep(Scroll.scrollY, Scroll.targetY);
  if (Scroll.scrollY == Scroll.targetY) KillTimer(page, SmoothScrollTimer);
  MoveRows();
  InvalidateRect(page, nullptr, TRUE);
}

void ShowResult(int key) {
  HWND page = LookupWindow(ResultsPageId);
  const auto row = SearchResults.find(key);
  if (page == nullptr || row == SearchResults.end()) return;
  const int top = key == 0 ? 0 : row->second.top;
  const int bottom = key == ResultCount - 1 ? ContentHeight() : row->second.bottom;
  const int height = Client(page).bottom;
  if (top < Scroll.targetY) {
    ScrollTowards(page, top);
  } else if (bottom > Scroll.targetY + height) {
    ScrollTowards(page, bottom - height);
  }
}

void ScrollResultsToTop(HWND page) { ScrollAt(page, 0); }

void StretchResultRows() {
  HWND page = LookupWindow(ResultsPageId);
  if (page == nullptr) return;
  Scroll.scrollY = Scroll.targetY = std::clamp(Scroll.scrollY, 0, MaxScroll(page));
  KillTimer(page, SmoothScrollTimer);
  const int right = Client(page).right - (MaxScroll(page) > 0 ? ScrollBarHitWidth() : 0);
  // The service never keeps more rows than the page holds; any beyond are left alone.
  for (auto& [key, row] : SearchResults) {
    if (key >= MaxResultRows) break;
    SetWindowPos(row.hwnd, nullptr, row.left, row.top - Scroll.scrollY, right - row.left, ScaleInt(RowPitch),
                 SWP_ASYNCWINDOWPOS | SWP_NOOWNERZORDER);
  }
  InvalidateRect(page, nullptr, TRUE);
}

bool OnResultsBarMove(HWND page, int x, int y) {
  TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, page, 0};
  TrackMouseEvent(&track);
  if (Scroll.dragging) {
    ScrollAt(page, ScrollForThumbAt(Client(page), ContentHeight(), y, Scroll.grabY));
    return true;
  }
  const bool hot = OnBar(page, x);
  if (hot != Scroll.barHot) {
    Scroll.barHot = hot;
    InvalidateRect(page, nullptr, TRUE);
  }
  return hot;
}

// A press on the thumb takes it; one beside it turns a page's height.
bool OnResultsBarPress(HWND page, int x, int y) {
  if (!OnBar(page, x)) return false;
  const RECT client = Client(page);
  const RECT thumb = ScrollThumb(client, ContentHeight(), Scroll.scrollY, Wide());
  if (y < thumb.top || y >= thumb.bottom) {
    ScrollTowards(page, Scroll.targetY + (y < thumb.top ? -client.bottom : client.bottom));
    return true;
  }
  Scroll.dragging = true;
  Scroll.grabY = y - thumb.top;
  SetCapture(page);
  return true;
}

void OnResultsBarRelease(HWND page) {
  if (!Scroll.dragging) return;
  Scroll.dragging = false;
  ReleaseCapture();
  InvalidateRect(page, nullptr, TRUE);
}

void OnResultsBarLeave(HWND page) {
  if (Scroll.dragging || !Scroll.barHot) return;
  Scroll.barHot = false;
  InvalidateRect(page, nullptr, TRUE);
}

void PaintResultsBar(HWND page, HDC hdc) {
  PaintTools tools{hdc};
  PaintScrollBar(tools, Client(page), ContentHeight(), Scroll.scrollY, Wide());
}
