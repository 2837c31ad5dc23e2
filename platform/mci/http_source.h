// The source element for http and https addresses: HttpReader inside a
// GStreamer source, registered above the stock HTTP source so that every
// chain uses it. It pulls in no TLS backend or proxy modules of its own:
// libcurl loads its TLS library only for an https address.
#pragma once

#include <string>

// Registers the element once; false if GStreamer refused it.
bool RegisterHttpSource();

// The address (http or https; others as they are) for the same element letting
// downstream pull at any offset. playbin takes it for a file and puts no
// download queue in between, so demuxers read an Ogg's length at its end and
// seek WAV and MP4 exactly, as from a file.
std::string RandomAccessUri(const std::string& uri);
