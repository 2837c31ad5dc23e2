// The list keys on the results page: a row selection (lit as a hovered row)
// moved by the arrows, PgUp/PgDn and Home/End and kept in view; Enter plays it.
#include "ui/results/results_keys.h"

#include <algorithm>

#include "player/play_queue.h"
#include "service/search.h"
#include "ui/results/results_scroll.h"

namespace {

constexpr int PageRows = 10;
int Selected = -1;

void Select(int key) {
  if (ResultCount == 0) return;
  Selected = std::clamp(key, 0, ResultCount - 1);
  for (auto& [k, row] : SearchResults) {
    const int lit = k == Selected ? 1 : 0;
    if (row.hovered == lit) continue;
    row.hovered = lit;
    InvalidateRect(row.hwnd, nullptr, TRUE);
  }
  ShowResult(Selected);
}

}  // namespace

void OnResultsKey(WPARAM key) {
  if (Selected >= ResultCount) Selected = -1;
  switch (key) {
    case VK_UP:
      Select(Selected < 0 ? 0 : Selected - 1);
      break;
    case VK_DOWN:
      Select(Selected + 1);
      break;
    case VK_PRIOR:
      Select(Selected - PageRows);
      break;
    case VK_NEXT:
      Select(std::max(0, Selected) + PageRows);
      break;
    case VK_HOME:
      Select(0);
      break;
    case VK_END:
      Select(ResultCount - 1);
      break;
    case VK_RETURN:
      if (Selected >= 0) PlayFromResults(Selected, Selected + 1);
      break;
  }
}

int SelectedResult() { return Selected; }
