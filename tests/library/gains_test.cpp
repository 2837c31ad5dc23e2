// Loudness gains read from each format's tags and given in the song detail:
// ReplayGain as ID3v2 TXXX, Vorbis and FLAC comments and MP4 freeform atoms,
// and Opus R128 gains on top of the header's output gain.
#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/fileref.h>
#include <taglib/tfile.h>
#include <taglib/tpropertymap.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "encoded_songs.h"
#include "library/gains.h"
#include "library_fixture.h"

namespace library_test {
namespace {

// The Ogg page checksum: CRC-32, polynomial 0x04c11db7, most significant bit first.
uint32_t OggCrc(const std::string& page) {
  // Ogg starts from zero and does not invert the result, unlike the CRC-32 of zip files, so a
  // common library routine would give another value.
  uint32_t crc = 0;
  for (unsigned char byte : page) {
    crc ^= uint32_t(byte) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

// Writes the Opus header's output gain (Q7.8 dB) and mends its page's checksum.
void SetOpusOutputGain(const fs::path& path, int16_t q78) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Closed before the same path is opened again and truncated below.
  in.close();
  const size_t head = bytes.find("OpusHead");
  ASSERT_NE(head, std::string::npos);
  // The gain follows 16 bytes: the 8 of "OpusHead", version, channel count, 2 of pre-skip and 4 of
  // input rate. It is little-endian, so 3 dB, 768 or 0x0300, is written as 00 03.
  bytes[head + 16] = char(uint16_t(q78) & 0xFF);
  bytes[head + 17] = char(uint16_t(q78) >> 8);
  // The header packet is in the file's first page, so offsets count from the start of the file.
  // Byte 26 holds the number of segments and their sizes follow from byte 27: one segment of 19
  // bytes makes a page of 27 + 1 + 19 = 47.
  const size_t segments = uint8_t(bytes[26]);
  size_t length = 27 + segments;
  for (size_t i = 0; i < segments; ++i) length += uint8_t(bytes[27 + i]);
  // The checksum covers its own four bytes as zeros, so they are cleared before it is computed,
  // then filled in with the lowest byte first.
  for (int i = 22; i < 26; ++i) bytes[size_t(i)] = 0;
  const uint32_t crc = OggCrc(bytes.substr(0, length));
  for (int i = 0; i < 4; ++i) bytes[size_t(22 + i)] = char(crc >> (8 * i));
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Adds a frame to those already there, so the title and artist written earlier stay. The tag owns
// the frame once it is added, which is why nothing deletes it here.
void AddTxxx(const fs::path& mp3, const std::string& key, const std::string& value) {
  TagLib::MPEG::File file(mp3.c_str());
  auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
  frame->setDescription(key);
  frame->setText(value);
  file.ID3v2Tag(true)->addFrame(frame);
  file.save(TagLib::MPEG::File::ID3v2);
}

// Vorbis, FLAC and Opus comments by their field names.
void AddComment(const fs::path& path, const std::string& key, const std::string& value) {
  TagLib::FileRef file(path.c_str());
  // setProperties replaces the whole set, so the present fields are read first and handed back
  // with the new one. Otherwise the title the test searches by would be lost.
  TagLib::PropertyMap properties = file.file()->properties();
  properties.insert(key, TagLib::StringList(TagLib::String(value, TagLib::String::UTF8)));
  file.file()->setProperties(properties);
  file.save();
}

void AddMp4Freeform(const fs::path& m4a, const std::string& name, const std::string& value) {
  TagLib::MP4::File file(m4a.c_str());
  // TagLib names a freeform atom by "----", its owner and its name, joined by colons.
  file.tag()->setItem("----:com.apple.iTunes:" + name, TagLib::StringList(value));
  file.save();
}

// `title` is both the tag and the key for finding the song again. An empty optional means the
// field must be absent from the detail, not zero or null.
struct Case {
  const char* title;
  const char* file;
  std::function<void(const fs::path&)> make;
  std::optional<double> trackGain, trackPeak, albumGain, albumPeak;
};

// R128 gains aim at -23 LUFS and ReplayGain at -18 LUFS, so the same song needs 5 dB more.
constexpr double kR128ToReplayGain = 5.0;

class GainsTest : public testing::Test {
 protected:
  static std::vector<Case> Cases() {
    // The cases' functions copy this helper and the next by value, so they can still be called
    // after Cases() has returned.
    auto mp3 = [](const fs::path& path, const char* title) { MakeSong(path, {title, {"A"}, "B"}); };
    auto encoded = [](const fs::path& path, Encoding format, const char* title) {
      EncodeSong(path, format);
      TagEncodedSong(path, format, title, "");
    };
    return {
        {"mp3 txxx", "a.mp3",
         [=](const fs::path& p) {
           mp3(p, "mp3 txxx");
           AddTxxx(p, "REPLAYGAIN_TRACK_GAIN", "-6.48 dB");
           AddTxxx(p, "REPLAYGAIN_TRACK_PEAK", "0.988525");
           // This key is in lower case on purpose, and its value is expected all the same.
           AddTxxx(p, "replaygain_album_gain", "-7.10 dB");
           AddTxxx(p, "REPLAYGAIN_ALBUM_PEAK", "1.021");
         },
         -6.48, 0.988525, -7.10, 1.021},
        {"mp3 none", "b.mp3", [=](const fs::path& p) { mp3(p, "mp3 none"); }, {}, {}, {}, {}},
        {"mp3 unreadable gain",
         "c.mp3",
         [=](const fs::path& p) {
           mp3(p, "mp3 unreadable gain");
           // A gain that can't be read drops only itself: the peak beside it is still expected.
           AddTxxx(p, "REPLAYGAIN_TRACK_GAIN", "loud");
           AddTxxx(p, "REPLAYGAIN_TRACK_PEAK", "0.5");
         },
         {},
         0.5,
         {},
         {}},
        {"flac comments",
         "d.flac",
         [=](const fs::path& p) {
           encoded(p, Encoding::kFlac, "flac comments");
           AddComment(p, "REPLAYGAIN_TRACK_GAIN", "+2.35 dB");
           AddComment(p, "REPLAYGAIN_TRACK_PEAK", "0.5");
         },
         2.35,
         0.5,
         {},
         {}},
        {"vorbis comments",
         "e.ogg",
         [=](const fs::path& p) {
           encoded(p, Encoding::kVorbis, "vorbis comments");
           AddComment(p, "REPLAYGAIN_ALBUM_GAIN", "-3.5 dB");
           AddComment(p, "REPLAYGAIN_ALBUM_PEAK", "0.75");
         },
         {},
         {},
         -3.5,
         0.75},
        {"mp4 freeform",
         "f.m4a",
         [=](const fs::path& p) {
           encoded(p, Encoding::kAac, "mp4 freeform");
           AddMp4Freeform(p, "replaygain_track_gain", "-8.25 dB");
           AddMp4Freeform(p, "replaygain_track_peak", "0.9");
         },
         -8.25,
         0.9,
         {},
         {}},
        // R128 gains come on top of the output gain the decoder applies:
        // the header's gain must not be counted again.
        {"opus r128",
         "g.opus",
         [=](const fs::path& p) {
           encoded(p, Encoding::kOpus, "opus r128");
           // In 1/256 dB, -1280 is -5 dB and becomes 0 after the 5 dB shift, so this also shows
           // that a gain of zero is given and not taken for a missing one. The album's 384 is 1.5
           // dB and becomes 6.5.
           AddComment(p, "R128_TRACK_GAIN", "-1280");
           AddComment(p, "R128_ALBUM_GAIN", "384");
           // Patched last, once TagLib has finished saving. If these 3 dB were counted, neither
           // gain would match.
           SetOpusOutputGain(p, 3 * 256);
         },
         -1280 / 256.0 + kR128ToReplayGain,
         {},
         384 / 256.0 + kR128ToReplayGain,
         {}},
        {"opus r128 not a number",
         "h.opus",
         [=](const fs::path& p) {
           encoded(p, Encoding::kOpus, "opus r128 not a number");
           // An R128 gain is a bare whole number, so text with a unit must give no gain, although
           // it would pass as ReplayGain.
           AddComment(p, "R128_TRACK_GAIN", "-5 dB");
         },
         {},
         {},
         {},
         {}},
    };
  }
};

// The assertions here leave only this function, so after a missing field the caller still checks
// the others.
void ExpectField(const rapidjson::Value& song, const char* key, std::optional<double> expected,
                 const char* title) {
  if (!expected) {
    EXPECT_FALSE(song.HasMember(key)) << title << ": " << key << " given without a tag";
    return;
  }
  // HasMember comes first because RapidJSON asserts when a missing key is indexed.
  ASSERT_TRUE(song.HasMember(key) && song[key].IsNumber()) << title << ": no " << key;
  EXPECT_NEAR(song[key].GetDouble(), *expected, 1e-6) << title << ": " << key;
}

TEST_F(GainsTest, EachFormatsTagsReachTheDetail) {
  TempDir folder;
  const std::vector<Case> cases = Cases();
  // Every file is made before the service starts, as it scans the folder while it is constructed.
  for (const Case& c : cases) c.make(folder.path() / c.file);
  RunningService service(folder.path());
  for (const Case& c : cases) {
    const uint64_t id = service.IdOfTitle(c.title);
    ASSERT_NE(id, 0u) << c.title;
    httplib::Result res = service.Client().Get(("/song/detail?ids=" + std::to_string(id)).c_str());
    ASSERT_TRUE(res && res->status == 200) << c.title;
    rapidjson::Document json = ParseJson(res->body);
    const rapidjson::Value& song = json["songs"][0];
    ExpectField(song, "trackGain", c.trackGain, c.title);
    ExpectField(song, "trackPeak", c.trackPeak, c.title);
    ExpectField(song, "albumGain", c.albumGain, c.title);
    ExpectField(song, "albumPeak", c.albumPeak, c.title);
  }
}

// Spaces around the value, a plus sign, and a missing or lower-case unit are accepted. A decimal
// comma, another unit, "nan", a number too large for a double and the far-off 250 dB all give no
// value.
TEST(GainText, IsReadAsReplayGainWritesIt) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"-6.48 dB", -6.48}, {"+2.35 dB", 2.35}, {" 0.988525 ", 0.988525},
      {"-7dB", -7.0},      {"1.5 db", 1.5},    {"", {}},
      {"dB", {}},          {"loud", {}},       {"-6,48 dB", {}},
      {"3 LU", {}},        {"nan", {}},        {"1e400", {}},
      {"250 dB", {}},
  };
  for (const auto& c : cases) {
    std::optional<double> value = library::ParseGainText(c.text);
    // Both must agree on having a value before either is read, so the comparison below never reads
    // an empty optional.
    ASSERT_EQ(value.has_value(), c.value.has_value()) << '"' << c.text << '"';
    if (value) {
      EXPECT_DOUBLE_EQ(*value, *c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace library_test
