#include "library/tags.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tfilestream.h>
#include <unistd.h>
#include <taglib/tpropertymap.h>

#include "library/song_file.h"
#include "library/text.h"

namespace library {

namespace {

std::string FirstValue(const TagLib::PropertyMap& properties, const char* key) {
  auto it = properties.find(key);
  if (it == properties.end() || it->second.isEmpty()) return {};
  return Trimmed(it->second.front().to8Bit(true));
}

std::vector<std::string> AllValues(const TagLib::PropertyMap& properties, const char* key) {
  std::vector<std::string> values;
  auto it = properties.find(key);
  if (it == properties.end()) return values;
  for (const TagLib::String& value : it->second) {
    std::string text = Trimmed(value.to8Bit(true));
    if (!text.empty()) values.push_back(std::move(text));
  }
  return values;
}

std::optional<CoverPicture> CoverOf(TagLib::MPEG::File& file) {
  if (!file.hasID3v2Tag()) return std::nullopt;
  const TagLib::ID3v2::FrameList& frames = file.ID3v2Tag()->frameList("APIC");
  const TagLib::ID3v2::AttachedPictureFrame* chosen = nullptr;
  for (const TagLib::ID3v2::Frame* frame : frames) {
    auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
    if (!picture) continue;
    if (!chosen || (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover &&
                    chosen->type() != TagLib::ID3v2::AttachedPictureFrame::FrontCover))
      chosen = picture;
  }
  if (!chosen) return std::nullopt;
  TagLib::ByteVector data = chosen->picture();
  std::string bytes(data.data(), data.size());
  std::optional<PictureType> type = SniffPicture(bytes);
  if (!type) return std::nullopt;
  return CoverPicture{*type, std::move(bytes)};
}

}  // namespace

std::optional<SongTags> ReadSongTags(const std::filesystem::path& path, std::string& problem) {
  TagLib::MPEG::File file(path.c_str(), true, TagLib::AudioProperties::Average);
  if (!file.isOpen()) {
    problem = "cannot be read";
    return std::nullopt;
  }
  const TagLib::AudioProperties* audio = file.audioProperties();
  if (!file.isValid() || !audio || audio->lengthInMilliseconds() <= 0) {
    problem = "holds no MPEG audio";
    return std::nullopt;
  }
  SongTags tags;
  TagLib::PropertyMap properties = file.properties();
  tags.title = FirstValue(properties, "TITLE");
  tags.artists = AllValues(properties, "ARTIST");
  tags.album = FirstValue(properties, "ALBUM");
  tags.durationMs = audio->lengthInMilliseconds();
  if (std::optional<CoverPicture> cover = CoverOf(file)) tags.coverExt = cover->type.ext;
  return tags;
}

std::optional<CoverPicture> ReadCoverPicture(const Song& song) {
  std::shared_ptr<OpenFile> opened = OpenSongFile(song);
  if (!opened) return std::nullopt;
  // The stream closes the descriptor it is given.
  int fd = dup(opened->fd);
  if (fd < 0) return std::nullopt;
  TagLib::FileStream stream(fd, true);
  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
  if (!file.isOpen() || !file.isValid()) return std::nullopt;
  return CoverOf(file);
}

}  // namespace library
