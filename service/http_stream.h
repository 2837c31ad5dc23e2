// A long GET streamed to the caller piece by piece (a song's download): no
// total time-out; the caller's tick ends a stalled one. Runs on the calling thread.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

struct StreamHead {
  long status = 0;
  std::string contentType;
  int64_t contentLength = -1;  // of this answer's body; -1 when not announced
  std::string etag;
};

struct StreamCalls {
  std::function<bool(const StreamHead&)> head;    // the final answer's header; false ends the transfer
  std::function<bool(const char*, size_t)> data;  // false ends the transfer
  std::function<bool(int64_t received)> tick;     // a few times a second; false ends it
};

enum class StreamEnd { Complete, Stopped, Short, Failed };

// `from` > 0 asks for the rest from that byte (Range), on condition of `ifRange` when given.
StreamEnd HttpStream(const std::string& url, int64_t from, const std::string& ifRange,
                     const StreamCalls& calls);
