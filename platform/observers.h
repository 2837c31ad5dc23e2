// Where tests may listen in on the layer. Every observer is null unless a test
// installs one (platform/testing/), so the shipped program records nothing.
#pragma once
#include "platform/win32_types.h"

namespace observers {

using MciCommandObserver = void (*)(const char* command);
using MessageBoxObserver = void (*)(const char* text, const char* caption, UINT type);

void SetMciCommandObserver(MciCommandObserver observer);  // every command string mciSendStringA gets
void SetMessageBoxObserver(MessageBoxObserver observer);  // every MessageBoxA

}  // namespace observers
