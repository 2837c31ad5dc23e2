/*
 * Writes a song's texts, lyrics and cover into an audio file, and reads a cover back, through
 * TagLib. Both entry points hold taglibLock for their whole run and let OpenByFormat choose the
 * TagLib class from an extension. Texts go through TagLib's common property map, but pictures are
 * stored differently in each format, so PutCover and PictureOf find the class again with
 * dynamic_cast. Changes stay in memory until the save at the end of WriteDownloadTags.
 */
#include "player/download_tags.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/oggfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <memory>
#include <mutex>

namespace {

// TagLib fills shared tables (its frame and item factories) on first use
// without a lock, so two downloads tag one file at a time.
std::mutex taglibLock;

// The encoding has to be named, because TagLib takes a plain std::string as Latin-1.
TagLib::String Utf8(const std::string& text) { return TagLib::String(text, TagLib::String::UTF8); }

// The size is passed along because picture data contains zero bytes.
TagLib::ByteVector Bytes(const std::string& data) {
  return TagLib::ByteVector(data.data(), static_cast<unsigned int>(data.size()));
}

void PutId3Cover(TagLib::MPEG::File& file, const DownloadTags& tags) {
  // `true` creates the tag when the file has none, so the pointer can be used unchecked. Earlier
  // pictures are then removed, or the file would carry two covers.
  TagLib::ID3v2::Tag* id3 = file.ID3v2Tag(true);
  id3->removeFrames("APIC");
  auto* frame = new TagLib::ID3v2::AttachedPictureFrame;  // the tag takes it over
  frame->setMimeType(Utf8(tags.coverType));
  frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
  frame->setPicture(Bytes(tags.cover));
  id3->addFrame(frame);
}

// The caller must hand the picture to addPicture, which takes ownership; nothing here frees it.
TagLib::FLAC::Picture* NewFlacPicture(const DownloadTags& tags) {
  auto* picture = new TagLib::FLAC::Picture;
  picture->setType(TagLib::FLAC::Picture::FrontCover);
  picture->setMimeType(Utf8(tags.coverType));
  picture->setData(Bytes(tags.cover));
  return picture;
}

// A WAV file matches no branch: it gets its texts but no cover.
void PutCover(TagLib::File* file, const DownloadTags& tags) {
  if (tags.cover.empty()) return;
  if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
    PutId3Cover(*mpeg, tags);
  } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
    flac->removePictures();
    flac->addPicture(NewFlacPicture(tags));
  } else if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file)) {
    vorbis->tag()->addPicture(NewFlacPicture(tags));
  } else if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(file)) {
    opus->tag()->addPicture(NewFlacPicture(tags));
  } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
    // MP4 stores a format code instead of the MIME type, and anything but "image/png" is marked as
    // JPEG.
    const auto format =
        tags.coverType == "image/png" ? TagLib::MP4::CoverArt::PNG : TagLib::MP4::CoverArt::JPEG;
    TagLib::MP4::CoverArtList covers;
    covers.append(TagLib::MP4::CoverArt(format, Bytes(tags.cover)));
    mp4->tag()->setItem("covr", TagLib::MP4::Item(covers));
  }
}

// The partial file has no telling name: its format is the extension its Content-Type gave.
std::unique_ptr<TagLib::File> OpenByFormat(const std::string& path, const std::string& ext) {
  // Stays null for an extension not listed, which callers check before isValid. The `false` skips
  // reading the audio properties such as length and bitrate, which are not used here.
  std::unique_ptr<TagLib::File> file;
  if (ext == "mp3") file = std::make_unique<TagLib::MPEG::File>(path.c_str(), false);
  if (ext == "flac") file = std::make_unique<TagLib::FLAC::File>(path.c_str(), false);
  if (ext == "ogg") {
    file = std::make_unique<TagLib::Ogg::Vorbis::File>(path.c_str(), false);
    // "audio/ogg" names only the container, so a file that is not Vorbis is tried again as Opus.
    if (!file->isValid()) file = std::make_unique<TagLib::Ogg::Opus::File>(path.c_str(), false);
  }
  if (ext == "opus") file = std::make_unique<TagLib::Ogg::Opus::File>(path.c_str(), false);
  if (ext == "m4a") file = std::make_unique<TagLib::MP4::File>(path.c_str(), false);
  if (ext == "wav") file = std::make_unique<TagLib::RIFF::WAV::File>(path.c_str(), false);
  return file;
}

// Takes the first picture, whatever type it is marked with.
TagLib::ByteVector FlacPictureOf(const TagLib::List<TagLib::FLAC::Picture*>& pictures) {
  return pictures.isEmpty() ? TagLib::ByteVector() : pictures.front()->data();
}

TagLib::ByteVector PictureOf(TagLib::File* file) {
  if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
    // Without `true` the tag may be null, and reading must not create one.
    TagLib::ID3v2::Tag* id3 = mpeg->ID3v2Tag();
    if (!id3 || id3->frameList("APIC").isEmpty()) return {};
    return static_cast<TagLib::ID3v2::AttachedPictureFrame*>(id3->frameList("APIC").front())->picture();
  }
  if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) return FlacPictureOf(flac->pictureList());
  if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file))
    return FlacPictureOf(vorbis->tag()->pictureList());
  if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(file))
    return FlacPictureOf(opus->tag()->pictureList());
  if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
    if (!mp4->tag()->contains("covr")) return {};
    const TagLib::MP4::CoverArtList covers = mp4->tag()->item("covr").toCoverArtList();
    return covers.isEmpty() ? TagLib::ByteVector() : covers.front().data();
  }
  return {};
}

}  // namespace

std::string ReadCoverPicture(const std::string& path) {
  std::lock_guard<std::mutex> lock(taglibLock);
  // The extension is matched as written, so "MP3" is not recognised. For "/a.b/song" it would be
  // "b/song", which opens nothing and gives "".
  const size_t dot = path.rfind('.');
  std::unique_ptr<TagLib::File> file =
      OpenByFormat(path, dot == std::string::npos ? "" : path.substr(dot + 1));
  if (!file || !file->isValid()) return "";
  const TagLib::ByteVector picture = PictureOf(file.get());
  return std::string(picture.data(), picture.size());
}

bool WriteDownloadTags(const std::string& path, const std::string& ext, const DownloadTags& tags) {
  std::lock_guard<std::mutex> lock(taglibLock);
  std::unique_ptr<TagLib::File> owned = OpenByFormat(path, ext);
  if (!owned || !owned->isValid()) return false;
  TagLib::File* file = owned.get();
  // setProperties takes the map as the complete new set, so starting from the file's own keeps
  // fields not replaced here, such as a track number.
  TagLib::PropertyMap properties = file->properties();
  properties.replace("TITLE", TagLib::StringList(Utf8(tags.title)));
  TagLib::StringList artists;
  // Each artist is a value of its own rather than one joined text.
  for (const std::string& artist : tags.artists) artists.append(Utf8(artist));
  properties.replace("ARTIST", artists);
  properties.replace("ALBUM", TagLib::StringList(Utf8(tags.album)));
  // Without new lyrics, those already in the file stay.
  if (!tags.lyrics.empty()) properties.replace("LYRICS", TagLib::StringList(Utf8(tags.lyrics)));
  file->setProperties(properties);
  PutCover(file, tags);
  return file->save();
}
