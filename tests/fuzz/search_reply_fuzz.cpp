// Reads any bytes as a song search reply into the result table.
#include <cstddef>
#include <cstdint>
#include <string>
#include "service/search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t count = FillResults(std::string(reinterpret_cast<const char*>(data), size));
  if (count < 0 || count > MaxResultRows || count != ResultCount) __builtin_trap();
  return 0;
}
