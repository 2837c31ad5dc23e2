// The source element for http and https addresses: HttpReader inside a
// GStreamer source, registered above the stock HTTP source so that every
// chain uses it. It pulls in no TLS backend or proxy modules of its own:
// libcurl loads its TLS library only for an https address.
#pragma once

// Registers the element once; false if GStreamer refused it.
bool RegisterHttpSource();
