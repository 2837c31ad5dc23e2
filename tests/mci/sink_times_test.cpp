// The sound-server sink is fed in large chunks: the output gives its times to
// the sink it is made with and to the one autoaudiosink chooses later.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include "platform/mci/sink_times.h"

namespace {

struct Times {
  gint64 buffer = 0, latency = 0;
};

Times TimesOf(GstElement* sink) {
  Times t;
  g_object_get(sink, "buffer-time", &t.buffer, "latency-time", &t.latency, nullptr);
  return t;
}

TEST(SinkTimes, EverySoundServerSinkOfTheOutputGetsThem) {
  gst_init(nullptr, nullptr);
  // Made with the output, as a configured sink description is.
  GstElement* made = gst_parse_bin_from_description("pulsesink name=made", TRUE, nullptr);
  ASSERT_NE(made, nullptr);
  gst_object_ref_sink(made);
  KeepSinkTimes(made);
  GstElement* inside = gst_bin_get_by_name(GST_BIN(made), "made");
  EXPECT_EQ(TimesOf(inside).buffer, kSinkBufferUs);
  EXPECT_EQ(TimesOf(inside).latency, kSinkLatencyUs);
  gst_object_unref(inside);
  gst_object_unref(made);

  // Chosen later, inside a bin of the output, as autoaudiosink adds its child on start.
  GstElement* output = GST_ELEMENT(gst_object_ref_sink(gst_bin_new(nullptr)));
  GstElement* chooser = gst_bin_new(nullptr);
  gst_bin_add(GST_BIN(output), chooser);
  KeepSinkTimes(output);
  GstElement* chosen = gst_element_factory_make("pulsesink", nullptr);
  ASSERT_NE(chosen, nullptr);
  const Times before = TimesOf(chosen);
  ASSERT_NE(before.latency, kSinkLatencyUs) << "the sink's own default proves nothing";
  gst_bin_add(GST_BIN(chooser), chosen);
  EXPECT_EQ(TimesOf(chosen).buffer, kSinkBufferUs);
  EXPECT_EQ(TimesOf(chosen).latency, kSinkLatencyUs);

  // A sink without them (a test's fakesink) is left alone.
  gst_bin_add(GST_BIN(chooser), gst_element_factory_make("fakesink", nullptr));
  gst_object_unref(output);
}

}  // namespace
