// Linux entry: hands over to WinMain as the Windows loader would.
#include "app/win_main.h"
#include "service/local_service.h"

// The instance handle only has to be unique to this program: the address of a static will do.
static char ProgramImage;

int main() {
  // Started from the desktop's menu, no music service may be running yet.
  StartLocalService();
  return WinMain(reinterpret_cast<HINSTANCE>(&ProgramImage), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
}
