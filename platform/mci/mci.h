// MCI command strings, played through GStreamer.
#pragma once
#include "platform/win32_types.h"

// GUI thread only. With `notify`, the callback window gets MM_MCINOTIFY
// (wParam MCI_NOTIFY_*, lParam the device id): `open` then returns at once and
// the stream opens on another thread; `play` answers at the end of the stream,
// MCI_NOTIFY_FAILURE when it broke or could not be opened anew. Only a plain
// `open` (or `open ... wait`) waits for the network: a `play` that must reopen
// a broken stream, or seek, returns at once and completes on the device's own
// work item; `status` meanwhile answers the position and mode asked for.
//
// Gapless: `open "<url>" type mpegvideo alias <next> after <alias> notify`
// prepares the next stream inside <alias>'s pipeline (MP3 only) and notifies
// <next>'s id when its first audio is ready or it failed; `play <next> notify`
// joins it, to start on the sample after <alias>'s stream ends, and notifies
// when it is heard. From then on <alias> answers for that stream (its pending
// play notify waits for that stream's end) and <next> is gone. `status <next>
// length` answers its length; `close <next>` gives it up, as do closing
// <alias> and a reopen of its stream.
//
// A stream's own tone, before the join, so a follower's starts on its first
// sample: `setaudio <alias> gain to N` (hundredths of a dB, signed, -6000 to
// +2000), `setaudio <alias> equalizer on|off` and `setaudio <alias> band K to
// N` (K 1 to 10: 31, 62, 125, 250, 500 Hz, 1, 2, 4, 8, 16 kHz; N hundredths of
// a dB, -2400 to +1200). A follower takes its leader's equalizer at 0 dB gain
// and may be set before its join; `setaudio <alias> volume` stays the
// listener's volume, after the tone. The equalizer off, or flat, and 0 dB cost
// nothing: the elements pass the audio through.
// `set <alias> speed to N` plays at N per mille of the normal rate (1000 is
// normal, 250 to 4000), the pitch kept; positions and lengths stay the
// stream's own. It holds for the device until changed, a reopen included.
MCIERROR mciSendStringA(LPCSTR command, LPSTR reply, UINT replySize, HWND callback);
MCIDEVICEID mciGetDeviceIDA(LPCSTR alias);
