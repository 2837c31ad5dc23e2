#include "platform/mci/stream_tone.h"

#include <gst/gstchildproxy.h>
#include <cmath>

namespace {

constexpr double kBandHz[kEqualizerBands] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

GstElement* Child(GstElement* bin, const char* name) { return gst_bin_get_by_name(GST_BIN(bin), name); }

// Float samples: a gain above 0 dB or a raised band must not clip in the
// decoder's integers before the peak protection of the player has a say.
GstElement* FloatCaps() {
  GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
  if (!filter) return nullptr;
  GstCaps* caps = gst_caps_from_string("audio/x-raw,format=F32LE");
  g_object_set(filter, "caps", caps, nullptr);
  gst_caps_unref(caps);
  return filter;
}

// ISO octave centres, each band an octave wide, as the equalizer's sliders say.
void PlaceBands(GstElement* equalizer) {
  for (int band = 0; band < kEqualizerBands; ++band) {
    GObject* object = gst_child_proxy_get_child_by_index(GST_CHILD_PROXY(equalizer), guint(band));
    if (!object) continue;
    g_object_set(object, "freq", kBandHz[band], "bandwidth", kBandHz[band] / std::sqrt(2.0), nullptr);
    g_object_unref(object);
  }
}

}  // namespace

double EqualizerBandHz(int band) { return band >= 0 && band < kEqualizerBands ? kBandHz[band] : 0; }

GstElementRef MakeToneBin() {
  GstElementRef bin = AdoptElement(gst_bin_new("tone"));
  GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
  GstElement* caps = FloatCaps();
  GstElement* gain = gst_element_factory_make("volume", "gain");
  GstElement* equalizer = gst_element_factory_make("equalizer-nbands", "equalizer");
  if (!bin || !convert || !caps || !gain || !equalizer) {
    for (GstElement* element : {convert, caps, gain, equalizer})
      if (element) gst_object_unref(gst_object_ref_sink(element));
    return nullptr;
  }
  g_object_set(equalizer, "num-bands", guint(kEqualizerBands), nullptr);
  PlaceBands(equalizer);
  gst_bin_add_many(GST_BIN(bin.get()), convert, caps, gain, equalizer, nullptr);
  if (!gst_element_link_many(convert, caps, gain, equalizer, nullptr)) return nullptr;
  GstPad* input = gst_element_get_static_pad(convert, "sink");
  GstPad* output = gst_element_get_static_pad(equalizer, "src");
  gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", input));
  gst_element_add_pad(bin.get(), gst_ghost_pad_new("src", output));
  gst_object_unref(input);
  gst_object_unref(output);
  return bin;
}

// The equalizer passes the audio through while every band is flat, so off
// sets them flat and costs nothing; the gain does the same at 0 dB.
void ApplyTone(GstElement* toneBin, const StreamTone& tone) {
  if (!toneBin) return;
  if (GstElement* gain = Child(toneBin, "gain")) {
    g_object_set(gain, "volume", std::pow(10.0, tone.gainCentiDb / 2000.0), nullptr);
    gst_object_unref(gain);
  }
  if (GstElement* equalizer = Child(toneBin, "equalizer")) {
    for (int band = 0; band < kEqualizerBands; ++band) {
      GObject* object = gst_child_proxy_get_child_by_index(GST_CHILD_PROXY(equalizer), guint(band));
      if (!object) continue;
      const double db = tone.equalizerOn ? tone.bandsCentiDb[band] / 100.0 : 0.0;
      g_object_set(object, "gain", db, nullptr);
      g_object_unref(object);
    }
    gst_object_unref(equalizer);
  }
}
