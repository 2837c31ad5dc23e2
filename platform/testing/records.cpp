// What the layer did, as tests read it: the sound device's commands, the
// message boxes and the live GDI objects.
#include <string>
#include <vector>
#include "platform/gdi/objects.h"
#include "platform/observers.h"
#include "platform/testing/testing.h"

namespace platform_testing {
namespace {

std::vector<std::string>& CommandLog() {
  static std::vector<std::string> log;
  return log;
}

std::vector<MessageBoxRecord>& BoxLog() {
  static std::vector<MessageBoxRecord> log;
  return log;
}

void RecordCommand(const char* command) { CommandLog().emplace_back(command); }
void RecordBox(const char* text, const char* caption, UINT type) {
  BoxLog().push_back({text, caption, type});
}

// Boxes can come at start-up, before a test asks for them.
const bool kBoxesRecorded = (observers::SetMessageBoxObserver(RecordBox), true);

}  // namespace

const std::vector<std::string>& MciLog() { return CommandLog(); }

void ClearMciLog() {
  CommandLog().clear();
  observers::SetMciCommandObserver(RecordCommand);
}

const std::vector<MessageBoxRecord>& MessageBoxes() { return BoxLog(); }
void ClearMessageBoxes() { BoxLog().clear(); }

int LiveGdiObjects() { return gdi::LiveObjectCount(); }

}  // namespace platform_testing
