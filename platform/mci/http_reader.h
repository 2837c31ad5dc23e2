// The bytes of one HTTP(S) address, read in order by one thread over libcurl,
// from any offset (a Range request). A connection lost after some bytes came
// is resumed where it broke; another thread may interrupt a waiting read.
#pragma once
#include <curl/curl.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class HttpReader {
 public:
  enum class Status { Data, End, Failed, Interrupted };
  enum class Failure { None, NotFound, CannotOpen, SeekRefused, Broken };

  explicit HttpReader(std::string url);
  ~HttpReader();
  HttpReader(const HttpReader&) = delete;
  HttpReader& operator=(const HttpReader&) = delete;

  // Up to `max` bytes at `offset` into `out`; a new request when the open one is elsewhere.
  Status Read(uint64_t offset, uint8_t* out, size_t max, size_t& got);
  // From any thread: a waiting read returns Interrupted until this is undone.
  void Interrupt(bool on);
  uint64_t Size() const { return size_; }  // 0 while unknown; any thread
  Failure failure() const { return failure_; }
  const std::string& failureText() const { return failureText_; }

 private:
  struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
  };
  struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
  };

  void Begin(uint64_t offset, bool seeking);
  void Finish();
  void Pump();
  bool TryResume();
  void Fail();
  size_t TakeBuffered(uint8_t* out, size_t max);
  static size_t OnBody(char* data, size_t one, size_t count, void* self);

  std::string url_;
  std::unique_ptr<CURLM, MultiCleanup> multi_;
  std::unique_ptr<CURL, EasyCleanup> easy_;
  std::string buffer_;     // received, not yet read
  size_t taken_ = 0;       // of buffer_, already read
  uint64_t position_ = 0;  // offset of the next byte to read
  uint64_t received_ = 0;  // body bytes of the open request
  bool seeking_ = false;   // the open request moved away from the read position
  bool paused_ = false;    // curl holds data until the buffer drains
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
  int resumes_ = 0;  // in a row, without a byte in between
  std::atomic<uint64_t> size_{0};
  std::atomic<bool> interrupted_{false};
  Failure failure_ = Failure::None;
  std::string failureText_;
};
