// mciSendStringA: the command strings the player sends, over GStreamer streams
// kept by alias. `open ... notify` opens on a work item and answers with
// MM_MCINOTIFY when the stream is ready or has failed; `play ... notify`
// answers when the stream ends. A pending notify hears MCI_NOTIFY_SUPERSEDED
// when a later command asks to be notified instead, and MCI_NOTIFY_ABORTED
// when pause, close or a play with a new range takes its end away.
#include "platform/mci/mci.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "platform/kernel/kernel.h"
#include "platform/mci/command.h"
#include "platform/mci/notice.h"
#include "platform/mci/stream.h"
#include "platform/observers.h"
#include "platform/user/user.h"

namespace {

// An open running on a work item. The work item owns the stream until the GUI
// thread takes it over; a job given up meanwhile (closed) drops its stream.
struct OpenJob {
  std::mutex lock;
  bool done = false;
  bool abandoned = false;
  MCIERROR result = 0;
  std::unique_ptr<MciStream> stream;
  std::string address;
  std::shared_ptr<MciNotice> notice;
  HWND callback = nullptr;
  MCIDEVICEID device = 0;
};

struct Device {
  MCIDEVICEID id = 0;
  std::shared_ptr<MciNotice> notice;
  std::unique_ptr<MciStream> stream;  // null while opening
  std::shared_ptr<OpenJob> opening;
};

using DeviceMap = std::map<std::string, Device>;  // by MciAliasKey
DeviceMap Devices;
MCIDEVICEID LastDeviceId = 0;
observers::MciCommandObserver CommandObserver = nullptr;

const char* ModeText(MciMode mode) {
  switch (mode) {
    case MciMode::Playing:
      return "playing";
    case MciMode::Paused:
      return "paused";
    case MciMode::Stopped:
      break;
  }
  return "stopped";
}

std::string StatusText(MciStream& stream, MciStatusItem item) {
  switch (item) {
    case MciStatusItem::Position:
      return std::to_string(stream.PositionMs());
    case MciStatusItem::Length:
      return std::to_string(stream.LengthMs());
    case MciStatusItem::Volume:
      return std::to_string(stream.Volume());
    case MciStatusItem::Mode:
      return ModeText(stream.Mode());
    case MciStatusItem::None:
      break;
  }
  return "";
}

void Notify(HWND callback, WPARAM why, MCIDEVICEID device) {
  if (callback) PostMessageA(callback, MM_MCINOTIFY, why, static_cast<LPARAM>(device));
}

DWORD RunOpen(LPVOID context) {
  std::unique_ptr<std::shared_ptr<OpenJob>> owned(static_cast<std::shared_ptr<OpenJob>*>(context));
  OpenJob& job = **owned;
  std::unique_ptr<MciStream> stream;
  MCIERROR result = MciStream::Open(job.address, job.notice, stream);
  {
    std::lock_guard<std::mutex> guard(job.lock);
    if (job.abandoned) return 0;  // the stream goes down here, off the GUI thread
    job.done = true;
    job.result = result;
    job.stream = std::move(stream);
  }
  Notify(job.callback, result ? MCI_NOTIFY_FAILURE : MCI_NOTIFY_SUCCESSFUL, job.device);
  return 0;
}

// A finished open becomes the device's stream; a failed one frees the alias.
// False when the device is gone.
bool TakeFinishedOpen(DeviceMap::iterator found) {
  std::shared_ptr<OpenJob> job = found->second.opening;
  if (!job) return true;
  std::lock_guard<std::mutex> guard(job->lock);
  if (!job->done) return true;
  if (job->result) {
    Devices.erase(found);
    return false;
  }
  found->second.stream = std::move(job->stream);
  found->second.opening.reset();
  return true;
}

DeviceMap::iterator FindDevice(const std::string& alias) {
  auto found = Devices.find(MciAliasKey(alias));
  if (found != Devices.end() && !TakeFinishedOpen(found)) return Devices.end();
  return found;
}

MCIERROR StartOpen(Device& device, const MciCommand& cmd, HWND callback) {
  auto job = std::make_shared<OpenJob>();
  job->address = cmd.address;
  job->notice = device.notice;
  job->callback = callback;
  job->device = device.id;
  auto* context = new std::shared_ptr<OpenJob>(job);
  if (!QueueUserWorkItem(RunOpen, context, WT_EXECUTELONGFUNCTION)) {
    delete context;
    return MCIERR_OUT_OF_MEMORY;
  }
  device.opening = std::move(job);
  return 0;
}

MCIERROR OpenAlias(const MciCommand& cmd, HWND callback) {
  if (FindDevice(cmd.alias) != Devices.end()) return MCIERR_DUPLICATE_ALIAS;
  Device device;
  device.id = ++LastDeviceId;
  device.notice = std::make_shared<MciNotice>(device.id);
  if (cmd.notify && !cmd.wait) {
    if (MCIERROR err = StartOpen(device, cmd, callback)) return err;
  } else {
    if (MCIERROR err = MciStream::Open(cmd.address, device.notice, device.stream)) return err;
    if (cmd.notify) Notify(callback, MCI_NOTIFY_SUCCESSFUL, device.id);
  }
  Devices[MciAliasKey(cmd.alias)] = std::move(device);
  return 0;
}

// Closing a device still opening gives its open up: that notify is aborted.
void CloseDevice(DeviceMap::iterator found) {
  Device& device = found->second;
  if (std::shared_ptr<OpenJob> job = device.opening) {
    std::lock_guard<std::mutex> guard(job->lock);
    job->abandoned = true;
    Notify(job->callback, MCI_NOTIFY_ABORTED, device.id);
  }
  device.notice->Answer(MCI_NOTIFY_ABORTED);
  Devices.erase(found);
}

MCIERROR Play(Device& device, const MciCommand& cmd, HWND callback) {
  if (cmd.notify)
    device.notice->Arm(callback);
  else if (cmd.hasFrom || cmd.hasTo)
    device.notice->Answer(MCI_NOTIFY_ABORTED);
  if (MCIERROR err = device.stream->Play(cmd.hasFrom, cmd.fromMs, cmd.hasTo, cmd.toMs)) {
    if (cmd.notify) device.notice->Disarm();
    return err;
  }
  // Already at its end: there is nothing more to wait for.
  if (cmd.notify && device.stream->Ended()) device.notice->Answer(MCI_NOTIFY_SUCCESSFUL);
  return 0;
}

// Runs a parsed command; `answer` receives the reply text of a query.
MCIERROR Execute(const MciCommand& cmd, HWND callback, std::string& answer) {
  if (cmd.verb == MciVerb::Open) return OpenAlias(cmd, callback);
  auto found = FindDevice(cmd.alias);
  if (found == Devices.end()) return MCIERR_INVALID_DEVICE_NAME;
  Device& device = found->second;
  if (cmd.verb == MciVerb::Close) {
    MCIDEVICEID id = device.id;
    CloseDevice(found);
    if (cmd.notify) Notify(callback, MCI_NOTIFY_SUCCESSFUL, id);
    return 0;
  }
  if (!device.stream) return MCIERR_DEVICE_NOT_READY;
  MciStream& stream = *device.stream;
  switch (cmd.verb) {
    case MciVerb::Play:
      return Play(device, cmd, callback);
    case MciVerb::Pause:
      device.notice->Answer(MCI_NOTIFY_ABORTED);
      return stream.Pause();
    case MciVerb::Status:
      answer = StatusText(stream, cmd.item);
      return 0;
    case MciVerb::SetAudio:
      stream.SetVolume(cmd.volume);
      return 0;
    case MciVerb::Open:
    case MciVerb::Close:
      break;
  }
  return MCIERR_UNRECOGNIZED_COMMAND;
}

// The answer is cut to the buffer and always zero-terminated.
void WriteReply(const std::string& text, LPSTR reply, UINT replySize) {
  if (!reply || replySize == 0) return;
  size_t length = std::min<size_t>(text.size(), replySize - 1);
  std::memcpy(reply, text.data(), length);
  reply[length] = '\0';
}

}  // namespace

MCIERROR mciSendStringA(LPCSTR command, LPSTR reply, UINT replySize, HWND callback) {
  if (!command) return MCIERR_MISSING_COMMAND_STRING;
  if (CommandObserver) CommandObserver(command);
  MciCommand cmd;
  if (MCIERROR err = ParseMciCommand(command, cmd)) return err;
  std::string answer;
  if (MCIERROR err = Execute(cmd, callback, answer)) return err;
  WriteReply(answer, reply, replySize);
  // Commands that complete at once complete their notify at once.
  bool answeredLater = cmd.verb == MciVerb::Open || cmd.verb == MciVerb::Play || cmd.verb == MciVerb::Close;
  if (cmd.notify && !answeredLater)
    Notify(callback, MCI_NOTIFY_SUCCESSFUL, mciGetDeviceIDA(cmd.alias.c_str()));
  return 0;
}

MCIDEVICEID mciGetDeviceIDA(LPCSTR alias) {
  if (!alias) return 0;
  auto found = Devices.find(MciAliasKey(alias));
  return found == Devices.end() ? 0 : found->second.id;
}

void observers::SetMciCommandObserver(MciCommandObserver observer) { CommandObserver = observer; }
