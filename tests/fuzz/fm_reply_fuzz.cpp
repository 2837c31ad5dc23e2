// Reads any bytes as a personal FM reply.
#include <cstddef>
#include <cstdint>
#include <string>
#include "service/search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<Song> songs = ReadFmSongs(std::string(reinterpret_cast<const char*>(data), size));
  if (songs.size() > size_t(MaxResultRows)) __builtin_trap();
  return 0;
}
