#include "platform/mci/http_reader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr long kConnectTimeoutS = 10;
constexpr long kStallSeconds = 15;          // no byte for this long breaks the connection
constexpr size_t kMaxBuffered = 64 * 1024;  // beyond this, the socket holds the rest
constexpr int kMaxResumes = 3;
constexpr int kPollMs = 1000;

bool IsTransportFault(CURLcode code) {
  switch (code) {
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
      return true;
    default:
      return false;
  }
}

}  // namespace

HttpReader::HttpReader(std::string url) : url_(std::move(url)), multi_(curl_multi_init()) {}

HttpReader::~HttpReader() { Finish(); }

void HttpReader::Interrupt(bool on) {
  interrupted_ = on;
  if (on && multi_) curl_multi_wakeup(multi_.get());
}

size_t HttpReader::OnBody(char* data, size_t, size_t count, void* self) {
  auto* reader = static_cast<HttpReader*>(self);
  if (reader->buffer_.size() - reader->taken_ >= kMaxBuffered) {
    reader->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (reader->received_ == 0 && reader->size_ == 0) {
    curl_off_t length = -1;
    curl_easy_getinfo(reader->easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0) reader->size_ = reader->position_ + length;
  }
  reader->buffer_.append(data, count);
  reader->received_ += count;
  reader->resumes_ = 0;
  return count;
}

void HttpReader::Finish() {
  if (!easy_) return;
  curl_multi_remove_handle(multi_.get(), easy_.get());
  easy_.reset();
}

// Only http and https, for the address and every redirect; identity encoding
// so offsets are the file's.
void HttpReader::Begin(uint64_t offset, bool seeking) {
  Finish();
  buffer_.clear();
  taken_ = 0;
  position_ = offset;
  received_ = 0;
  seeking_ = seeking;
  paused_ = false;
  done_ = false;
  result_ = CURLE_OK;
  easy_.reset(curl_easy_init());
  CURL* easy = easy_.get();
  if (!easy || !multi_) {
    done_ = true;
    result_ = CURLE_OUT_OF_MEMORY;
    return;
  }
  curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // A connection kept alive after a whole answer may since have been timed out
  // by the server (the music service writes 408 into it): a seek reusing it
  // would read that as its answer.
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpReader::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  if (offset > 0) curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t(offset));
  curl_multi_add_handle(multi_.get(), easy);
}

// One round of transfer: takes what the socket has, else waits for it (bounded).
void HttpReader::Pump() {
  int running = 0;
  curl_multi_perform(multi_.get(), &running);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    done_ = true;
    result_ = message->data.result;
  }
  if (!done_ && taken_ == buffer_.size()) curl_multi_poll(multi_.get(), nullptr, 0, kPollMs, nullptr);
}

// A connection that broke after delivering is asked again from where it broke.
bool HttpReader::TryResume() {
  if (!IsTransportFault(result_) || resumes_ >= kMaxResumes) return false;
  if (received_ == 0 && resumes_ == 0) return false;  // it never delivered: not a break
  ++resumes_;
  Begin(position_, false);
  return true;
}

void HttpReader::Fail() {
  long status = 0;
  if (easy_) curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  if (result_ == CURLE_HTTP_RETURNED_ERROR) {
    failure_ = status == 404 || status == 410 ? Failure::NotFound : Failure::CannotOpen;
    failureText_ = "HTTP status " + std::to_string(status);
  } else if (result_ == CURLE_RANGE_ERROR && seeking_) {
    failure_ = Failure::SeekRefused;
    failureText_ = "the server does not serve ranges";
  } else {
    bool opening = position_ == 0 && received_ == 0;
    failure_ = opening ? Failure::CannotOpen : Failure::Broken;
    failureText_ = curl_easy_strerror(result_);
  }
}

size_t HttpReader::TakeBuffered(uint8_t* out, size_t max) {
  size_t n = std::min(max, buffer_.size() - taken_);
  std::memcpy(out, buffer_.data() + taken_, n);
  taken_ += n;
  position_ += n;
  if (taken_ == buffer_.size()) {
    buffer_.clear();
    taken_ = 0;
  }
  if (paused_ && buffer_.size() - taken_ < kMaxBuffered / 2) {
    paused_ = false;
    curl_easy_pause(easy_.get(), CURLPAUSE_CONT);  // may deliver the held data right here
  }
  return n;
}

HttpReader::Status HttpReader::Read(uint64_t offset, uint8_t* out, size_t max, size_t& got) {
  got = 0;
  uint64_t size = size_;
  if (size > 0 && offset >= size) return Status::End;
  if (!easy_ || offset != position_) Begin(offset, offset > 0);
  for (;;) {
    if (interrupted_) return Status::Interrupted;
    if (taken_ < buffer_.size()) {
      got = TakeBuffered(out, max);
      return Status::Data;
    }
    if (done_) {
      if (result_ == CURLE_OK) return Status::End;
      if (TryResume()) continue;
      Fail();
      return Status::Failed;
    }
    Pump();
  }
}
