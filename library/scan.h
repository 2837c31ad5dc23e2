// Building the catalog from a music folder.
#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "library/catalog.h"

namespace library {

using WarningSink = std::function<void(const std::string&)>;

// Whether `folder` is a folder that can be read; `error` says why not.
bool CanReadFolder(const std::filesystem::path& folder, std::string& error);

// Scans `folder` recursively for MP3 files (symbolic links to folders are not
// followed). Files that cannot be read are skipped with a warning. Returns
// nothing, with `error` set, when the folder itself cannot be read.
// A file `known` lists with the same size and modification time keeps its
// song as it is, tags unread, id unchanged. A scan ends early, with nothing,
// once `cancel` is set.
std::optional<Catalog> ScanMusicFolder(const std::filesystem::path& folder, const WarningSink& warn,
                                       std::string& error, const Catalog* known = nullptr,
                                       const std::atomic<bool>* cancel = nullptr);

}  // namespace library
