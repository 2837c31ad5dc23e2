// Linux entry: hands over to WinMain as the Windows loader would.
#include "app/handed_arguments.h"
#include "app/win_main.h"
#include "desktop/handed_arguments.h"
#include "desktop/single_instance.h"
#include "service/local_service.h"
#include "store/settings_file.h"

// The instance handle only has to be unique to this program: the address of a static will do.
static char ProgramImage;

int main(int argc, char** argv) {
  // One player per session: a later start raises the running one, hands it its arguments and ends.
  std::vector<std::string> words = ParseHandedArguments(argc, argv);
  if (ClaimPlayerInstance(words) == InstanceClaim::HandedOver) return 0;
  KeepOwnArguments(std::move(words));
  LoadSettings(DefaultSettingsPath());
  // Started from the desktop's menu, no music service may be running yet: it serves the folders
  // the settings page names.
  StartLocalService(SettingTexts("library.folders"));
  return WinMain(reinterpret_cast<HINSTANCE>(&ProgramImage), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
}
