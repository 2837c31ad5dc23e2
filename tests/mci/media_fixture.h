// Test media for the sound device: a short MP3 made by sox and lame, served
// by a real HTTP server on loopback (Range requests included).
#pragma once
#include <httplib.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "platform/win32.h"

struct TestSong {
  std::string dir;       // private temp folder of this test process
  std::string path;      // the MP3 file
  std::string bytes;     // its contents
  std::string wavBytes;  // the same tone as a WAV file
};

// An 8-second 440 Hz tone as a 128 kbit/s MP3; made once per process.
constexpr int kSongMs = 8000;
constexpr double kSongHz = 440.0;
const TestSong& Song();

// Routes: /song.mp3 (the song, with Range support), /norange.mp3 (the song,
// Range requests ignored), /missing.mp3 (404),
// /page.mp3 (an HTML page), /drop.mp3 (sent at twice the playing rate, the
// connection closed after 40 % of the song), /held.mp3 (the song, answered
// only once ReleaseHeld has been called), /flaky.mp3 (the first request
// breaks after 40 %, Range requests are served), /gone.mp3 (the first
// request breaks after 40 %, a resume gets 404), /breakheld.mp3 (as
// /gone.mp3, and the stream opened anew is held as /held.mp3 is),
// /heldrange.mp3 (the song, Range requests held as /held.mp3 is), /song.wav
// and /wave.mp3 (the song as WAV).
class MediaServer {
 public:
  MediaServer();
  ~MediaServer();
  std::string Url(const std::string& path) const;
  void ReleaseHeld();
  int HeldAnswered() const { return heldAnswered_; }

 private:
  void Hold();
  std::atomic<int> heldAnswered_{0};
  std::atomic<int> breakheldOpens_{0};
  std::mutex heldLock_;
  std::condition_variable heldReleased_;
  bool released_ = false;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// A loopback port nothing listens on.
int ClosedPort();

// RMS amplitude, rough frequency and length of the left channel of a WAV file, by sox.
struct WavStat {
  double rms = 0;
  double hz = 0;
  double seconds = 0;
};
WavStat StatWav(const std::string& path);

// The notifications a listening window heard, in order: MCI_NOTIFY_* and the device id.
using Note = std::pair<WPARAM, LPARAM>;
std::vector<Note>& Heard();
// A hidden window that records every MM_MCINOTIFY it gets into Heard(), which it clears.
HWND MakeNoteListener();
