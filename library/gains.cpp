/*
 * Turns tag text into optional numbers. ReadGains collects the file's properties, adds the MP4
 * atoms the map lacks, and passes the ReplayGain values through ParseGainText; for Opus, a usable
 * R128 gain then replaces the ReplayGain one. Text that does not parse leaves its own field empty,
 * so one bad tag does not cost the others.
 */
#include "library/gains.h"

#include <taglib/mp4file.h>
#include <taglib/tfile.h>
#include <taglib/tpropertymap.h>

#include <charconv>
#include <cmath>

namespace library {

namespace {

// R128 gains aim at -23 LUFS; ReplayGain's reference lies 5 dB higher.
constexpr double kR128ToReplayGainDb = 5.0;

// A key can hold several values: the first that parses wins, so an unreadable entry ahead of a
// good one does no harm.
std::optional<double> Property(const TagLib::PropertyMap& properties, const char* key) {
  auto it = properties.find(key);
  if (it == properties.end()) return std::nullopt;
  for (const TagLib::String& value : it->second) {
    if (std::optional<double> number = ParseGainText(value.to8Bit(true))) return number;
  }
  return std::nullopt;
}

// Q7.8 fixed point: a whole number of 1/256 dB, within a 16-bit integer.
std::optional<double> R128Gain(const TagLib::PropertyMap& properties, const char* key) {
  auto it = properties.find(key);
  if (it == properties.end() || it->second.isEmpty()) return std::nullopt;
  const std::string text = it->second.front().to8Bit(true);
  int value = 0;
  // from_chars takes no plus sign, so one is stepped over. The number must then reach the end of
  // the text, unlike in ParseGainText, which allows blanks and a unit.
  const char* begin = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
  auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < -32768 || value > 32767)
    return std::nullopt;
  // A tag of -2048 is -8 dB, which becomes -3 dB against the ReplayGain reference.
  return value / 256.0 + kR128ToReplayGainDb;
}

// MP4 keeps them as freeform atoms, which not every TagLib names as
// properties: read under their ReplayGain names, whatever their case.
void AddMp4Freeform(TagLib::File& file, TagLib::PropertyMap& properties) {
  auto* mp4 = dynamic_cast<TagLib::MP4::File*>(&file);
  if (!mp4 || !mp4->tag()) return;
  const TagLib::String prefix = "----:com.apple.iTunes:";
  for (const auto& [key, item] : mp4->tag()->itemMap()) {
    if (!key.startsWith(prefix)) continue;
    const TagLib::String name = key.substr(prefix.size()).upper();
    // Upper case makes the name match the keys ReadGains asks for; a property already present
    // keeps its value.
    if (name.startsWith("REPLAYGAIN_") && !properties.contains(name))
      properties.insert(name, item.toStringList());
  }
}

}  // namespace

std::optional<double> ParseGainText(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at < text.size() && text[at] == '+') ++at;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  // "-6.50 dB" leaves " dB" here, trimmed to "dB"; an unknown unit rejects the whole text.
  std::string rest(end, text.data() + text.size());
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.erase(0, 1);
  if (!rest.empty() && rest != "dB" && rest != "db" && rest != "DB") return std::nullopt;
  if (std::fabs(value) > 100) return std::nullopt;  // no real gain or peak is that large
  return value;
}

SongGains ReadGains(TagLib::File& file, AudioFormat format) {
  TagLib::PropertyMap properties = file.properties();
  if (format == AudioFormat::kAac) AddMp4Freeform(file, properties);
  SongGains gains;
  gains.trackGain = Property(properties, "REPLAYGAIN_TRACK_GAIN");
  gains.trackPeak = Property(properties, "REPLAYGAIN_TRACK_PEAK");
  gains.albumGain = Property(properties, "REPLAYGAIN_ALBUM_GAIN");
  gains.albumPeak = Property(properties, "REPLAYGAIN_ALBUM_PEAK");
  if (format == AudioFormat::kOpus) {
    // An absent or malformed R128 tag leaves the ReplayGain value read above in place.
    if (std::optional<double> track = R128Gain(properties, "R128_TRACK_GAIN")) gains.trackGain = track;
    if (std::optional<double> album = R128Gain(properties, "R128_ALBUM_GAIN")) gains.albumGain = album;
  }
  // Peaks are linear, so zero or less counts as unknown; a gain may be zero or negative.
  for (std::optional<double>* peak : {&gains.trackPeak, &gains.albumPeak}) {
    if (*peak && **peak <= 0) peak->reset();
  }
  return gains;
}

}  // namespace library
