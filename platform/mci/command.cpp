/*
 * Turns one MCI command string into an MciCommand without touching a device. ParseMciCommand
 * splits the text into tokens, looks up the verb, strips the flags and hands the rest to the
 * parser for that verb. Token 0 is the verb and token 1 the device name, or the address for an
 * open, so the parsers for single verbs start at token 2. The Take helpers expect the index on a
 * keyword and leave it behind the value. The first nonzero MCIERR code ends the parse, and nothing
 * is kept between calls.
 */
#include "platform/mci/command.h"

#include <charconv>
#include <vector>

namespace {

// Folds only A to Z, whatever the locale; other bytes, such as those of accented letters, pass
// unchanged, so aliases differing in those stay distinct.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits on blanks; a token in double quotes may hold blanks.
MCIERROR Tokenize(std::string_view text, std::vector<std::string>& tokens) {
  size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    // An empty pair of quotes yields an empty token, which TakeValue and ParseMciCommand refuse
    // where a value or a name is needed.
    if (text[i] == '"') {
      size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) return MCIERR_MISSING_PARAMETER;
      tokens.emplace_back(text.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    // A quote also ends a bare word: alias"a b" gives the two tokens alias and a b.
    size_t end = i;
    while (end < text.size() && !IsBlank(text[end]) && text[end] != '"') ++end;
    tokens.emplace_back(text.substr(i, end - i));
    i = end;
  }
  return 0;
}

// Takes plain digits only, so a sign, a blank or a fraction fails. from_chars reports a value
// beyond 32 bits: 4294967295 passes, 4294967296 is MCIERR_BAD_INTEGER.
MCIERROR ParseNumber(const std::string& token, uint32_t& value) {
  if (token.empty()) return MCIERR_BAD_INTEGER;
  for (char c : token) {
    if (c < '0' || c > '9') return MCIERR_BAD_INTEGER;
  }
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec != std::errc() || end != token.data() + token.size()) return MCIERR_BAD_INTEGER;
  return 0;
}

// Reads the value after keyword i into `value`; advances i past it.
MCIERROR TakeValue(const std::vector<std::string>& tokens, size_t& i, std::string& value) {
  if (i + 1 >= tokens.size() || tokens[i + 1].empty()) return MCIERR_MISSING_PARAMETER;
  value = tokens[i + 1];
  i += 2;
  return 0;
}

MCIERROR TakeNumber(const std::vector<std::string>& tokens, size_t& i, uint32_t& value) {
  std::string text;
  if (MCIERROR err = TakeValue(tokens, i, text)) return err;
  return ParseNumber(text, value);
}

MCIERROR ParseOpen(const std::vector<std::string>& tokens, MciCommand& cmd) {
  cmd.address = tokens[1];
  // ParseMciCommand has already put the address into cmd.alias, so a missing alias would not show
  // as an empty string and needs this flag.
  bool hasAlias = false;
  for (size_t i = 2; i < tokens.size();) {
    std::string keyword = Lower(tokens[i]);
    std::string value;
    if (keyword == "type") {
      if (MCIERROR err = TakeValue(tokens, i, value)) return err;
      if (Lower(value) != "mpegvideo") return MCIERR_INVALID_DEVICE_NAME;
    } else if (keyword == "alias") {
      if (MCIERROR err = TakeValue(tokens, i, cmd.alias)) return err;
      hasAlias = true;
    } else if (keyword == "after") {
      if (MCIERROR err = TakeValue(tokens, i, cmd.follows)) return err;
    } else {
      return MCIERR_UNRECOGNIZED_KEYWORD;
    }
  }
  return hasAlias ? 0 : MCIERR_MISSING_PARAMETER;
}

MCIERROR ParsePlay(const std::vector<std::string>& tokens, MciCommand& cmd) {
  for (size_t i = 2; i < tokens.size();) {
    std::string keyword = Lower(tokens[i]);
    if (keyword == "from") {
      if (MCIERROR err = TakeNumber(tokens, i, cmd.fromMs)) return err;
      cmd.hasFrom = true;
    } else if (keyword == "to") {
      if (MCIERROR err = TakeNumber(tokens, i, cmd.toMs)) return err;
      cmd.hasTo = true;
    } else {
      return MCIERR_UNRECOGNIZED_KEYWORD;
    }
  }
  // Equal ends pass: from 3000 to 3000 is accepted, from 3000 to 2999 is not.
  if (cmd.hasFrom && cmd.hasTo && cmd.toMs < cmd.fromMs) return MCIERR_OUTOFRANGE;
  return 0;
}

MCIERROR ParseStatus(const std::vector<std::string>& tokens, MciCommand& cmd) {
  // The flags are gone by now, so a valid status has exactly three tokens: verb, alias and item.
  if (tokens.size() < 3) return MCIERR_MISSING_PARAMETER;
  if (tokens.size() > 3) return MCIERR_UNRECOGNIZED_KEYWORD;
  std::string item = Lower(tokens[2]);
  if (item == "position")
    cmd.item = MciStatusItem::Position;
  else if (item == "length")
    cmd.item = MciStatusItem::Length;
  else if (item == "volume")
    cmd.item = MciStatusItem::Volume;
  else if (item == "mode")
    cmd.item = MciStatusItem::Mode;
  else
    return MCIERR_UNRECOGNIZED_KEYWORD;
  return 0;
}

// A signed whole number of hundredths of a dB within [low, high].
MCIERROR TakeCentiDb(const std::vector<std::string>& tokens, size_t& i, int32_t low, int32_t high,
                     int32_t& value) {
  std::string text;
  if (MCIERROR err = TakeValue(tokens, i, text)) return err;
  // TakeValue refuses an empty value, so text[0] exists. A lone sign leaves an empty string, which
  // ParseNumber rejects.
  const bool negative = text[0] == '-';
  uint32_t magnitude = 0;
  if (MCIERROR err = ParseNumber(negative || text[0] == '+' ? text.substr(1) : text, magnitude)) return err;
  // Bounds the magnitude before the cast to int32_t: 4294967295 would otherwise become -1 and pass
  // the range check below.
  if (magnitude > 100000) return MCIERR_OUTOFRANGE;
  value = negative ? -int32_t(magnitude) : int32_t(magnitude);
  return value < low || value > high ? MCIERR_OUTOFRANGE : 0;
}

// setaudio <alias> gain to <centi-dB> | equalizer on|off | band <1-10> to <centi-dB>
MCIERROR ParseToneAudio(const std::vector<std::string>& tokens, MciCommand& cmd) {
  const std::string item = Lower(tokens[2]);
  size_t i = 3;
  if (item == "equalizer") {
    cmd.audio = MciAudioItem::Equalizer;
    if (tokens.size() < 4) return MCIERR_MISSING_PARAMETER;
    const std::string state = Lower(tokens[3]);
    if (state != "on" && state != "off") return MCIERR_UNRECOGNIZED_KEYWORD;
    cmd.equalizerOn = state == "on";
    return tokens.size() == 4 ? 0 : MCIERR_UNRECOGNIZED_KEYWORD;
  }
  int32_t low = kMciMinGainCentiDb, high = kMciMaxGainCentiDb;
  if (item == "band") {
    cmd.audio = MciAudioItem::Band;
    // Steps back onto the word band so that TakeNumber reads the token after it. For setaudio a
    // band 3 to -600, i goes from 2 to 4, the place of the word to; TakeCentiDb then leaves it at
    // 6, the token count.
    --i;
    if (MCIERROR err = TakeNumber(tokens, i, cmd.band)) return err;
    if (cmd.band < 1 || cmd.band > 10) return MCIERR_OUTOFRANGE;
    low = kMciMinBandCentiDb;
    high = kMciMaxBandCentiDb;
  } else {
    cmd.audio = MciAudioItem::Gain;
  }
  if (i >= tokens.size()) return MCIERR_MISSING_PARAMETER;
  if (Lower(tokens[i]) != "to") return MCIERR_UNRECOGNIZED_KEYWORD;
  if (MCIERROR err = TakeCentiDb(tokens, i, low, high, cmd.centiDb)) return err;
  return i == tokens.size() ? 0 : MCIERR_UNRECOGNIZED_KEYWORD;
}

MCIERROR ParseSetAudio(const std::vector<std::string>& tokens, MciCommand& cmd) {
  if (tokens.size() < 3) return MCIERR_MISSING_PARAMETER;
  const std::string item = Lower(tokens[2]);
  if (item == "gain" || item == "equalizer" || item == "band") return ParseToneAudio(tokens, cmd);
  if (item != "volume") return MCIERR_UNRECOGNIZED_KEYWORD;
  if (tokens.size() < 4) return MCIERR_MISSING_PARAMETER;
  if (Lower(tokens[3]) != "to") return MCIERR_UNRECOGNIZED_KEYWORD;
  // The word to serves as the keyword here: TakeNumber reads token 4 and leaves i at 5, so a
  // higher token count means trailing words. cmd.audio keeps its default, Volume.
  size_t i = 3;
  if (MCIERROR err = TakeNumber(tokens, i, cmd.volume)) return err;
  if (i != tokens.size()) return MCIERR_UNRECOGNIZED_KEYWORD;
  return cmd.volume > 1000 ? MCIERR_OUTOFRANGE : 0;
}

// `set <alias> speed to N`, N per mille as MCI's own; pitch is kept.
MCIERROR ParseSet(const std::vector<std::string>& tokens, MciCommand& cmd) {
  if (tokens.size() < 3) return MCIERR_MISSING_PARAMETER;
  if (Lower(tokens[2]) != "speed") return MCIERR_UNRECOGNIZED_KEYWORD;
  if (tokens.size() < 4) return MCIERR_MISSING_PARAMETER;
  if (Lower(tokens[3]) != "to") return MCIERR_UNRECOGNIZED_KEYWORD;
  size_t i = 3;
  if (MCIERROR err = TakeNumber(tokens, i, cmd.speed)) return err;
  if (i != tokens.size()) return MCIERR_UNRECOGNIZED_KEYWORD;
  // 1000 is the normal rate, so the range runs from a quarter of it to four times it, both ends
  // included.
  return cmd.speed < MinMciSpeed || cmd.speed > MaxMciSpeed ? MCIERR_OUTOFRANGE : 0;
}

MCIERROR ParseVerb(const std::string& word, MciVerb& verb) {
  static const struct {
    const char* name;
    MciVerb verb;
  } verbs[] = {
      {"open", MciVerb::Open},   {"close", MciVerb::Close},   {"play", MciVerb::Play},
      {"pause", MciVerb::Pause}, {"status", MciVerb::Status}, {"setaudio", MciVerb::SetAudio},
      {"set", MciVerb::Set},
  };
  std::string lower = Lower(word);
  for (const auto& v : verbs) {
    if (lower == v.name) {
      verb = v.verb;
      return 0;
    }
  }
  return MCIERR_UNRECOGNIZED_COMMAND;
}

// `notify` and `wait` may follow the device name anywhere.
void TakeFlags(std::vector<std::string>& tokens, MciCommand& cmd) {
  // Starts behind the device name, so a device may itself be called notify. After an erase the
  // next token has moved to i, so i stays put; in play a notify wait, stepping on would skip wait.
  for (size_t i = 2; i < tokens.size();) {
    std::string word = Lower(tokens[i]);
    if (word == "notify" || word == "wait") {
      (word == "notify" ? cmd.notify : cmd.wait) = true;
      tokens.erase(tokens.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

}  // namespace

std::string MciAliasKey(std::string_view alias) { return Lower(alias); }

MCIERROR ParseMciCommand(std::string_view text, MciCommand& out) {
  std::vector<std::string> tokens;
  if (MCIERROR err = Tokenize(text, tokens)) return err;
  if (tokens.empty()) return MCIERR_MISSING_COMMAND_STRING;
  MciCommand cmd;
  if (MCIERROR err = ParseVerb(tokens[0], cmd.verb)) return err;
  // Must come before the verb's parser, which counts tokens and rejects words it does not know.
  TakeFlags(tokens, cmd);
  if (tokens.size() < 2 || tokens[1].empty()) return MCIERR_MISSING_PARAMETER;
  cmd.alias = tokens[1];
  MCIERROR err = 0;
  switch (cmd.verb) {
    case MciVerb::Open:
      err = ParseOpen(tokens, cmd);
      break;
    case MciVerb::Play:
      err = ParsePlay(tokens, cmd);
      break;
    case MciVerb::Status:
      err = ParseStatus(tokens, cmd);
      break;
    case MciVerb::SetAudio:
      err = ParseSetAudio(tokens, cmd);
      break;
    case MciVerb::Set:
      err = ParseSet(tokens, cmd);
      break;
    case MciVerb::Close:
    case MciVerb::Pause:
      if (tokens.size() > 2) err = MCIERR_UNRECOGNIZED_KEYWORD;
      break;
  }
  if (err) return err;
  // cmd is built aside and moved out only here, so a failed parse leaves the caller's record
  // untouched.
  out = std::move(cmd);
  return 0;
}
