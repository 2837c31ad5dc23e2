/*
 * Sets the buffer times on sinks already inside the output, then on later ones as a signal reports
 * them.
 */
#include "platform/mci/sink_times.h"

namespace {

bool HasProperty(GstElement* element, const char* name) {
  return g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

// Audio base sinks (pulsesink, alsasink) have both; fakesink and filesink neither.
void SetSinkTimes(GstElement* element) {
  if (!HasProperty(element, "buffer-time") || !HasProperty(element, "latency-time")) return;
  // These pass through varargs, so the constants must stay 64-bit like the properties.
  g_object_set(element, "buffer-time", kSinkBufferUs, "latency-time", kSinkLatencyUs, nullptr);
}

void OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer) { SetSinkTimes(element); }

}  // namespace

void KeepSinkTimes(GstElement* output) {
  if (!GST_IS_BIN(output)) {
    SetSinkTimes(output);
    return;
  }
  GstIterator* children = gst_bin_iterate_recurse(GST_BIN(output));
  GValue item = G_VALUE_INIT;
  while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
    SetSinkTimes(GST_ELEMENT(g_value_get_object(&item)));
    // Releases the reference held on this child before the next one.
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(children);
  // Fires for nested bins too, so a sink made inside autoaudiosink is reached.
  g_signal_connect(output, "deep-element-added", G_CALLBACK(OnElementAdded), nullptr);
}
