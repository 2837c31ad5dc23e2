/*
 * Parses a settings file as JSON and collects the non-empty strings of one array in it, in file
 * order. A check that fails returns the still empty list, and only an oversized or unparsable file
 * also sets the warning.
 */
#include "library/settings_folders.h"

#include <rapidjson/document.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace library {

namespace {
constexpr std::uintmax_t kLargestFile = 1 << 20;
}

std::vector<std::filesystem::path> FoldersFromSettings(const std::filesystem::path& file,
                                                       std::string& warning) {
  std::vector<std::filesystem::path> folders;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return folders;
  // A size that cannot be read comes back as the largest uintmax_t, so such a file ends here too.
  // Exactly 1048576 bytes still passes.
  if (std::filesystem::file_size(file, ec) > kLargestFile) {
    warning = file.string() + " is too large to be a settings file";
    return folders;
  }
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  rapidjson::Document document;
  document.Parse(text.c_str(), text.size());
  if (document.HasParseError() || !document.IsObject()) {
    warning = file.string() + " is not a settings file";
    return folders;
  }
  // The dot belongs to one flat key; no nested object is entered.
  const auto member = document.FindMember("library.folders");
  if (member == document.MemberEnd() || !member->value.IsArray()) return folders;
  for (const rapidjson::Value& item : member->value.GetArray()) {
    if (item.IsString() && item.GetStringLength() > 0) folders.emplace_back(item.GetString());
  }
  return folders;
}

}  // namespace library
