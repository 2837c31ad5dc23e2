// Linux entry: hands over to WinMain as the Windows loader would.
#include "app/win_main.h"

// The instance handle only has to be unique to this program: the address of a static will do.
static char ProgramImage;

int main() {
  return WinMain(reinterpret_cast<HINSTANCE>(&ProgramImage), nullptr, const_cast<LPSTR>(""),
                 SW_SHOWNORMAL);
}
