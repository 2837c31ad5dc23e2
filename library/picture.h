// Cover pictures: recognising the embedded ones, drawing our own placeholder.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace library {

struct PictureType {
  const char* mime;
  const char* ext;
};

// The type of a picture from its first bytes; only types the player decodes
// (JPEG, PNG, GIF, BMP) are recognised, whatever a tag claims.
std::optional<PictureType> SniffPicture(std::string_view bytes);
std::optional<PictureType> PictureTypeForExt(std::string_view ext);

// A PNG of our own for songs without a picture; drawn once, then shared.
const std::string& PlaceholderCoverPng();

}  // namespace library
