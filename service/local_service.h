// A music service for a player started from the desktop's menu.
#pragma once
#include <string>
#include <vector>

// When SONABRI_API_HOST is unset and nothing listens on the default address,
// starts the sonabri-library installed beside the player on `folders` (the
// settings' library.folders; none: the user's music folder), as a child that ends with the player. The probe
// and the start run on a thread of their own, so the window never waits for them.
void StartLocalService(const std::vector<std::string>& folders);
