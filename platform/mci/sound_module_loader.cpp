// The program's side of sonabri-sound.so: the MCI calls and the warm-up load
// the module on first use and hand over to it. The module calls back only
// PostMessageA and QueueUserWorkItem, which the program exports for it.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include "platform/mci/command.h"
#include "platform/mci/mci.h"
#include "platform/mci/sound_module.h"
#include "platform/mci/warm_up.h"

// Set by the build from the install layout (bin/ to the module's folder).
#ifndef SONABRI_SOUND_MODULE_FROM_BIN
#define SONABRI_SOUND_MODULE_FROM_BIN "../lib/sonabri"
#endif

namespace {

constexpr char kModuleName[] = "sonabri-sound.so";

// Where it is installed, else beside the program (the build folder).
std::string ModulePath() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return kModuleName;
  std::filesystem::path installed = (program.parent_path() / SONABRI_SOUND_MODULE_FROM_BIN / kModuleName);
  if (access(installed.c_str(), R_OK) == 0) return installed.lexically_normal().string();
  return (program.parent_path() / kModuleName).string();
}

const SoundModule* LoadModule() {
  std::string path = ModulePath();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto entry =
      handle ? reinterpret_cast<const SoundModule* (*)()>(dlsym(handle, "SonabriSoundModule")) : nullptr;
  if (!entry) {
    std::fprintf(stderr, "sonabri: no sound device: %s\n", dlerror());
    return nullptr;
  }
  return entry();
}

std::atomic<const SoundModule*> Loaded{nullptr};

// Loaded once, by whichever thread asks first; the others wait for it.
const SoundModule* Module() {
  static const SoundModule* const module = [] {
    const SoundModule* m = LoadModule();
    Loaded.store(m, std::memory_order_release);
    return m;
  }();
  return module;
}

// Until the module is loaded no device can be open, so only an open needs
// it: the player asks the device's volume to paint its first frame.
MCIERROR AnswerWithoutDevices(LPCSTR command) {
  if (!command) return MCIERR_MISSING_COMMAND_STRING;
  MciCommand cmd;
  if (MCIERROR err = ParseMciCommand(command, cmd)) return err;
  return cmd.verb == MciVerb::Open ? 0 : MCIERR_INVALID_DEVICE_NAME;
}

struct Worker {
  std::thread thread;
  ~Worker() {
    if (thread.joinable()) thread.join();
  }
};

}  // namespace

MCIERROR mciSendStringA(LPCSTR command, LPSTR reply, UINT replySize, HWND callback) {
  if (!Loaded.load(std::memory_order_acquire)) {
    if (MCIERROR err = AnswerWithoutDevices(command)) return err;
  }
  const SoundModule* module = Module();
  return module ? module->sendString(command, reply, replySize, callback) : MCIERR_CANNOT_LOAD_DRIVER;
}

MCIDEVICEID mciGetDeviceIDA(LPCSTR alias) {
  const SoundModule* module = Loaded.load(std::memory_order_acquire);
  return module ? module->deviceId(alias) : 0;
}

void WarmUpSoundDevice() {
  static Worker worker;
  if (worker.thread.joinable()) return;
  worker.thread = std::thread([] {
    if (const SoundModule* module = Module()) module->loadLibraries();
  });
}
