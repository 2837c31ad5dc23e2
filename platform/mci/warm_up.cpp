/*
 * Loads the sound libraries on one static worker thread, which stays joinable even after
 * finishing, so later calls start nothing.
 */
#include "platform/mci/warm_up.h"

#include <thread>
#include "platform/mci/stream.h"

namespace {

struct Worker {
  std::thread thread;
  ~Worker() {
    if (thread.joinable()) thread.join();
  }
};

}  // namespace

void WarmUpSoundDevice() {
  static Worker worker;
  if (worker.thread.joinable()) return;
  worker.thread = std::thread([] { LoadSoundLibraries(); });
}
