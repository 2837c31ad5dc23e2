// Parses any text as an MCI command string.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include "platform/mci/command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MciCommand command;
  ParseMciCommand(std::string_view(reinterpret_cast<const char*>(data), size), command);
  return 0;
}
