// Owning references to GStreamer objects.
#pragma once
#include <gst/gst.h>
#include <memory>

// Deleters and unique_ptr aliases that release each kind of GStreamer or GLib object with its own
// function when the holder goes; unique_ptr calls no deleter on null.
struct GstObjectUnref {
  void operator()(gpointer object) const { gst_object_unref(object); }
};
struct GstMessageUnref {
  void operator()(GstMessage* message) const { gst_message_unref(message); }
};
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

using GstElementRef = std::unique_ptr<GstElement, GstObjectUnref>;
using GstBusRef = std::unique_ptr<GstBus, GstObjectUnref>;
using GstMessageRef = std::unique_ptr<GstMessage, GstMessageUnref>;
using GErrorRef = std::unique_ptr<GError, GErrorFree>;

// Takes ownership of a newly made (possibly floating) element.
inline GstElementRef AdoptElement(GstElement* element) {
  // Sinking a floating reference turns it into an owned one; a null element gives an empty holder.
  return GstElementRef(element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr);
}
