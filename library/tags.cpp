/*
 * Reads titles, artists, durations, covers and lyrics out of audio files through TagLib.
 * ReadSongTags opens a file by path and gathers everything a song entry needs, noting only which
 * cover type there is and whether there are lyrics. ReadCoverPicture and ReadTagLyrics later fetch
 * the contents themselves, through OpenScannedSong, which refuses a file that is no longer the one
 * scanned. Both ways share CoverOf and LyricsOf, which pick the tag type by the audio format, so
 * that format must be the one the file was opened with.
 */
#include "library/tags.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "library/audio_format.h"
#include "library/gains.h"
#include "library/lyric_files.h"
#include "library/song_file.h"
#include "library/text.h"

namespace fs = std::filesystem;

namespace library {

namespace {

constexpr uintmax_t kMaxFolderCoverBytes = 16 * 1024 * 1024;

// Only the first value counts: if it is blank the result is empty, even when a later one holds
// text.
std::string FirstValue(const TagLib::PropertyMap& properties, const char* key) {
  auto it = properties.find(key);
  if (it == properties.end() || it->second.isEmpty()) return {};
  return Trimmed(it->second.front().to8Bit(true));
}

// Keeps the tag's order and drops values that are blank once trimmed.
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

// A file of the format, over a stream that outlives it.
std::unique_ptr<TagLib::File> OpenTagFile(AudioFormat format, TagLib::IOStream* stream, bool readAudio) {
  auto* frames = TagLib::ID3v2::FrameFactory::instance();
  switch (format) {
    case AudioFormat::kMp3:
      return std::make_unique<TagLib::MPEG::File>(stream, frames, readAudio,
                                                  TagLib::AudioProperties::Average);
    case AudioFormat::kFlac:
      return std::make_unique<TagLib::FLAC::File>(stream, frames, readAudio,
                                                  TagLib::AudioProperties::Average);
    case AudioFormat::kVorbis:
      return std::make_unique<TagLib::Ogg::Vorbis::File>(stream, readAudio, TagLib::AudioProperties::Average);
    case AudioFormat::kOpus:
      return std::make_unique<TagLib::Ogg::Opus::File>(stream, readAudio, TagLib::AudioProperties::Average);
    case AudioFormat::kAac:
      return std::make_unique<TagLib::MP4::File>(stream, readAudio, TagLib::AudioProperties::Average);
    case AudioFormat::kWav:
      return std::make_unique<TagLib::RIFF::WAV::File>(stream, readAudio, TagLib::AudioProperties::Average);
  }
  return nullptr;
}

// The casts are unchecked and rely on OpenTagFile having built the file for this same format. Null
// sends LyricsOf on to the general properties.
TagLib::ID3v2::Tag* Id3v2Of(TagLib::File& file, AudioFormat format) {
  if (format == AudioFormat::kMp3) {
    auto& mpeg = static_cast<TagLib::MPEG::File&>(file);
    return mpeg.hasID3v2Tag() ? mpeg.ID3v2Tag() : nullptr;
  }
  if (format == AudioFormat::kWav) {
    auto& wav = static_cast<TagLib::RIFF::WAV::File&>(file);
    return wav.hasID3v2Tag() ? wav.ID3v2Tag() : nullptr;
  }
  return nullptr;
}

// The result may be null for FLAC without such a comment, so callers test it.
TagLib::Ogg::XiphComment* XiphOf(TagLib::File& file, AudioFormat format) {
  if (format == AudioFormat::kFlac) return static_cast<TagLib::FLAC::File&>(file).xiphComment();
  if (format == AudioFormat::kVorbis) return static_cast<TagLib::Ogg::Vorbis::File&>(file).tag();
  if (format == AudioFormat::kOpus) return static_cast<TagLib::Ogg::Opus::File&>(file).tag();
  return nullptr;
}

// Picks the front cover, else the first picture a tag holds.
struct CoverChoice {
  std::optional<CoverPicture> chosen;
  bool front = false;
  void Offer(const TagLib::ByteVector& data, bool isFront) {
    // Tested before the bytes are copied, so a picture that cannot win costs nothing. Offered
    // back, front, front, the first front one stays; offered back, then artist, the back stays. A
    // front cover of unrecognised type is passed over below and leaves the earlier choice
    // standing.
    if (chosen && (front || !isFront)) return;
    std::string bytes(data.data(), data.size());
    std::optional<PictureType> type = SniffPicture(bytes);
    if (!type) return;
    chosen = CoverPicture{*type, std::move(bytes)};
    front = isFront;
  }
};

std::optional<CoverPicture> CoverOf(TagLib::File& file, AudioFormat format) {
  CoverChoice choice;
  if (TagLib::ID3v2::Tag* id3 = Id3v2Of(file, format)) {
    for (const TagLib::ID3v2::Frame* frame : id3->frameList("APIC")) {
      if (auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame))
        choice.Offer(picture->picture(), picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    }
  }
  // FLAC can hold pictures in its own blocks and in its Xiph comment. The blocks are offered
  // first, so they win between equals.
  if (format == AudioFormat::kFlac) {
    for (const TagLib::FLAC::Picture* picture : static_cast<TagLib::FLAC::File&>(file).pictureList())
      choice.Offer(picture->data(), picture->type() == TagLib::FLAC::Picture::FrontCover);
  }
  if (TagLib::Ogg::XiphComment* xiph = XiphOf(file, format)) {
    for (const TagLib::FLAC::Picture* picture : xiph->pictureList())
      choice.Offer(picture->data(), picture->type() == TagLib::FLAC::Picture::FrontCover);
  }
  if (format == AudioFormat::kAac) {
    TagLib::MP4::Tag* tag = static_cast<TagLib::MP4::File&>(file).tag();
    if (tag && tag->contains("covr")) {
      // MP4 cover art carries no front or back type, so each counts as front and the first
      // recognised one is kept.
      for (const TagLib::MP4::CoverArt& art : tag->item("covr").toCoverArtList())
        choice.Offer(art.data(), true);
    }
  }
  return choice.chosen;
}

// cover.jpg or folder.jpg beside the song, any case of the name.
std::optional<fs::path> FolderCoverPath(const fs::path& songPath) {
  std::error_code ec;
  // These spellings are tried in order, so cover.jpg wins over folder.jpg. symlink_status does not
  // follow links, matching ReadFileBeside, which refuses them.
  for (const char* name : {"cover.jpg", "folder.jpg", "Cover.jpg", "Folder.jpg", "COVER.JPG", "FOLDER.JPG"}) {
    fs::path candidate = songPath.parent_path() / name;
    if (fs::is_regular_file(fs::symlink_status(candidate, ec))) return candidate;
  }
  return std::nullopt;
}

// Each step runs only if the one before gave something. The type comes from the bytes, not from
// the .jpg name.
std::optional<CoverPicture> ReadFolderCover(const fs::path& songPath) {
  std::optional<fs::path> path = FolderCoverPath(songPath);
  std::optional<std::string> bytes = path ? ReadFileBeside(*path, kMaxFolderCoverBytes) : std::nullopt;
  std::optional<PictureType> type = bytes ? SniffPicture(*bytes) : std::nullopt;
  if (!type) return std::nullopt;
  return CoverPicture{*type, std::move(*bytes)};
}

// Hundredths are cut, not rounded: 83456 ms gives 1 minute, 23 seconds and 45, so [01:23.45].
// Minutes are not wrapped into hours and may take more than two digits.
std::string LrcStamp(unsigned ms) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%02u:%02u.%02u]", ms / 60000, ms / 1000 % 60, ms % 1000 / 10);
  return stamp;
}

// Lyrics in tags are held to the cap of a lyrics file: larger ones count as
// none, as a larger file does, and are never copied whole.
bool OverCap(const TagLib::String& text) {
  return text.size() > kMaxLyricFileBytes;  // a character takes a byte at least
}

// The first test spares converting a huge text. The second is still needed, as a character may
// take several bytes in UTF-8.
std::string CappedLyrics(const TagLib::String& text) {
  if (OverCap(text)) return {};
  std::string utf8 = text.to8Bit(true);
  return utf8.size() > kMaxLyricFileBytes ? std::string() : Trimmed(utf8);
}

// Only millisecond stamps can be told apart from frame counts without the audio.
std::string SyltAsLrc(const TagLib::ID3v2::SynchronizedLyricsFrame& frame) {
  if (frame.timestampFormat() != TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds) return {};
  std::string lrc;
  for (const auto& line : frame.synchedText()) {
    if (OverCap(line.text)) return {};
    lrc += LrcStamp(line.time) + Trimmed(line.text.to8Bit(true)) + "\n";
    // Lyrics over the cap are dropped whole rather than cut short, and Id3Lyrics then tries the
    // next frame.
    if (lrc.size() > kMaxLyricFileBytes) return {};
  }
  return lrc;
}

// Timed lyrics come before plain ones; a SYLT frame that yields nothing does not stop the search.
std::string Id3Lyrics(TagLib::ID3v2::Tag& id3) {
  for (const TagLib::ID3v2::Frame* frame : id3.frameList("SYLT")) {
    if (auto* sylt = dynamic_cast<const TagLib::ID3v2::SynchronizedLyricsFrame*>(frame)) {
      std::string lrc = SyltAsLrc(*sylt);
      if (!lrc.empty()) return lrc;
    }
  }
  for (const TagLib::ID3v2::Frame* frame : id3.frameList("USLT")) {
    if (auto* uslt = dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame)) {
      std::string text = CappedLyrics(uslt->text());
      if (!text.empty()) return text;
    }
  }
  return {};
}

// When there is an ID3v2 tag its answer is final, even if empty. Other files are searched by key,
// synced lyrics first, and the first usable value is taken.
std::string LyricsOf(TagLib::File& file, AudioFormat format) {
  if (TagLib::ID3v2::Tag* id3 = Id3v2Of(file, format)) return Id3Lyrics(*id3);
  TagLib::PropertyMap properties = file.properties();
  for (const char* key : {"SYNCEDLYRICS", "LYRICS", "UNSYNCEDLYRICS"}) {
    auto it = properties.find(key);
    if (it == properties.end()) continue;
    for (const TagLib::String& value : it->second) {
      std::string text = CappedLyrics(value);
      if (!text.empty()) return text;
    }
  }
  return {};
}

// The song's file by its descriptor, if it is still the one scanned; the
// stream is kept with the file that reads it.
struct OpenedSong {
  // Declared before the file so that it is destroyed after it: the file holds a bare pointer to
  // this stream.
  std::unique_ptr<TagLib::FileStream> stream;
  std::unique_ptr<TagLib::File> file;
  AudioFormat format;
};

// TagLib fills its table of involved-people keys on first use without a lock;
// the scan's two threads and the request threads all read tags, so it is
// filled once before any of them parses a file.
void FillTagLibTables() {
  static std::once_flag filled;
  std::call_once(filled, [] { TagLib::ID3v2::TextIdentificationFrame::involvedPeopleMap(); });
}

std::optional<OpenedSong> OpenScannedSong(const Song& song) {
  FillTagLibTables();
  std::optional<AudioFormat> format = AudioFormatOf(song.path);
  std::shared_ptr<OpenFile> opened = format ? OpenSongFile(song) : nullptr;
  if (!opened) return std::nullopt;
  // The stream closes the descriptor it is given.
  int fd = dup(opened->fd);
  // The duplicate keeps the file open for the stream after `opened` closes its own descriptor on
  // return.
  if (fd < 0) return std::nullopt;
  OpenedSong result{std::make_unique<TagLib::FileStream>(fd, true), nullptr, *format};
  // Covers and lyrics need only the tags, so the audio properties are not read.
  result.file = OpenTagFile(*format, result.stream.get(), false);
  if (!result.file || !result.file->isOpen() || !result.file->isValid()) return std::nullopt;
  // Moving the result moves only the pointers; the stream stays at its address, so the file's
  // pointer to it holds.
  return result;
}

}  // namespace

// The audio and tags are read from `path`, while a folder cover is looked for beside `listedPath`.
// Whenever nothing is returned, `problem` says why.
std::optional<SongTags> ReadSongTags(const fs::path& path, const fs::path& listedPath, std::string& problem) {
  FillTagLibTables();
  std::optional<AudioFormat> format = AudioFormatOf(path);
  TagLib::FileStream stream(path.c_str(), true);
  if (!format || !stream.isOpen()) {
    problem = "cannot be read";
    return std::nullopt;
  }
  // As a later local, the file is destroyed before the stream it reads from.
  std::unique_ptr<TagLib::File> file = OpenTagFile(*format, &stream, true);
  const TagLib::AudioProperties* audio = file->audioProperties();
  // A file whose tags parse but whose length is zero or unknown is refused as well, so durationMs
  // is positive in every result.
  if (!file->isValid() || !audio || audio->lengthInMilliseconds() <= 0) {
    problem = "holds no audio of its type";
    return std::nullopt;
  }
  SongTags tags;
  TagLib::PropertyMap properties = file->properties();
  tags.title = FirstValue(properties, "TITLE");
  tags.artists = AllValues(properties, "ARTIST");
  tags.album = FirstValue(properties, "ALBUM");
  tags.durationMs = audio->lengthInMilliseconds();
  // A picture in the tags goes before one in the folder, the order ReadCoverPicture follows too.
  // The folder's file is only looked up by name here, not read.
  if (std::optional<CoverPicture> cover = CoverOf(*file, *format))
    tags.coverExt = cover->type.ext;
  else if (FolderCoverPath(listedPath))
    tags.coverExt = "jpg";
  // Only the fact is kept; the text is read again on request.
  tags.lyrics = !LyricsOf(*file, *format).empty();
  tags.gains = ReadGains(*file, *format);
  return tags;
}

// The folder's cover also serves when the song's file has changed since the scan or cannot be
// opened.
std::optional<CoverPicture> ReadCoverPicture(const Song& song) {
  if (std::optional<OpenedSong> opened = OpenScannedSong(song)) {
    if (std::optional<CoverPicture> cover = CoverOf(*opened->file, opened->format)) return cover;
  }
  return ReadFolderCover(song.listedPath);
}

// Empty means either no usable lyrics or a file that could not be opened as the one scanned.
std::string ReadTagLyrics(const Song& song) {
  std::optional<OpenedSong> opened = OpenScannedSong(song);
  if (!opened) return {};
  return LyricsOf(*opened->file, opened->format);
}

}  // namespace library
