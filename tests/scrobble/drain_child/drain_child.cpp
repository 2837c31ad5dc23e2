// A player that only drains its kept listens and exits: the process the kill
// test ends at random moments. Its server and token come from the environment.
//   scrobble_drain_child STORE_PATH
#include <cstdio>

#include "platform/testing/testing.h"
#include "player/mailbox.h"
#include "player/my_music.h"
#include "player/player_commands.h"
#include "player/scrobble.h"
#include "store/settings_file.h"
#include "store/stored_listens.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  LoadSettings(DefaultSettingsPath());
  StartPlayer();
  if (!OpenUserStore(MyMusicStore, argv[1])) return 3;
  StartListens();
  const bool drained = platform_testing::PumpUntil(
      [] { return ReadListenTotals(MyMusicStore).unsent == 0 && platform_testing::WorkItemsRunning() == 0; },
      60000);
  CloseUserStore(MyMusicStore);
  return drained ? 0 : 1;
}
