// Building the catalog from a music folder.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "library/catalog.h"

namespace library {

using WarningSink = std::function<void(const std::string&)>;

// Scans `folder` recursively for MP3 files (symbolic links to folders are not
// followed). Files that cannot be read are skipped with a warning. Returns
// nothing, with `error` set, when the folder itself cannot be read.
std::optional<Catalog> ScanMusicFolder(const std::filesystem::path& folder, const WarningSink& warn,
                                       std::string& error);

}  // namespace library
