#include "ui/results/results_page.h"

// PLACEHOLDER: replaced by the results page's real procedure.
int32_t ColumnWidths[9] = {};
LRESULT CALLBACK ResultsPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
