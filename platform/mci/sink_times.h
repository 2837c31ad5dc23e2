// How much sound the output and the decoder hold, traded against how often the
// streaming threads wake: each hand-over to the sound server wakes both the
// streaming thread and the server connection's thread.
#pragma once
#include <gst/gst.h>

// The sound server's buffer keeps its size but is fed in chunks of a tenth of a
// second instead of a hundredth, so it holds about 150 ms instead of 100: a
// volume change is heard that much later, and a joined stream's notice comes
// that much before its sound. A pause stops it at once (the server corks the stream) and a seek flushes it.
constexpr gint64 kSinkBufferUs = 200000;
constexpr gint64 kSinkLatencyUs = 100000;
// Playing, the decoder hands on a tenth of a second at a time instead of every
// frame (26 ms of MP3); it flushes what it holds at the end of its stream.
constexpr gint64 kDecoderOutputNs = 100 * GST_MSECOND;

// Gives every sound-server sink inside the output these times, the ones it has
// and the ones it makes later (autoaudiosink chooses its own when it starts).
void KeepSinkTimes(GstElement* output);
