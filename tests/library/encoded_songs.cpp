/*
 * Makes short songs in several audio formats, with tags and lyrics, for tests to read back.
 * EncodeSong writes a test tone through a GStreamer command line; TagEncodedSong then opens that
 * finished file with TagLib, so it must run second and with the same format, which picks the
 * TagLib class. The other two public functions each add one lyrics frame to an existing MP3, a
 * format that EncodeSong doesn't make. A failed encoding or save throws std::runtime_error, so a
 * test can't go on with a half-made song.
 */
#include "encoded_songs.h"

#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace library_test {

namespace fs = std::filesystem;

namespace {

// Gives the middle part of the pipeline, between the converter and the file sink. Vorbis, Opus and
// AAC need a second element that wraps the encoded stream in an Ogg or MP4 container; the FLAC and
// WAV encoders write a complete file themselves.
const char* EncoderOf(Encoding format) {
  switch (format) {
    case Encoding::kFlac:
      return "flacenc";
    case Encoding::kVorbis:
      return "vorbisenc ! oggmux";
    case Encoding::kOpus:
      return "opusenc ! oggmux";
    case Encoding::kAac:
      return "avenc_aac ! mp4mux";
    case Encoding::kWav:
      return "wavenc";
  }
  return "";
}

// TagLib takes a plain std::string as Latin-1 unless told otherwise, which would garble titles
// outside ASCII.
TagLib::String Utf8(const std::string& text) { return TagLib::String(text, TagLib::String::UTF8); }

// The caller passes the picture on to addPicture, which takes ownership, so nobody here deletes
// it.
TagLib::FLAC::Picture* FrontCover(const std::string& bytes) {
  auto* picture = new TagLib::FLAC::Picture;
  picture->setType(TagLib::FLAC::Picture::FrontCover);
  picture->setMimeType("image/jpeg");
  picture->setData(TagLib::ByteVector(bytes.data(), unsigned(bytes.size())));
  return picture;
}

void FillXiph(TagLib::Ogg::XiphComment* xiph, const std::string& title, const std::string& picture,
              const std::string& lyrics) {
  xiph->addField("TITLE", Utf8(title));
  xiph->addField("ARTIST", Utf8("Band"));
  xiph->addField("ALBUM", Utf8("Formats"));
  // Empty lyrics or an empty picture mean none: the field is left out, not written empty.
  if (!lyrics.empty()) xiph->addField("LYRICS", Utf8(lyrics));
  if (!picture.empty()) xiph->addPicture(FrontCover(picture));
}

void Check(bool saved, const fs::path& path) {
  if (!saved) throw std::runtime_error("cannot tag " + path.string());
}

}  // namespace

void EncodeSong(const fs::path& path, Encoding format, double seconds) {
  fs::create_directories(path.parent_path());
  // 1024 samples a buffer at 44.1 kHz.
  int buffers = std::max(1, int(seconds * 44100 / 1024));
  std::string command = "gst-launch-1.0 -q audiotestsrc num-buffers=" + std::to_string(buffers) +
                        " ! audioconvert ! " + EncoderOf(format) + " ! filesink location='" + path.string() +
                        "' >/dev/null 2>&1";
  // The command's output is thrown away, so its exit status and the presence of the file are the
  // only signs of success.
  if (std::system(command.c_str()) != 0 || !fs::exists(path))
    throw std::runtime_error("cannot encode " + path.string());
}

void TagEncodedSong(const fs::path& path, Encoding format, const std::string& title,
                    const std::string& picture, const std::string& lyrics) {
  switch (format) {
    case Encoding::kFlac: {
      TagLib::FLAC::File file(path.c_str());
      // FLAC keeps pictures in blocks of its own, so the comment gets none and the file itself
      // gets the cover. The true creates the comment if the file has none yet.
      FillXiph(file.xiphComment(true), title, {}, lyrics);
      if (!picture.empty()) file.addPicture(FrontCover(picture));
      return Check(file.save(), path);
    }
    case Encoding::kVorbis: {
      TagLib::Ogg::Vorbis::File file(path.c_str());
      FillXiph(file.tag(), title, picture, lyrics);
      return Check(file.save(), path);
    }
    case Encoding::kOpus: {
      TagLib::Ogg::Opus::File file(path.c_str());
      FillXiph(file.tag(), title, picture, lyrics);
      return Check(file.save(), path);
    }
    case Encoding::kAac: {
      TagLib::MP4::File file(path.c_str());
      TagLib::MP4::Tag* tag = file.tag();
      tag->setTitle(Utf8(title));
      tag->setArtist(Utf8("Band"));
      tag->setAlbum(Utf8("Formats"));
      if (!lyrics.empty()) tag->setItem("\251lyr", TagLib::StringList(Utf8(lyrics)));
      if (!picture.empty()) {
        TagLib::MP4::CoverArtList covers;
        covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG,
                                            TagLib::ByteVector(picture.data(), unsigned(picture.size()))));
        tag->setItem("covr", covers);
      }
      return Check(file.save(), path);
    }
    // WAV carries an ID3v2 tag here, with the lyrics in a frame. The picture argument isn't used
    // for this format.
    case Encoding::kWav: {
      TagLib::RIFF::WAV::File file(path.c_str());
      TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
      tag->setTitle(Utf8(title));
      tag->setArtist(Utf8("Band"));
      tag->setAlbum(Utf8("Formats"));
      if (!lyrics.empty()) {
        auto* frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
        frame->setText(Utf8(lyrics));
        // The tag owns the frame from here on and frees it.
        tag->addFrame(frame);
      }
      return Check(file.save(), path);
    }
  }
}

void AddSyltFrame(const fs::path& mp3, const std::vector<TimedText>& lines) {
  TagLib::MPEG::File file(mp3.c_str());
  auto* frame = new TagLib::ID3v2::SynchronizedLyricsFrame(TagLib::String::UTF8);
  // Says how the numbers in the list are to be read: as milliseconds from the start, not as a
  // count of MPEG frames.
  frame->setTimestampFormat(TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds);
  frame->setType(TagLib::ID3v2::SynchronizedLyricsFrame::Lyrics);
  TagLib::ID3v2::SynchronizedLyricsFrame::SynchedTextList list;
  for (const TimedText& line : lines) list.append({line.ms, Utf8(line.text)});
  frame->setSynchedText(list);
  // The true creates an ID3v2 tag if the MP3 has none, so there is a tag to add to.
  file.ID3v2Tag(true)->addFrame(frame);
  // Only the ID3v2 tag is written, and StripNone leaves other tags in the file, such as ID3v1, as
  // they are.
  Check(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone), mp3);
}

// Adds lyrics as one plain text without a time for each line. The frame is added to those already
// there, so a synchronized one from AddSyltFrame stays beside it.
void AddUsltFrame(const fs::path& mp3, const std::string& text) {
  TagLib::MPEG::File file(mp3.c_str());
  auto* frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
  frame->setText(Utf8(text));
  file.ID3v2Tag(true)->addFrame(frame);
  Check(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone), mp3);
}

}  // namespace library_test
