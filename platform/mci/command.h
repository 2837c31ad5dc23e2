// One MCI command string parsed into a record, before any device is touched.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "platform/win32_types.h"

enum class MciVerb { Open, Close, Play, Pause, Status, SetAudio, Set };
enum class MciStatusItem { None, Position, Length, Volume, Mode };
// The ranges of the stream's tone, in hundredths of a dB: the gain goes to
// the volume element's top (x10), a band to the equalizer's.
constexpr int32_t kMciMinGainCentiDb = -6000;
constexpr int32_t kMciMaxGainCentiDb = 2000;
constexpr int32_t kMciMinBandCentiDb = -2400;
constexpr int32_t kMciMaxBandCentiDb = 1200;

// What a `setaudio` sets: the volume, or the stream's own tone.
enum class MciAudioItem { Volume, Gain, Equalizer, Band };

struct MciCommand {
  MciVerb verb = MciVerb::Close;
  std::string alias;     // the device the command is for
  std::string address;   // open: the element (URL or file)
  std::string follows;   // open ... after <alias>: the device it follows
  bool hasFrom = false;  // play
  bool hasTo = false;
  uint32_t fromMs = 0;
  uint32_t toMs = 0;
  MciStatusItem item = MciStatusItem::None;
  uint32_t volume = 0;  // setaudio, 0 to 1000
  MciAudioItem audio = MciAudioItem::Volume;
  int32_t centiDb = 0;       // setaudio gain, band: hundredths of a dB
  uint32_t band = 0;         // setaudio band: 1 to 10
  bool equalizerOn = false;  // setaudio equalizer on|off
  uint32_t speed = 1000;     // set ... speed to N: per mille of the normal rate
  bool notify = false;       // any command: MM_MCINOTIFY to the callback
  bool wait = false;         // any command: complete before returning
};

// The rates `set ... speed` takes.
constexpr uint32_t MinMciSpeed = 250;
constexpr uint32_t MaxMciSpeed = 4000;

// Parses `text` into `out`. Keywords are case-insensitive; the alias keeps its
// spelling but is compared without case. Returns 0 or an MCIERR_* code; on an
// error `out` is unspecified.
MCIERROR ParseMciCommand(std::string_view text, MciCommand& out);

// Aliases are matched as MCI matches them: without regard to case.
std::string MciAliasKey(std::string_view alias);
