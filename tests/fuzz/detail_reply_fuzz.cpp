// Reads any bytes as a song detail reply.
#include <cstddef>
#include <cstdint>
#include <string>
#include "service/song_detail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParseSongDetail(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
