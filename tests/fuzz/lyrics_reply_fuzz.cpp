// Reads any bytes as a lyrics reply, then its texts as LRC, the bytes also as a file.
#include <cstddef>
#include <cstdint>
#include <string>
#include "service/lrc.h"
#include "service/lyrics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  LyricsReply reply = ParseLyricsReply(bytes);
  ReadLrc(reply.lyric, reply.translation);
  std::string text = LrcFileText(bytes);
  LrcLyrics lyrics = ReadLrc(text, text);
  for (size_t i = 1; i < lyrics.lines.size(); ++i) {
    if (lyrics.lines[i].timeMs < lyrics.lines[i - 1].timeMs) __builtin_trap();
  }
  return 0;
}
