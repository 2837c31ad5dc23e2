/*
 * Decodes songs and stores their loudness from a background thread. Run waits out the start delay,
 * then asks the store for one unmeasured song after another, has MeasureLoudness decode it and
 * saves gain and peak; with nothing stored, it sleeps. The mutex guards the wake and stop flags,
 * while the atomic cancel flag reaches into a running decode. Stop sets both and joins, so the
 * destructor leaves no thread using the store reference.
 */
#include "library/loudness_meter.h"

#include <ebur128.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace library {

namespace {

constexpr double kReplayGainReferenceLufs = -18.0;
// A rescan elsewhere (another service on the file) is noticed this often.
constexpr auto kRecheck = std::chrono::seconds(5);

bool InitGStreamer() {
  // A static local is initialized once even when threads race here, and a failure is remembered
  // too.
  static const bool ready = gst_init_check(nullptr, nullptr, nullptr);
  return ready;
}

struct EburFree {
  void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

struct PipelineFree {
  void operator()(GstElement* pipeline) const {
    // GStreamer wants an element back in the NULL state before its last reference goes; this also
    // stops the streaming threads.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
  }
};

// Float samples, interleaved, at the file's own rate and channels.
std::unique_ptr<GstElement, PipelineFree> MakeDecoder(const std::filesystem::path& path, GstElement*& sink) {
  GError* error = nullptr;
  // sync=false lets decoding run faster than playback, and max-buffers=8 makes the decoder wait
  // for the reader instead of filling memory with samples.
  GstElement* pipeline = gst_parse_launch(
      "filesrc name=source ! decodebin ! audioconvert ! "
      "appsink name=sink sync=false max-buffers=8 caps=audio/x-raw,format=F32LE,layout=interleaved",
      &error);
  // The parser may set an error and still return a pipeline, so the two are handled separately.
  if (error) g_error_free(error);
  if (!pipeline) return nullptr;
  std::unique_ptr<GstElement, PipelineFree> owned(pipeline);
  GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
  sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  if (!source || !sink) {
    if (source) gst_object_unref(source);
    if (sink) gst_object_unref(sink);
    return nullptr;
  }
  g_object_set(source, "location", path.c_str(), nullptr);
  gst_object_unref(source);
  gst_object_unref(sink);  // the pipeline holds it
  return owned;
}

}  // namespace

// A song at -10 LUFS gets -8 dB, one at -23 LUFS gets +5 dB.
double ReplayGainOf(double lufs) { return kReplayGainReferenceLufs - lufs; }

std::optional<Loudness> MeasureLoudness(const std::filesystem::path& path, const std::atomic<bool>* cancel) {
  if (!InitGStreamer()) return std::nullopt;
  GstElement* sink = nullptr;
  auto pipeline = MakeDecoder(path, sink);
  if (!pipeline || gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    return std::nullopt;
  std::unique_ptr<ebur128_state, EburFree> state;
  unsigned channels = 0;
  GstBus* bus = gst_element_get_bus(pipeline.get());
  // An error never reaches the sink as an end: the bus is asked between samples.
  auto failed = [bus] {
    GstMessage* error = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    if (error) gst_message_unref(error);
    return error != nullptr;
  };
  // Waits at most 100 ms at a time, so an error or a cancel is noticed even when no sample
  // arrives. Null means end, error or cancel alike; the check after the loop tells them apart.
  auto next = [&]() -> GstSample* {
    for (;;) {
      if (failed() || (cancel && *cancel)) return nullptr;
      if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 100 * GST_MSECOND))
        return sample;
      if (gst_app_sink_is_eos(GST_APP_SINK(sink))) return nullptr;
    }
  };
  bool broken = false;
  while (GstSample* sample = next()) {
    // Rate and channels are known only once the first sample carries its caps, so the meter is
    // created here.
    if (!state) {
      const GstStructure* caps = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
      int rate = 0, count = 0;
      gst_structure_get_int(caps, "rate", &rate);
      gst_structure_get_int(caps, "channels", &count);
      if (rate > 0 && count > 0) {
        channels = unsigned(count);
        state.reset(ebur128_init(channels, unsigned(rate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
      }
      if (!state) {
        gst_sample_unref(sample);
        broken = true;
        break;
      }
    }
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      // A frame is one sample for each channel: 4096 bytes of stereo floats are 512 frames.
      const size_t frames = map.size / (sizeof(float) * channels);
      ebur128_add_frames_float(state.get(), reinterpret_cast<const float*>(map.data), frames);
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
  }
  // The end, or an error: only a whole file is measured.
  broken = broken || failed() || (cancel && *cancel) || !gst_app_sink_is_eos(GST_APP_SINK(sink));
  gst_object_unref(bus);
  if (broken || !state) return std::nullopt;
  Loudness loudness;
  // Silence yields minus infinity, which fails this test; the negated form refuses NaN as well.
  if (ebur128_loudness_global(state.get(), &loudness.lufs) != EBUR128_SUCCESS || !(loudness.lufs > -70))
    return std::nullopt;
  // The loudest channel gives the song's peak.
  for (unsigned channel = 0; channel < channels; ++channel) {
    double peak = 0;
    if (ebur128_true_peak(state.get(), channel, &peak) == EBUR128_SUCCESS)
      loudness.peak = std::max(loudness.peak, peak);
  }
  return loudness;
}

LoudnessMeter::LoudnessMeter(CatalogStore& store) : store_(store) {}

LoudnessMeter::~LoudnessMeter() { Stop(); }

void LoudnessMeter::Start(std::chrono::milliseconds delay) {
  if (!thread_.joinable()) thread_ = std::thread([this, delay] { Run(delay); });
}

void LoudnessMeter::Wake() {
  std::lock_guard<std::mutex> guard(lock_);
  woken_ = true;
  idle_ = false;
  wake_.notify_one();
}

void LoudnessMeter::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    // Ends a decode in progress, so the join below need not wait for the rest of a song.
    cancel_ = true;
    wake_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
}

// The lowest priority for this thread alone: searches and transfers come first.
void LoudnessMeter::Run(std::chrono::milliseconds delay) {
  // On Linux a nice value belongs to a thread, so the thread id limits this to the meter.
  setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
  {
    std::unique_lock<std::mutex> guard(lock_);
    if (wake_.wait_for(guard, delay, [this] { return stopping_; })) return;
  }
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (stopping_) return;
      // Cleared before the store is asked: a Wake that comes during the query or the decode stays
      // set and cuts the wait below short.
      woken_ = false;
    }
    if (std::optional<Song> song = store_.NextUnmeasured()) {
      std::optional<Loudness> loudness = MeasureLoudness(song->path, &cancel_);
      if (cancel_) return;  // given up: not stored as unmeasurable
      std::optional<double> gain, peak;
      // An unmeasurable song is stored too, with neither gain nor peak.
      if (loudness) {
        gain = ReplayGainOf(loudness->lufs);
        if (loudness->peak > 0) peak = loudness->peak;
      }
      // When nothing was stored, falls through to the wait instead of trying again at once.
      if (store_.StoreMeasured(*song, gain, peak)) {
        ++measured_;
        continue;
      }
    }
    std::unique_lock<std::mutex> guard(lock_);
    idle_ = !woken_;
    wake_.wait_for(guard, kRecheck, [this] { return stopping_ || woken_; });
  }
}

}  // namespace library
