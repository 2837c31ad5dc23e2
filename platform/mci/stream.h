// One open MCI device: a GStreamer pipeline for one address. Used from one
// thread at a time (opened or reopened on a work item, used on the GUI thread
// in between); GStreamer's streaming threads stay inside. Bus messages (end of
// stream, errors) are read whenever the device is asked something; the end of
// stream and fatal errors also answer the device's pending notify at once,
// a stream whose source broke with MCI_NOTIFY_FAILURE.
//
// The MP3 chain joins its streams: source, parser and decoder of each are one
// branch into a `concat`, so a next stream prepared while one plays (a
// follower) starts on the sample after the current one's last. The parser
// trims the encoder's delay and padding the LAME header names.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "platform/mci/gst_ref.h"
#include "platform/mci/notice.h"
#include "platform/win32_types.h"

// GStreamer with what the MP3 chain needs, loaded once by whichever thread
// asks first (the others wait for it); false if it cannot load.
bool LoadSoundLibraries();

enum class MciMode { Stopped, Playing, Paused };
enum class Chain;

struct BusWatch;

class MciStream {
 public:
  // Builds the pipeline and waits, bounded, until it is ready to play.
  static MCIERROR Open(const std::string& address, std::shared_ptr<MciNotice> notice,
                       std::unique_ptr<MciStream>& out);
  ~MciStream();
  MciStream(const MciStream&) = delete;
  MciStream& operator=(const MciStream&) = delete;

  // The stream broke, or its server refused a seek: it must be opened anew
  // (Reopen, which waits for the network) before it can play again.
  bool NeedsReopen();
  // The server refused a seek while playing: the player believes it plays,
  // so the stream is reopened and played from its start at once.
  bool SeekWasRefused();
  MCIERROR Reopen();
  // Never waits for the network: a seek is reported at its target until done.
  MCIERROR Play(bool hasFrom, uint32_t fromMs, bool hasTo, uint32_t toMs);
  MCIERROR Pause();
  int64_t PositionMs();
  int64_t LengthMs();
  MciMode Mode();
  bool Ended();  // at the end of the stream or of the `to`
  void SetVolume(uint32_t level);
  uint32_t Volume() const { return level_; }

  // The follower: built at once (its source reads on its own thread);
  // `notice` hears when its first audio is decoded, or that it failed. Only
  // the MP3 chain has one, and one at a time.
  MCIERROR PrepareFollower(const std::string& address, std::shared_ptr<MciNotice> notice);
  // It plays right after the current stream; `notice` (re-armed by the
  // caller) hears MCI_NOTIFY_SUCCESSFUL when it reaches the sink, and the
  // device is then that stream. Refused before it is ready, once it failed,
  // and once the current stream has ended.
  MCIERROR JoinFollower();
  void DropFollower();
  // The follower `notice` stands for is still waiting to be heard.
  bool HasFollower(const MciNotice* notice);
  int64_t FollowerLengthMs();

 private:
  MciStream(GstElementRef pipeline, GstBusRef bus, GstElementRef volume, std::shared_ptr<BusWatch> watch);
  void SwitchToFollower();
  void RemoveBranch(GstElementRef& branch);
  static std::unique_ptr<MciStream> Build(Chain chain, const std::string& uri,
                                          const std::shared_ptr<MciNotice>& notice);
  MCIERROR Preroll();
  MCIERROR Restart();
  void TearDown();
  bool Seek(int64_t startMs, int64_t stopMs);
  void PollBus();
  void HandleMessage(GstMessage* message);
  void QueryPosition();
  void SettleSeek();

  GstElementRef pipeline_;
  GstBusRef bus_;
  GstElementRef volume_;  // in front of the sink
  std::shared_ptr<BusWatch> watch_;
  GstElementRef concat_;      // the MP3 chain's join; null in the generic chain
  GstElementRef branch_;      // the branch heard now (MP3 chain)
  GstElementRef follower_;    // the branch that follows it, while there is one
  gulong followerProbe_ = 0;  // holds its first audio until it is joined
  bool followerJoined_ = false;
  int switchesSeen_ = 0;  // followers heard, as read from the bus
  MciMode mode_ = MciMode::Stopped;
  uint32_t level_ = 1000;
  int64_t lengthMs_ = 0;        // last duration the pipeline reported
  int64_t lastPositionMs_ = 0;  // answered while the pipeline is down
  int64_t stopMs_ = -1;         // the `to` of the running play, or -1
  bool ended_ = false;          // reached the end, the `to`, or a break
  int64_t endMs_ = 0;
  bool broken_ = false;   // the source failed: what it delivered plays out
  bool down_ = false;     // torn down after an error
  bool fresh_ = false;    // reopened, not played yet: at its start
  int endsSeen_ = 0;      // ends of stream read from the bus
  bool seekable_ = true;  // false once the server refused a seek
  bool seekRefused_ = false;
  bool seekPending_ = false;  // a seek not yet completed: report its target
  bool seekDone_ = false;     // a seek's completion was read since the last seek
  int64_t seekTargetMs_ = 0;
  uint32_t seekSeqnum_ = 0;
  uint64_t seekSentAt_ = 0;  // monotonic ns
};
