// mciSendStringA: the command strings the player sends, over GStreamer streams
// kept by alias. `open ... notify` opens on a work item and answers with
// MM_MCINOTIFY when the stream is ready or has failed; `play ... notify`
// answers when the stream ends (MCI_NOTIFY_FAILURE when it broke). A pending
// notify hears MCI_NOTIFY_SUPERSEDED when a later command asks to be notified
// instead, and MCI_NOTIFY_ABORTED when pause, close or a play with a new range
// takes its end away. No command but a plain `open` waits for the network: a
// play on a stream that must be opened anew hands it to a work item of the
// device (a job), which reopens it and then plays or pauses it as the last
// commands said; until the job hands it back, status answers what those
// commands asked for.
//
// A follower is a stream prepared to play right after another device's
// stream, in its pipeline, without a gap: `open "<url>" ... alias <next>
// after <alias> notify` (notify: its first audio is ready, or it failed),
// then `play <next> notify` joins it (notify: it is heard; from then on
// <alias> is that stream, its pending play notify waits for that stream's
// end, and <next> is gone). `status <next> length` answers its length;
// `close <next>` gives it up, as does closing <alias> or its being opened anew.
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

// What a reopen does once the stream is ready: the play or pause the GUI
// thread asked for last, and the volume. `serial` counts the changes.
struct Order {
  bool play = true;
  bool hasFrom = false;
  bool hasTo = false;
  uint32_t fromMs = 0;
  uint32_t toMs = 0;
  uint32_t level = 1000;
  unsigned serial = 0;
};

// Work that waits for the network, on a work item of the device: an open, or
// the reopen of a stream that broke or whose server refused a seek. The job
// owns the stream until the GUI thread takes it over; a job given up meanwhile
// (closed) drops its stream there.
struct DeviceJob {
  std::mutex lock;
  bool done = false;
  bool abandoned = false;
  MCIERROR result = 0;
  std::unique_ptr<MciStream> stream;
  std::shared_ptr<MciNotice> notice;
  // An open: its address and where its notify goes.
  std::string address;
  HWND callback = nullptr;
  MCIDEVICEID device = 0;
  // A reopen: what it then does, and what status answers until then.
  bool reopen = false;
  Order order;
  StreamTone tone;  // the stream's, as the commands meanwhile set it
  int64_t lengthMs = 0;
};

struct Device {
  MCIDEVICEID id = 0;
  std::string leader;  // a follower: the alias key of the device it follows
  std::shared_ptr<MciNotice> notice;
  std::unique_ptr<MciStream> stream;  // null while a job holds it
  std::shared_ptr<DeviceJob> job;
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
  std::unique_ptr<std::shared_ptr<DeviceJob>> owned(static_cast<std::shared_ptr<DeviceJob>*>(context));
  DeviceJob& job = **owned;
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

// A `setaudio` of the stream's tone changes one part of it.
StreamTone WithAudio(StreamTone tone, const MciCommand& cmd) {
  if (cmd.audio == MciAudioItem::Gain) tone.gainCentiDb = cmd.centiDb;
  if (cmd.audio == MciAudioItem::Equalizer) tone.equalizerOn = cmd.equalizerOn;
  if (cmd.audio == MciAudioItem::Band) tone.bandsCentiDb[cmd.band - 1] = cmd.centiDb;
  return tone;
}

void SetAudio(MciStream& stream, const MciCommand& cmd) {
  if (cmd.audio == MciAudioItem::Volume)
    stream.SetVolume(cmd.volume);
  else
    stream.SetTone(WithAudio(stream.Tone(), cmd));
}

MCIERROR Apply(MciStream& stream, const Order& order, const StreamTone& tone) {
  stream.SetVolume(order.level);
  stream.SetTone(tone);
  if (!order.play) return stream.Pause();
  return stream.Play(order.hasFrom, order.fromMs, order.hasTo, order.toMs);
}

// Reopens, then carries out the orders given meanwhile until none is new. A
// failure answers the play's notify.
DWORD RunReopen(LPVOID context) {
  std::unique_ptr<std::shared_ptr<DeviceJob>> owned(static_cast<std::shared_ptr<DeviceJob>*>(context));
  DeviceJob& job = **owned;
  std::unique_ptr<MciStream> stream;
  Order order;
  StreamTone tone;
  {
    std::lock_guard<std::mutex> guard(job.lock);
    stream = std::move(job.stream);
    order = job.order;
    tone = job.tone;
  }
  MCIERROR result = stream->Reopen();
  for (;;) {
    if (!result) result = Apply(*stream, order, tone);
    std::lock_guard<std::mutex> guard(job.lock);
    if (job.abandoned) return 0;
    if (job.order.serial != order.serial && !result) {
      order = job.order;
      tone = job.tone;
      continue;
    }
    job.done = true;
    job.result = result;
    job.stream = std::move(stream);
    break;
  }
  if (result) job.notice->Answer(MCI_NOTIFY_FAILURE);
  return 0;
}

// A finished job's stream becomes the device's again; a failed open frees the
// alias. False when the device is gone.
bool TakeFinishedJob(DeviceMap::iterator found) {
  std::shared_ptr<DeviceJob> job = found->second.job;
  if (!job) return true;
  std::lock_guard<std::mutex> guard(job->lock);
  if (!job->done) return true;
  if (job->result && !job->reopen) {
    Devices.erase(found);
    return false;
  }
  found->second.stream = std::move(job->stream);
  found->second.job.reset();
  return true;
}

MciStream* LeaderStream(const Device& follower);

// A follower no longer waiting (heard, dropped, or its leader gone) frees its alias.
DeviceMap::iterator FindDevice(const std::string& alias) {
  auto found = Devices.find(MciAliasKey(alias));
  if (found == Devices.end()) return found;
  if (!found->second.leader.empty()) {
    MciStream* leader = LeaderStream(found->second);
    if (leader && leader->HasFollower(found->second.notice.get())) return found;
    Devices.erase(found);
    return Devices.end();
  }
  if (!TakeFinishedJob(found)) return Devices.end();
  return found;
}

MciStream* LeaderStream(const Device& follower) {
  auto leader = Devices.find(follower.leader);
  if (leader == Devices.end() || !TakeFinishedJob(leader)) return nullptr;
  return leader->second.stream.get();
}

bool QueueJob(Device& device, std::shared_ptr<DeviceJob> job, LPTHREAD_START_ROUTINE run) {
  auto* context = new std::shared_ptr<DeviceJob>(job);
  if (!QueueUserWorkItem(run, context, WT_EXECUTELONGFUNCTION)) {
    delete context;
    return false;
  }
  device.job = std::move(job);
  return true;
}

MCIERROR StartOpen(Device& device, const MciCommand& cmd, HWND callback) {
  auto job = std::make_shared<DeviceJob>();
  job->address = cmd.address;
  job->notice = device.notice;
  job->callback = callback;
  job->device = device.id;
  return QueueJob(device, std::move(job), RunOpen) ? 0 : MCIERR_OUT_OF_MEMORY;
}

// The stream goes to a job that reopens it, then plays it from `order`.
MCIERROR StartReopen(Device& device, Order order) {
  auto job = std::make_shared<DeviceJob>();
  job->notice = device.notice;
  job->reopen = true;
  job->lengthMs = device.stream->LengthMs();
  if (!order.hasFrom) {  // a plain play goes on where the stream broke
    order.hasFrom = true;
    order.fromMs = static_cast<uint32_t>(device.stream->PositionMs());
  }
  order.level = device.stream->Volume();
  job->order = order;
  job->tone = device.stream->Tone();
  device.stream->DropFollower();
  job->stream = std::move(device.stream);
  if (QueueJob(device, job, RunReopen)) return 0;
  device.stream = std::move(job->stream);
  return MCIERR_OUT_OF_MEMORY;
}

// The server refused a seek: the stream starts over from its beginning, as
// the player believes it plays.
void RecoverFromRefusedSeek(Device& device) {
  if (device.stream && device.stream->SeekWasRefused()) StartReopen(device, Order{.hasFrom = true});
}

// Prepared at once; the follower's source reads on its own thread.
MCIERROR OpenFollower(Device& device, const MciCommand& cmd, HWND callback) {
  auto leader = FindDevice(cmd.follows);
  if (leader == Devices.end() || !leader->second.leader.empty()) return MCIERR_INVALID_DEVICE_NAME;
  if (!leader->second.stream) return MCIERR_DEVICE_NOT_READY;
  if (cmd.notify) device.notice->Arm(callback);
  if (MCIERROR err = leader->second.stream->PrepareFollower(cmd.address, device.notice)) {
    device.notice->Disarm();
    return err;
  }
  device.leader = leader->first;
  return 0;
}

MCIERROR OpenAlias(const MciCommand& cmd, HWND callback) {
  if (FindDevice(cmd.alias) != Devices.end()) return MCIERR_DUPLICATE_ALIAS;
  Device device;
  device.id = ++LastDeviceId;
  device.notice = std::make_shared<MciNotice>(device.id);
  if (!cmd.follows.empty()) {
    if (MCIERROR err = OpenFollower(device, cmd, callback)) return err;
  } else if (cmd.notify && !cmd.wait) {
    if (MCIERROR err = StartOpen(device, cmd, callback)) return err;
  } else {
    if (MCIERROR err = MciStream::Open(cmd.address, device.notice, device.stream)) return err;
    if (cmd.notify) Notify(callback, MCI_NOTIFY_SUCCESSFUL, device.id);
  }
  Devices[MciAliasKey(cmd.alias)] = std::move(device);
  return 0;
}

// Closing a device still opening gives its open up: that notify is aborted.
// Its follower goes with it.
void CloseDevice(DeviceMap::iterator found) {
  Device& device = found->second;
  if (!device.leader.empty()) {
    if (MciStream* leader = LeaderStream(device)) leader->DropFollower();
    device.notice->Answer(MCI_NOTIFY_ABORTED);
    Devices.erase(found);
    return;
  }
  std::erase_if(Devices, [&](const auto& other) { return other.second.leader == found->first; });
  if (std::shared_ptr<DeviceJob> job = device.job) {
    std::lock_guard<std::mutex> guard(job->lock);
    job->abandoned = true;
    if (!job->reopen) Notify(job->callback, MCI_NOTIFY_ABORTED, device.id);
  }
  device.notice->Answer(MCI_NOTIFY_ABORTED);
  Devices.erase(found);
}

MCIERROR Play(Device& device, const MciCommand& cmd, HWND callback) {
  if (cmd.notify)
    device.notice->Arm(callback);
  else if (cmd.hasFrom || cmd.hasTo)
    device.notice->Answer(MCI_NOTIFY_ABORTED);
  MCIERROR err = 0;
  if (device.stream->NeedsReopen())
    err = StartReopen(
        device, Order{.hasFrom = cmd.hasFrom, .hasTo = cmd.hasTo, .fromMs = cmd.fromMs, .toMs = cmd.toMs});
  else
    err = device.stream->Play(cmd.hasFrom, cmd.fromMs, cmd.hasTo, cmd.toMs);
  if (err) {
    if (cmd.notify) device.notice->Disarm();
    return err;
  }
  // Already at its end: there is nothing more to wait for.
  if (cmd.notify && device.stream && device.stream->Ended()) device.notice->Answer(MCI_NOTIFY_SUCCESSFUL);
  return 0;
}

// While a job reopens the stream, commands change what it does next and
// status answers what they asked for.
MCIERROR ExecuteWhileReopening(Device& device, const MciCommand& cmd, HWND callback, std::string& answer) {
  DeviceJob& job = *device.job;
  std::lock_guard<std::mutex> guard(job.lock);
  Order& order = job.order;
  switch (cmd.verb) {
    case MciVerb::Play:
      if (cmd.notify)
        device.notice->Arm(callback);
      else if (cmd.hasFrom || cmd.hasTo)
        device.notice->Answer(MCI_NOTIFY_ABORTED);
      order.play = true;
      if (cmd.hasFrom || cmd.hasTo) {
        order.hasFrom = cmd.hasFrom || order.hasFrom;
        if (cmd.hasFrom) order.fromMs = cmd.fromMs;
        order.hasTo = cmd.hasTo;
        order.toMs = cmd.toMs;
      }
      break;
    case MciVerb::Pause:
      device.notice->Answer(MCI_NOTIFY_ABORTED);
      order.play = false;
      break;
    case MciVerb::SetAudio:
      if (cmd.audio == MciAudioItem::Volume)
        order.level = cmd.volume;
      else
        job.tone = WithAudio(job.tone, cmd);
      break;
    case MciVerb::Set:
      return MCIERR_DEVICE_NOT_READY;
    case MciVerb::Status:
      if (cmd.item == MciStatusItem::Position) answer = std::to_string(order.fromMs);
      if (cmd.item == MciStatusItem::Length) answer = std::to_string(job.lengthMs);
      if (cmd.item == MciStatusItem::Volume) answer = std::to_string(order.level);
      if (cmd.item == MciStatusItem::Mode) answer = ModeText(order.play ? MciMode::Playing : MciMode::Paused);
      return 0;
    case MciVerb::Open:
    case MciVerb::Close:
      return MCIERR_UNRECOGNIZED_COMMAND;
  }
  ++order.serial;
  return 0;
}

MCIERROR ExecuteOnFollower(Device& device, const MciCommand& cmd, HWND callback, std::string& answer) {
  MciStream* leader = LeaderStream(device);
  if (!leader) return MCIERR_DEVICE_NOT_READY;
  switch (cmd.verb) {
    case MciVerb::Play: {
      if (cmd.hasFrom || cmd.hasTo) return MCIERR_UNSUPPORTED_FUNCTION;
      if (cmd.notify) device.notice->Arm(callback);
      MCIERROR err = leader->JoinFollower();
      if (err && cmd.notify) device.notice->Disarm();
      return err;
    }
    case MciVerb::Status:
      if (cmd.item != MciStatusItem::Length) return MCIERR_UNSUPPORTED_FUNCTION;
      answer = std::to_string(leader->FollowerLengthMs());
      return 0;
    case MciVerb::SetAudio:  // its tone; the volume is its leader's
      if (cmd.audio == MciAudioItem::Volume) return MCIERR_UNSUPPORTED_FUNCTION;
      leader->SetFollowerTone(WithAudio(leader->FollowerTone(), cmd));
      return 0;
    default:
      return MCIERR_UNSUPPORTED_FUNCTION;
  }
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
  if (!device.leader.empty()) return ExecuteOnFollower(device, cmd, callback, answer);
  RecoverFromRefusedSeek(device);
  if (!device.stream && device.job->reopen) return ExecuteWhileReopening(device, cmd, callback, answer);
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
      SetAudio(stream, cmd);
      return 0;
    case MciVerb::Set:
      return stream.SetSpeed(cmd.speed);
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
