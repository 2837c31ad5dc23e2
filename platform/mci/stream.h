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
#include "platform/mci/stream_tone.h"
#include "platform/win32_types.h"

// GStreamer with what the MP3 chain needs, loaded once by whichever thread
// asks first (the others wait for it); false if it cannot load.
bool LoadSoundLibraries();

enum class MciMode { Stopped, Playing, Paused };
enum class Chain;

// The stream's life, one state at a time; NextState (stream.cpp) holds every
// move in one table. What moves it, and what the device answers:
//
//   Ready      prerolled, not playing, not at an end. `open` (its notify:
//              SUCCESSFUL once ready); a reopen that lands here.   mode stopped
//   Playing    `play`, plain or with `from`/`to`.                    mode playing
//   Paused     `pause` (it aborts the pending play notify).          mode paused
//   Ended      the end of the stream, the `to`, or where a broken source's
//              audio ran out, read from the bus: the streaming thread has
//              answered the play notify (SUCCESSFUL, or FAILURE when the
//              source broke). A plain `play` and `pause` do nothing here;
//              `play from` plays again.                             mode stopped
//   Down       the pipeline is torn down: an error that was not the source's
//              (the play notify heard FAILURE), or a reopen under way or
//              failed (then RunReopen answers FAILURE). Only a reopen leaves it:
//              `play` on it hands the stream to a work item.        mode stopped
//   DownEnded  Down, coming from Ended: it still reads as ended, and a
//              reopen lands in Ended again.                          mode stopped
//
//   event          Ready    Playing  Paused   Ended      Down   DownEnded
//   Play           Playing  Playing  Playing  Playing    -      -
//   Pause          Paused   Paused   Paused   -          -      -
//   End            Ended    Ended    Ended    Ended      -      -
//   Fatal          Down     Down     Down     Down       -      Down
//   Reopening      Down     Down     Down     DownEnded  -      -
//   Reopened       -        -        -        -          Ready  Ended
//   FollowerHeard  -        -        -        Ready      -      Down
//   ("-": stays)
//
// FollowerHeard: a joined follower (`play <next> notify`) reached the sink,
// its notify heard SUCCESSFUL, and the device is now its stream, from its
// start: the end, a fault and a pending reopen belong to the old stream.
//
// Beside the state, and independent of it:
// - the source's fault (a broken source may still play out, pause and end);
// - `fresh_`: reopened, not played yet, so the pipeline sits at its start
//   while the position reads where the stream was; the first play seeks
//   there (a reopened stream may be paused or at its end before that play);
// - `seekable_`: the server takes Range requests (false once it refused one);
// - the seek in flight (seekPending_, seekDone_) and its numbers;
// - the follower (follower_, followerJoined_).
enum class StreamState { Ready, Playing, Paused, Ended, Down, DownEnded };
enum class StreamEvent { Play, Pause, End, Fatal, Reopening, Reopened, FollowerHeard };

// What went wrong with the source: Broken (it failed; what it delivered plays
// out, the end then answers FAILURE, and the stream needs a reopen), or
// SeekRefused (the server refused a seek: the next command reopens it and
// plays from its start). The streaming threads keep one for the pending
// notify, the stream one for what it must do next.
enum class SourceFault { None, Broken, SeekRefused };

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
  // Per mille of the normal rate; the pitch is kept (scaletempo).
  MCIERROR SetSpeed(uint32_t speed);
  uint32_t Volume() const { return level_; }
  // The stream's own gain and equalizer (stream_tone.h), heard at once. A
  // follower has its own, taken from the stream's equalizer at 0 dB, and set
  // before its join so that its first sample has it.
  void SetTone(const StreamTone& tone);
  const StreamTone& Tone() const { return tone_; }
  void SetFollowerTone(const StreamTone& tone);
  const StreamTone& FollowerTone() const { return followerTone_; }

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
  void Move(StreamEvent event);
  bool IsDown() const { return state_ == StreamState::Down || state_ == StreamState::DownEnded; }
  bool AtEnd() const { return state_ == StreamState::Ended || state_ == StreamState::DownEnded; }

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
  StreamState state_ = StreamState::Ready;
  SourceFault fault_ = SourceFault::None;
  uint32_t level_ = 1000;
  StreamTone tone_;
  StreamTone followerTone_;
  double rate_ = 1.0;           // every seek's rate
  int64_t lengthMs_ = 0;        // last duration the pipeline reported
  int64_t lastPositionMs_ = 0;  // answered while the pipeline is down
  int64_t stopMs_ = -1;         // the `to` of the running play, or -1
  int64_t endMs_ = 0;           // answered while at the end
  bool fresh_ = false;          // reopened, not played yet: at its start
  int endsSeen_ = 0;            // ends of stream read from the bus
  bool seekable_ = true;        // false once the server refused a seek
  bool seekPending_ = false;    // a seek not yet completed: report its target
  bool seekDone_ = false;       // a seek's completion was read since the last seek
  int64_t seekTargetMs_ = 0;
  uint32_t seekSeqnum_ = 0;
  uint64_t seekSentAt_ = 0;  // monotonic ns
};
