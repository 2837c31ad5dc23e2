#include "platform/mci/stream.h"

#include <gst/base/gstbasesrc.h>
#include <gst/base/gsttypefindhelper.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>
#include "platform/mci/http_source.h"
#include "platform/mci/sink_times.h"

enum class Chain { Mp3, Generic };

// What the streaming threads tell the pending notify, and what they saw of the
// source (SourceFault): a broken source lets its stream play out, then ends it
// as a failure; a refused seek ends nothing, since the stream is reopened.
struct BusWatch {
  std::shared_ptr<MciNotice> notice;
  std::atomic<SourceFault> fault{SourceFault::None};
  std::atomic<int> ends{0};                                 // ends of stream the streaming threads have seen
  std::atomic<int> switches{0};                             // followers that reached the sink
  std::atomic<uint32_t> segmentSeqnum{GST_SEQNUM_INVALID};  // of the last segment sent to the output
  // A follower was heard and its segment has not reached the output yet: the
  // output still counts in the old stream's time.
  std::atomic<bool> switchUnplaced{false};
  // The follower, as the streaming threads see it: its errors are its own,
  // and once joined, the next stream start is its being heard.
  std::mutex lock;
  GstElement* followerBin = nullptr;  // the stream's, while it has one
  std::shared_ptr<MciNotice> followerNotice;
  bool followerReady = false;  // its first audio is decoded
  bool followerJoined = false;
  bool followerFailed = false;
};

namespace {

constexpr GstClockTime kOpenTimeout = 15 * GST_SECOND;
constexpr const char* kDefaultSink = "autoaudiosink";

// Only network and file addresses may be opened: an address never selects
// another kind of source.
bool AddressToUri(const std::string& address, std::string& uri) {
  if (!address.empty() && address[0] == '/') {
    gchar* converted = gst_filename_to_uri(address.c_str(), nullptr);
    if (!converted) return false;
    uri = converted;
    g_free(converted);
    return true;
  }
  if (!gst_uri_is_valid(address.c_str())) return false;
  gchar* protocol = gst_uri_get_protocol(address.c_str());
  std::string scheme = protocol ? protocol : "";
  g_free(protocol);
  if (scheme != "http" && scheme != "https" && scheme != "file") return false;
  uri = address;
  return true;
}

GstElementRef MakeAudioSink() {
  const char* description = std::getenv("SONABRI_AUDIO_SINK");
  if (!description || !*description) description = kDefaultSink;
  GError* error = nullptr;
  GstElementRef sink = AdoptElement(gst_parse_bin_from_description(description, TRUE, &error));
  if (error) {
    GErrorRef owned(error);
    g_printerr("sonabri: audio sink \"%s\": %s\n", description, error->message);
    if (!sink) return nullptr;
  }
  KeepSinkTimes(sink.get());
  return sink;
}

// The sound output: a volume element of our own before the configured sink.
// (playbin's soft volume leaks its volume element with every stream in 1.22.)
// scaletempo keeps the pitch when a seek's rate is not 1. The generic chain,
// which never joins, has its stream's tone here too.
GstElementRef MakeOutput(GstElementRef& volume, bool withTone) {
  GstElementRef sink = MakeAudioSink();
  volume = AdoptElement(gst_element_factory_make("volume", nullptr));
  GstElementRef convert = AdoptElement(gst_element_factory_make("audioconvert", nullptr));
  GstElementRef tempo = AdoptElement(gst_element_factory_make("scaletempo", nullptr));
  GstElementRef output = AdoptElement(gst_bin_new("output"));
  if (!sink || !volume || !convert || !tempo || !output) return nullptr;
  gst_bin_add_many(GST_BIN(output.get()), convert.get(), tempo.get(), volume.get(), sink.get(), nullptr);
  if (!gst_element_link_many(convert.get(), tempo.get(), volume.get(), sink.get(), nullptr)) return nullptr;
  GstElement* input = convert.get();
  if (withTone) {
    GstElementRef tone = MakeToneBin();
    if (!tone) return nullptr;
    gst_bin_add(GST_BIN(output.get()), GST_ELEMENT(gst_object_ref(tone.get())));
    if (!gst_element_link(tone.get(), convert.get())) return nullptr;
    input = tone.get();
  }
  GstPad* target = gst_element_get_static_pad(input, "sink");
  gst_element_add_pad(output.get(), gst_ghost_pad_new("sink", target));
  gst_object_unref(target);
  return output;
}

bool IsSourceError(GstMessage* message);

// Every stream tries the chain made for MP3 first, whatever its address says:
// the service's addresses end in ".mp3" for every format. What is not MP3
// fails there before it plays and gets the generic one.
std::vector<Chain> ChainsFor() { return {Chain::Mp3, Chain::Generic}; }

// Read as a file: pushed in order, oggdemux only estimates an Ogg's length and
// wavparse misses seeks.
GstElementRef MakeGenericPipeline(const std::string& uri, GstElement* output) {
  GstElementRef playbin = AdoptElement(gst_element_factory_make("playbin", nullptr));
  if (!playbin) return nullptr;
  g_object_set(playbin.get(), "uri", RandomAccessUri(uri).c_str(), "audio-sink", output, nullptr);
  gst_util_set_object_arg(G_OBJECT(playbin.get()), "flags", "audio");
  return playbin;
}

// The service's addresses all end in ".mp3", and the parser finds false frames
// in other formats: the stream's first bytes say what it is. An ID3 tag may
// hide anything and short data says nothing: the parser decides those.
bool MayBeMp3(GstObject* parent, GstBuffer* buffer) {
  GstCaps* caps = gst_type_find_helper_for_buffer(parent, buffer, nullptr);
  if (!caps) return true;
  const GstStructure* found = gst_caps_get_structure(caps, 0);
  int version = 0;
  const bool mp3 = gst_structure_has_name(found, "application/x-id3") ||
                   (gst_structure_has_name(found, "audio/mpeg") &&
                    gst_structure_get_int(found, "mpegversion", &version) && version == 1);
  gst_caps_unref(caps);
  return mp3;
}

// On the source's thread: a stream that is not MP3 fails the branch at once, as
// the parser would fail on a stream it cannot read, so its open tries the
// generic chain and a follower gives up. Nothing of it reaches the parser.
struct TypeCheck {
  GstElement* parser;  // the branch's, which outlives the probe
  bool refused = false;
};

GstPadProbeReturn RefuseWhatIsNotMp3(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  TypeCheck& check = *static_cast<TypeCheck*>(data);
  if (check.refused) return GST_PAD_PROBE_DROP;
  if (MayBeMp3(GST_OBJECT(pad), GST_PAD_PROBE_INFO_BUFFER(info))) return GST_PAD_PROBE_REMOVE;
  check.refused = true;
  GST_ELEMENT_ERROR(check.parser, STREAM, WRONG_TYPE, ("not an MP3 stream"), (nullptr));
  return GST_PAD_PROBE_DROP;
}

void CheckTheStreamIsMp3(GstElement* source, GstElement* parser) {
  GstPad* output = gst_element_get_static_pad(source, "src");
  gst_pad_add_probe(output, GST_PAD_PROBE_TYPE_BUFFER, RefuseWhatIsNotMp3, new TypeCheck{parser},
                    [](gpointer check) { delete static_cast<TypeCheck*>(check); });
  gst_object_unref(output);
}

// One MP3 stream: source, parser (which also reads the LAME header's delay
// and padding), decoder and the stream's tone, in a bin with the tone's
// output as its "src".
GstElementRef MakeMp3Branch(const std::string& uri) {
  GstElementRef branch = AdoptElement(gst_bin_new(nullptr));
  GstElement* source = gst_element_make_from_uri(GST_URI_SRC, uri.c_str(), nullptr, nullptr);
  if (!branch || !source) {
    if (source) gst_object_unref(gst_object_ref_sink(source));
    return nullptr;
  }
  gst_bin_add(GST_BIN(branch.get()), source);
  GstElement* previous = source;
  for (const char* factory : {"mpegaudioparse", "mpg123audiodec"}) {
    GstElement* element = gst_element_factory_make(factory, factory);
    if (!element) return nullptr;
    gst_bin_add(GST_BIN(branch.get()), element);
    if (!gst_element_link(previous, element)) return nullptr;
    if (previous == source) CheckTheStreamIsMp3(source, element);
    previous = element;
  }
  GstElementRef tone = MakeToneBin();
  if (!tone) return nullptr;
  gst_bin_add(GST_BIN(branch.get()), GST_ELEMENT(gst_object_ref(tone.get())));
  if (!gst_element_link(previous, tone.get())) return nullptr;
  previous = tone.get();
  GstPad* target = gst_element_get_static_pad(previous, "src");
  gst_element_add_pad(branch.get(), gst_ghost_pad_new("src", target));
  gst_object_unref(target);
  return branch;
}

// The branch, the join, the conversions a sink may need (they pass through
// when it takes the decoder's format), then the output.
GstElementRef MakeMp3Pipeline(const std::string& uri, GstElement* output, GstElementRef& concat,
                              GstElementRef& branch) {
  GstElementRef pipeline = AdoptElement(gst_pipeline_new(nullptr));
  branch = MakeMp3Branch(uri);
  concat = AdoptElement(gst_element_factory_make("concat", nullptr));
  if (!pipeline || !branch || !concat) return nullptr;
  gst_bin_add_many(GST_BIN(pipeline.get()), GST_ELEMENT(gst_object_ref(branch.get())),
                   GST_ELEMENT(gst_object_ref(concat.get())), nullptr);
  if (!gst_element_link(branch.get(), concat.get())) return nullptr;
  GstElement* previous = concat.get();
  for (const char* factory : {"audioconvert", "audioresample"}) {
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (!element) return nullptr;
    gst_bin_add(GST_BIN(pipeline.get()), element);
    if (!gst_element_link(previous, element)) return nullptr;
    previous = element;
  }
  gst_bin_add(GST_BIN(pipeline.get()), GST_ELEMENT(gst_object_ref(output)));
  if (!gst_element_link(previous, output)) return nullptr;
  return pipeline;
}

bool FromFollower(BusWatch& watch, GstMessage* message) {
  std::lock_guard<std::mutex> guard(watch.lock);
  return watch.followerBin &&
         gst_object_has_as_ancestor(GST_MESSAGE_SRC(message), GST_OBJECT(watch.followerBin));
}

// A follower's error is its own: it fails the follower, never the stream heard.
void FailFollower(BusWatch& watch) {
  std::shared_ptr<MciNotice> notice;
  {
    std::lock_guard<std::mutex> guard(watch.lock);
    watch.followerFailed = true;
    notice = watch.followerNotice;
  }
  if (notice) notice->Answer(MCI_NOTIFY_FAILURE);
}

// A joined follower's stream start reaching the sink is the moment it is heard.
bool SwitchedToFollower(BusWatch& watch) {
  std::shared_ptr<MciNotice> notice;
  {
    std::lock_guard<std::mutex> guard(watch.lock);
    if (!watch.followerJoined) return false;
    watch.followerJoined = false;
    watch.followerBin = nullptr;
    notice = std::move(watch.followerNotice);
    watch.fault = SourceFault::None;
    watch.switchUnplaced = true;
    ++watch.switches;
  }
  if (notice) notice->Answer(MCI_NOTIFY_SUCCESSFUL);
  return true;
}

bool IsRefusedSeek(GstMessage* message);

// The decoder's first output is the sound an open prerolls, which has passed
// the volume already: it stays one frame short, so a volume set between the
// open and the first play is heard at once. Playing, it aggregates.
void AggregateDecoderOutput(GstElement* branch) {
  if (!branch) return;
  if (GstElement* decoder = gst_bin_get_by_name(GST_BIN(branch), "mpg123audiodec")) {
    g_object_set(decoder, "min-latency", kDecoderOutputNs, nullptr);
    gst_object_unref(decoder);
  }
}

// Drops, on the streaming threads, every message nobody will read, so an
// unattended stream does not pile up its bus. A dropped message is ours to
// unref. The end, or an error that stops the stream, answers a pending notify.
GstBusSyncReply KeepWantedMessages(GstBus*, GstMessage* message, gpointer data) {
  BusWatch& watch = **static_cast<std::shared_ptr<BusWatch>*>(data);
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && FromFollower(watch, message)) {
    FailFollower(watch);
    gst_message_unref(message);
    return GST_BUS_DROP;
  }
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_STREAM_START:
      if (SwitchedToFollower(watch)) return GST_BUS_PASS;
      gst_message_unref(message);
      return GST_BUS_DROP;
    case GST_MESSAGE_EOS:
      ++watch.ends;
      if (watch.fault == SourceFault::None)
        watch.notice->Answer(MCI_NOTIFY_SUCCESSFUL);
      else if (watch.fault == SourceFault::Broken)
        watch.notice->Answer(MCI_NOTIFY_FAILURE);
      return GST_BUS_PASS;
    case GST_MESSAGE_ERROR:
      if (!IsSourceError(message))
        watch.notice->Answer(MCI_NOTIFY_FAILURE);
      else
        watch.fault = IsRefusedSeek(message) ? SourceFault::SeekRefused : SourceFault::Broken;
      return GST_BUS_PASS;
    case GST_MESSAGE_ASYNC_DONE:
      return GST_BUS_PASS;
    default:
      gst_message_unref(message);
      return GST_BUS_DROP;
  }
}

MCIERROR ErrorFromMessage(GstMessage* message) {
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  GErrorRef owned(error);
  if (error && error->domain == GST_RESOURCE_ERROR) return MCIERR_FILE_NOT_FOUND;
  return MCIERR_CANNOT_LOAD_DRIVER;
}

// A source that fails (a dropped connection, a read error) ends its stream
// after the error, so what it delivered before still plays out.
bool IsSourceError(GstMessage* message) { return GST_IS_BASE_SRC(GST_MESSAGE_SRC(message)); }

// A server that ignores Range requests breaks the source at the first seek.
bool IsRefusedSeek(GstMessage* message) {
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  GErrorRef owned(error);
  return error && g_error_matches(error, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_SEEK);
}

int64_t ToMs(gint64 ns) { return ns / GST_MSECOND; }

// The moves of the stream's life (stream.h); an event a state has no row for
// leaves it where it is.
constexpr StreamState NextState(StreamState state, StreamEvent event) {
  using S = StreamState;
  using E = StreamEvent;
  switch (event) {
    case E::Play:
      return state == S::Down || state == S::DownEnded ? state : S::Playing;
    case E::Pause:
      return state == S::Ready || state == S::Playing ? S::Paused : state;
    case E::End:
      return state == S::Down || state == S::DownEnded ? state : S::Ended;
    case E::Fatal:
      return S::Down;
    case E::Reopening:
      return state == S::Ended || state == S::DownEnded ? S::DownEnded : S::Down;
    case E::Reopened:
      return state == S::Down ? S::Ready : state == S::DownEnded ? S::Ended : state;
    case E::FollowerHeard:
      return state == S::Ended ? S::Ready : state == S::DownEnded ? S::Down : state;
  }
  return state;
}

}  // namespace

void MciStream::Move(StreamEvent event) { state_ = NextState(state_, event); }

// Loading the sound libraries costs more than opening a stream: the first
// thread to ask does it, early if the program warms the device up.
bool LoadSoundLibraries() {
  static const bool ready = [] {
    if (!gst_init_check(nullptr, nullptr, nullptr) || !RegisterHttpSource()) return false;
    for (const char* name : {"mpegaudioparse", "mpg123audiodec", "concat", "audioconvert", "audioresample",
                             "volume", "equalizer-nbands"}) {
      GstPluginFeature* feature = GST_PLUGIN_FEATURE(gst_element_factory_find(name));
      if (!feature) continue;
      if (GstPluginFeature* loaded = gst_plugin_feature_load(feature)) gst_object_unref(loaded);
      gst_object_unref(feature);
    }
    MakeAudioSink();  // its plugins; the device itself opens with the first stream
    return true;
  }();
  return ready;
}

MciStream::MciStream(GstElementRef pipeline, GstBusRef bus, GstElementRef volume,
                     std::shared_ptr<BusWatch> watch)
    : pipeline_(std::move(pipeline)),
      bus_(std::move(bus)),
      volume_(std::move(volume)),
      watch_(std::move(watch)) {}

MciStream::~MciStream() {
  DropFollower();
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
}

static void ForgetWatch(gpointer data) { delete static_cast<std::shared_ptr<BusWatch>*>(data); }

// What reaches the output: a seek's segment carries the seek's number, and once
// it is there the position answers from the new place; a heard follower is
// placed by its segment (or, behind a queue in the sink, its data).
static GstPadProbeReturn NoteOutput(GstPad*, GstPadProbeInfo* info, gpointer data) {
  BusWatch& watch = **static_cast<std::shared_ptr<BusWatch>*>(data);
  if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
    watch.switchUnplaced = false;
    return GST_PAD_PROBE_OK;
  }
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
    watch.segmentSeqnum = gst_event_get_seqnum(event);
    watch.switchUnplaced = false;
  }
  return GST_PAD_PROBE_OK;
}

std::unique_ptr<MciStream> MciStream::Build(Chain chain, const std::string& uri,
                                            const std::shared_ptr<MciNotice>& notice) {
  GstElementRef volume;
  GstElementRef output = MakeOutput(volume, chain == Chain::Generic);
  if (!output) return nullptr;
  GstElementRef concat;
  GstElementRef branch;
  GstElementRef pipeline = chain == Chain::Mp3 ? MakeMp3Pipeline(uri, output.get(), concat, branch)
                                               : MakeGenericPipeline(uri, output.get());
  if (!pipeline) return nullptr;
  GstBusRef bus(gst_element_get_bus(pipeline.get()));
  auto watch = std::make_shared<BusWatch>();
  watch->notice = notice;
  gst_bus_set_sync_handler(bus.get(), KeepWantedMessages, new std::shared_ptr<BusWatch>(watch), ForgetWatch);
  GstPad* input = gst_element_get_static_pad(volume.get(), "sink");
  gst_pad_add_probe(input, GstPadProbeType(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_BUFFER),
                    NoteOutput, new std::shared_ptr<BusWatch>(watch), ForgetWatch);
  gst_object_unref(input);
  std::unique_ptr<MciStream> stream(
      new MciStream(std::move(pipeline), std::move(bus), std::move(volume), std::move(watch)));
  stream->concat_ = std::move(concat);
  stream->branch_ = std::move(branch);
  return stream;
}

// A chain that cannot play what the address holds gives way to the next one;
// an address that cannot be read fails at once.
MCIERROR MciStream::Open(const std::string& address, std::shared_ptr<MciNotice> notice,
                         std::unique_ptr<MciStream>& out) {
  if (!LoadSoundLibraries()) return MCIERR_CANNOT_LOAD_DRIVER;
  std::string uri;
  if (!AddressToUri(address, uri)) return MCIERR_FILE_NOT_FOUND;
  MCIERROR err = MCIERR_CANNOT_LOAD_DRIVER;
  for (Chain chain : ChainsFor()) {
    std::unique_ptr<MciStream> stream = Build(chain, uri, notice);
    if (!stream) return MCIERR_CANNOT_LOAD_DRIVER;
    err = stream->Preroll();
    if (!err) {
      stream->LengthMs();
      out = std::move(stream);
      return 0;
    }
    if (err != MCIERR_CANNOT_LOAD_DRIVER) break;
  }
  return err;
}

// Brings the pipeline to PAUSED with its first audio ready, or reports why not.
MCIERROR MciStream::Preroll() {
  GstStateChangeReturn change = gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
  if (change == GST_STATE_CHANGE_FAILURE) {
    GstMessageRef error(gst_bus_pop_filtered(bus_.get(), GST_MESSAGE_ERROR));
    TearDown();
    return error ? ErrorFromMessage(error.get()) : MCIERR_CANNOT_LOAD_DRIVER;
  }
  if (change != GST_STATE_CHANGE_ASYNC) return 0;
  auto types = GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE);
  GstMessageRef message(gst_bus_timed_pop_filtered(bus_.get(), kOpenTimeout, types));
  endsSeen_ = watch_->ends;  // the wait dropped whatever else came
  switchesSeen_ = watch_->switches;
  if (message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ASYNC_DONE) return 0;
  TearDown();
  return message ? ErrorFromMessage(message.get()) : MCIERR_CANNOT_LOAD_DRIVER;
}

// Stops every streaming thread and forgets what they posted.
void MciStream::TearDown() {
  DropFollower();
  if (follower_) SwitchToFollower();
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  gst_bus_set_flushing(bus_.get(), TRUE);
  gst_bus_set_flushing(bus_.get(), FALSE);
  endsSeen_ = watch_->ends;
  switchesSeen_ = watch_->switches;
  seekPending_ = false;
}

// A broken stream is opened anew (the address may answer again) before it plays.
MCIERROR MciStream::Restart() {
  TearDown();
  watch_->fault = SourceFault::None;
  Move(StreamEvent::Reopening);
  if (MCIERROR err = Preroll()) return err;
  Move(StreamEvent::Reopened);
  fault_ = SourceFault::None;
  fresh_ = true;
  return 0;
}

bool MciStream::NeedsReopen() {
  PollBus();
  return IsDown() || fault_ != SourceFault::None;
}

bool MciStream::SeekWasRefused() {
  PollBus();
  return fault_ == SourceFault::SeekRefused;
}

// Later seeks of a server that refused one are refused before they can break it again.
MCIERROR MciStream::Reopen() {
  if (fault_ == SourceFault::SeekRefused) {
    fault_ = SourceFault::Broken;
    seekable_ = false;
  }
  return Restart();
}

// An end already answered is about to be on the bus (the streaming thread
// posts it right after telling the notify): it is waited for, so that the
// device reads as stopped once its notify has said so.
void MciStream::PollBus() {
  constexpr GstClockTime kEndInFlight = 200 * GST_MSECOND;
  while (!IsDown()) {
    GstMessageRef message(gst_bus_pop(bus_.get()));
    if (!message && (endsSeen_ < watch_->ends || switchesSeen_ < watch_->switches)) {
      auto types = GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_STREAM_START);
      message.reset(gst_bus_timed_pop_filtered(bus_.get(), kEndInFlight, types));
    }
    if (!message) break;
    HandleMessage(message.get());
  }
}

void MciStream::HandleMessage(GstMessage* message) {
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
      ++endsSeen_;
      if (fault_ != SourceFault::None) {
        QueryPosition();
        endMs_ = lastPositionMs_;
      } else {
        endMs_ = stopMs_ >= 0 ? stopMs_ : LengthMs();
      }
      Move(StreamEvent::End);
      seekPending_ = false;
      break;
    case GST_MESSAGE_ERROR:
      if (fault_ == SourceFault::None) fault_ = SourceFault::Broken;
      if (IsSourceError(message)) {
        if (IsRefusedSeek(message)) fault_ = SourceFault::SeekRefused;
        break;
      }
      // Anything else may never end the stream: stop it here.
      if (seekPending_)
        lastPositionMs_ = seekTargetMs_;
      else if (!AtEnd())
        QueryPosition();
      else
        lastPositionMs_ = endMs_;
      TearDown();
      Move(StreamEvent::Fatal);
      break;
    case GST_MESSAGE_ASYNC_DONE:
      seekDone_ = true;
      break;
    case GST_MESSAGE_STREAM_START:
      if (switchesSeen_ < watch_->switches) {
        ++switchesSeen_;
        SwitchToFollower();
      }
      break;
    default:
      break;
  }
}

void MciStream::QueryPosition() {
  gint64 ns = 0;
  if (gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &ns) && ns >= 0) {
    lastPositionMs_ = ToMs(ns);
  }
}

// The completion read may be an earlier seek's, arriving after a later one was
// sent, and the output may count from before the seek for a moment after its
// segment passed: the seek is done once its segment reached the output, a
// completion was read and the position lies where the seek put it, never
// before it (or, should it never, a while later).
void MciStream::SettleSeek() {
  constexpr int64_t kSlackMs = 100;
  constexpr int64_t kTrustAfterMs = 2000;
  if (!seekPending_ || !seekDone_ || watch_->segmentSeqnum != seekSeqnum_) return;
  const int64_t sinceMs = ToMs(gst_util_get_timestamp() - seekSentAt_);
  gint64 ns = 0;
  const bool known = gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &ns) && ns >= 0;
  const int64_t at = known ? ToMs(ns) : -1;
  if ((at >= seekTargetMs_ && at <= seekTargetMs_ + sinceMs + kSlackMs) || sinceMs > kTrustAfterMs)
    seekPending_ = false;
}

int64_t MciStream::PositionMs() {
  PollBus();
  SettleSeek();
  if (AtEnd()) return endMs_;
  if (seekPending_) return seekTargetMs_;
  if (watch_->switchUnplaced) return 0;  // the follower is heard from its start
  if (!IsDown()) QueryPosition();
  return lastPositionMs_;
}

int64_t MciStream::LengthMs() {
  gint64 ns = 0;
  if (!IsDown() && gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &ns) && ns >= 0) {
    lengthMs_ = ToMs(ns);
  }
  return lengthMs_;
}

MciMode MciStream::Mode() {
  PollBus();
  switch (state_) {
    case StreamState::Playing:
      return MciMode::Playing;
    case StreamState::Paused:
      return MciMode::Paused;
    default:
      return MciMode::Stopped;
  }
}

bool MciStream::Ended() {
  PollBus();
  return AtEnd();
}

bool MciStream::Seek(int64_t startMs, int64_t stopMs) {
  auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  gint64 stop = stopMs >= 0 ? stopMs * GST_MSECOND : gint64(GST_CLOCK_TIME_NONE);
  GstEvent* seek = gst_event_new_seek(rate_, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, startMs * GST_MSECOND,
                                      GST_SEEK_TYPE_SET, stop);
  const uint32_t seqnum = gst_event_get_seqnum(seek);
  if (!gst_element_send_event(pipeline_.get(), seek)) return false;
  seekSeqnum_ = seqnum;
  seekSentAt_ = gst_util_get_timestamp();
  seekPending_ = true;
  seekDone_ = false;
  seekTargetMs_ = startMs;
  return true;
}

// Plain play goes on from where the stream is; `from` seeks first; `to` sets
// where it stops. At the end of the stream a plain play does nothing.
MCIERROR MciStream::Play(bool hasFrom, uint32_t fromMs, bool hasTo, uint32_t toMs) {
  int64_t position = PositionMs();
  if (!hasFrom && !hasTo && !fresh_ && stopMs_ < 0) {
    if (AtEnd()) return 0;
    AggregateDecoderOutput(branch_.get());
    gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
    Move(StreamEvent::Play);
    return 0;
  }
  int64_t length = LengthMs();
  int64_t start = hasFrom ? int64_t(fromMs) : position;
  int64_t stop = hasTo ? int64_t(toMs) : -1;
  if (length > 0) {
    start = std::min(start, length);
    stop = std::min(stop, length);
  }
  if (stop >= 0 && stop < start) return MCIERR_OUTOFRANGE;
  bool atStart = fresh_ && start == 0 && stop < 0;  // a fresh stream is there already
  if (!atStart && (!seekable_ || !Seek(start, stop))) return MCIERR_HARDWARE;
  fresh_ = false;
  stopMs_ = stop;
  AggregateDecoderOutput(branch_.get());
  gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
  Move(StreamEvent::Play);
  return 0;
}

MCIERROR MciStream::Pause() {
  PollBus();
  if (IsDown() || AtEnd()) return 0;
  gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
  Move(StreamEvent::Pause);
  return 0;
}

void MciStream::SetVolume(uint32_t level) {
  level_ = level;
  g_object_set(volume_.get(), "volume", level / 1000.0, nullptr);
}

// The MP3 chain's tone is its branch's; the generic chain has one, in its output.
static void ApplyToneIn(GstElement* holder, const StreamTone& tone) {
  if (!holder) return;
  GstElement* bin = gst_bin_get_by_name(GST_BIN(holder), "tone");
  ApplyTone(bin, tone);
  if (bin) gst_object_unref(bin);
}

void MciStream::SetTone(const StreamTone& tone) {
  tone_ = tone;
  ApplyToneIn(concat_ ? branch_.get() : pipeline_.get(), tone_);
}

void MciStream::SetFollowerTone(const StreamTone& tone) {
  followerTone_ = tone;
  ApplyToneIn(follower_.get(), followerTone_);
}

// A rate is a seek's: from where the stream is, so it is heard at once. A
// stream not at its start yet (fresh) or down takes it with its next play.
MCIERROR MciStream::SetSpeed(uint32_t speed) {
  const double rate = speed / 1000.0;
  if (rate == rate_) return 0;
  rate_ = rate;
  PollBus();
  if (fresh_ || IsDown() || AtEnd()) return 0;
  // A seek still under way goes on to its target, now at the new rate.
  const int64_t from = seekPending_ ? seekTargetMs_ : PositionMs();
  return Seek(from, stopMs_) ? 0 : MCIERR_HARDWARE;
}

// Its first decoded audio waits here, before its tone, until the follower is
// joined: being ready means the address answered and holds MP3.
static GstPadProbeReturn HoldFirstAudio(GstPad*, GstPadProbeInfo*, gpointer data) {
  BusWatch& watch = **static_cast<std::shared_ptr<BusWatch>*>(data);
  std::shared_ptr<MciNotice> notice;
  {
    std::lock_guard<std::mutex> guard(watch.lock);
    if (watch.followerReady) return GST_PAD_PROBE_OK;
    watch.followerReady = true;
    notice = watch.followerNotice;
  }
  if (notice) notice->Answer(MCI_NOTIFY_SUCCESSFUL);
  return GST_PAD_PROBE_OK;
}

MCIERROR MciStream::PrepareFollower(const std::string& address, std::shared_ptr<MciNotice> notice) {
  if (!concat_) return MCIERR_UNSUPPORTED_FUNCTION;
  if (follower_) return MCIERR_DEVICE_OPEN;
  if (NeedsReopen() || AtEnd()) return MCIERR_DEVICE_NOT_READY;
  std::string uri;
  if (!AddressToUri(address, uri)) return MCIERR_FILE_NOT_FOUND;
  GstElementRef branch = MakeMp3Branch(uri);
  if (!branch) return MCIERR_CANNOT_LOAD_DRIVER;
  AggregateDecoderOutput(branch.get());  // its held sound meets the volume only once joined
  followerTone_ = tone_;
  followerTone_.gainCentiDb = 0;
  ApplyToneIn(branch.get(), followerTone_);
  GstElement* decoder = gst_bin_get_by_name(GST_BIN(branch.get()), "mpg123audiodec");
  GstPad* output = gst_element_get_static_pad(decoder, "src");
  followerProbe_ =
      gst_pad_add_probe(output, GstPadProbeType(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_BUFFER),
                        HoldFirstAudio, new std::shared_ptr<BusWatch>(watch_), ForgetWatch);
  gst_object_unref(output);
  gst_object_unref(decoder);
  {
    std::lock_guard<std::mutex> guard(watch_->lock);
    watch_->followerBin = branch.get();
    watch_->followerNotice = std::move(notice);
    watch_->followerReady = false;
    watch_->followerJoined = false;
    watch_->followerFailed = false;
  }
  gst_bin_add(GST_BIN(pipeline_.get()), GST_ELEMENT(gst_object_ref(branch.get())));
  follower_ = std::move(branch);
  gst_element_sync_state_with_parent(follower_.get());
  return 0;
}

// The join asks the `concat` for a pad after the current stream's, so it
// must come while that stream still has one.
MCIERROR MciStream::JoinFollower() {
  PollBus();
  if (!follower_) return MCIERR_DEVICE_NOT_READY;
  if (followerJoined_) return 0;
  GstPad* active = nullptr;
  g_object_get(concat_.get(), "active-pad", &active, nullptr);
  if (active) gst_object_unref(active);
  {
    std::lock_guard<std::mutex> guard(watch_->lock);
    if (watch_->followerFailed || !watch_->followerReady) return MCIERR_DEVICE_NOT_READY;
    if (!active || AtEnd() || IsDown()) return MCIERR_DEVICE_NOT_READY;
    watch_->followerJoined = true;
  }
  if (!gst_element_link(follower_.get(), concat_.get())) {
    std::lock_guard<std::mutex> guard(watch_->lock);
    watch_->followerJoined = false;
    return MCIERR_CANNOT_LOAD_DRIVER;
  }
  followerJoined_ = true;
  GstElement* decoder = gst_bin_get_by_name(GST_BIN(follower_.get()), "mpg123audiodec");
  GstPad* output = gst_element_get_static_pad(decoder, "src");
  gst_pad_remove_probe(output, followerProbe_);
  gst_object_unref(output);
  gst_object_unref(decoder);
  return 0;
}

// The branch's pad on the join goes first: a branch waiting there for its
// turn is let go before its threads are stopped.
void MciStream::RemoveBranch(GstElementRef& branch) {
  if (!branch) return;
  GstPad* output = gst_element_get_static_pad(branch.get(), "src");
  if (GstPad* joined = gst_pad_get_peer(output)) {
    gst_element_release_request_pad(concat_.get(), joined);
    gst_object_unref(joined);
  }
  gst_object_unref(output);
  gst_element_set_state(branch.get(), GST_STATE_NULL);
  gst_bin_remove(GST_BIN(pipeline_.get()), branch.get());
  branch.reset();
}

// A follower the streaming threads already switched to is heard: it stays,
// and the bus makes it the device's stream.
void MciStream::DropFollower() {
  if (!follower_) return;
  std::shared_ptr<MciNotice> notice;
  {
    std::lock_guard<std::mutex> guard(watch_->lock);
    if (watch_->followerBin != follower_.get()) return;
    notice = std::move(watch_->followerNotice);
    watch_->followerBin = nullptr;
    watch_->followerJoined = false;
    watch_->followerFailed = false;
  }
  RemoveBranch(follower_);
  followerJoined_ = false;
  if (notice) notice->Answer(MCI_NOTIFY_ABORTED);
}

bool MciStream::HasFollower(const MciNotice* notice) {
  PollBus();
  std::lock_guard<std::mutex> guard(watch_->lock);
  return follower_ && watch_->followerNotice.get() == notice;
}

int64_t MciStream::FollowerLengthMs() {
  if (!follower_) return 0;
  gint64 ns = 0;
  GstPad* output = gst_element_get_static_pad(follower_.get(), "src");
  bool known = gst_pad_query_duration(output, GST_FORMAT_TIME, &ns) && ns >= 0;
  gst_object_unref(output);
  return known ? ToMs(ns) : 0;
}

// The follower is heard: the device is its stream now, played from its start.
void MciStream::SwitchToFollower() {
  RemoveBranch(branch_);
  branch_ = std::move(follower_);
  tone_ = followerTone_;
  followerJoined_ = false;
  Move(StreamEvent::FollowerHeard);
  fault_ = SourceFault::None;
  fresh_ = false;
  stopMs_ = -1;
  seekable_ = true;
  seekPending_ = false;
  lengthMs_ = 0;
  LengthMs();
}
