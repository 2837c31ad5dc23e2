#include "ui/footer/footer.h"

// PLACEHOLDER: replaced by the player bar's real construction.
int BuildFooter(HINSTANCE, HWND) { return 0; }
void ShowVolumePanel() {}
void HideVolumePanel() {}
LRESULT CALLBACK FooterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
