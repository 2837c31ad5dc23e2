#include "ui/results/run_search.h"

#include "base/app_messages.h"
#include "base/display_scale.h"
#include "base/window_table.h"
#include "base/work_cursor.h"
#include "platform/win32.h"
#include "service/request.h"
#include "service/search.h"
#include "ui/results/result_row.h"
#include "ui/results/results_scroll.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/window_ids.h"

namespace {

constexpr int MostRowWindows = MaxResultRows;  // the table never grows beyond it; guarded all the same
// 96-DPI layout of the rows on the page.
constexpr int RowMargin = 28;
constexpr int FirstRowOffset = 124;
constexpr int RowPitch = 34;
constexpr int RowBottomOffset = 158;

void CreatePage() {
  HWND main = LookupWindow(MainWindowId);
  const RECT box = ContentArea(MainWindowSize(main));
  HWND page = CreateWindowExW(0, u"WhiteBackgroundClass", u"搜索结果页", WS_CHILD | WS_VISIBLE, box.left,
                              box.top, box.right - box.left, box.bottom - box.top, main, nullptr,
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(main, GWLP_HINSTANCE)), nullptr);
  // Beneath the windows made at start-up, as a Win32 child made last would be:
  // the volume panel pops up over the page's lower right corner.
  SetWindowPos(page, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  WindowTable[ResultsPageId] = page;
}

void LayOutRows(int count, int pageWidth) {
  const int m = ScaleInt(RowMargin);
  for (int j = 0; j < count; ++j) {
    ResultRow& row = SearchResults[j];
    row.left = m;
    row.top = m + ScaleInt(FirstRowOffset) + j * ScaleInt(RowPitch);
    row.right = pageWidth - m;
    row.bottom = m + ScaleInt(RowBottomOffset) + j * ScaleInt(RowPitch);
  }
}

void CreateRowWindow(HWND page, ResultRow& row) {
  row.hwnd = CreateWindowExW(0, u"STATIC", u"搜索结果项目", WS_CHILD | WS_VISIBLE, row.left, row.top,
                             row.right - row.left, row.bottom - row.top, page,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(row.number)),
                             reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(page, GWLP_HINSTANCE)), nullptr);
  SetWindowLongPtrA(row.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ResultRowProc));
}

// Rows of earlier searches keep their windows; only the missing ones are made.
void CreateMissingRows(HWND page) {
  for (auto& [key, row] : SearchResults) {
    if (key >= MostRowWindows) return;
    if (row.hwnd == nullptr) CreateRowWindow(page, row);
  }
}

// The search in flight: only the reply with the latest ticket is applied.
struct PendingSearch {
  WPARAM ticket = 0;
  bool inFlight = false;
  std::string keyword;
};
PendingSearch Searching;
SearchOutcome Outcome = SearchOutcome::NoneYet;

}  // namespace

void RunSearch(std::string keyword) {
  if (LookupWindow(ResultsPageId) == nullptr) CreatePage();
  Searching.ticket += 1;
  Searching.inFlight = true;
  Searching.keyword = std::move(keyword);
  SetWorkInFlight(SearchWork, true);
  StartApiGet(LookupWindow(ResultsPageId), WM_SEARCH_REPLY, Searching.ticket,
              SearchPath(Searching.keyword.c_str()));
}

bool SearchInFlight() { return Searching.inFlight; }

SearchOutcome LatestSearchOutcome() { return Outcome; }

void ApplySearchReply(WPARAM ticket, LPARAM reply) {
  std::unique_ptr<HttpReply> owned = TakeReply(reply);
  if (ticket != Searching.ticket || !Searching.inFlight) return;
  Searching.inFlight = false;
  SetWorkInFlight(SearchWork, false);
  HWND page = LookupWindow(ResultsPageId);
  RECT pageRect = {};
  GetWindowRect(page, &pageRect);
  SearchKeyword = Searching.keyword;
  const int count = FillResults(owned->text);
  Outcome = count > 0 ? SearchOutcome::Songs
                      : (owned->error != 0 ? SearchOutcome::Unreachable : SearchOutcome::NoSongs);
  LayOutRows(count, pageRect.right - pageRect.left);
  CreateMissingRows(page);
  ScrollResultsToTop(page);
  InvalidateRect(page, nullptr, TRUE);
}
