// How late the desktop lyrics change lines: a real MP3 plays through the
// sound device into a clocked silent sink while the desktop lyrics window
// follows it on the headless display, whose clock is moved with real time.
// At each line change the device's position is read; lateness is that
// position minus the line's stamp. Prints p50, p95 and the worst, and how
// many times the line timer woke the window per line change.
//   desklyrics_bench [seconds]   (default 20; a line every 700 ms)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "base/display_scale.h"
#include "player/engine.h"
#include "player/player_record.h"
#include "player/song_lyrics.h"
#include "platform/testing/testing.h"
#include "ui/desklyrics/desk_lyrics.h"

namespace {

constexpr int LineStepMs = 700;

// Milliseconds of the monotonic clock (<chrono> does not build with GBK literals).
int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

std::filesystem::path MakeSong(int seconds) {
  char dirTemplate[] = "/tmp/sonabri-desklyrics-bench-XXXXXX";
  if (!mkdtemp(dirTemplate)) std::abort();
  const std::filesystem::path dir = dirTemplate;
  const std::string wav = (dir / "song.wav").string(), mp3 = (dir / "song.mp3").string();
  const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(seconds) +
                           " sine 220 sine 330 gain -6 && lame --quiet -b 192 '" + wav + "' '" + mp3 + "'";
  if (std::system(make.c_str()) != 0) std::abort();
  return mp3;
}

std::string Lrc(int seconds) {
  std::string text;
  for (int ms = LineStepMs, i = 0; ms < seconds * 1000 - 500; ms += LineStepMs, ++i) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%02d:%02d.%02d]", ms / 60000, ms / 1000 % 60, ms % 1000 / 10);
    text += std::string(stamp) + "line " + std::to_string(i) + "\n";
  }
  return text;
}

int LineIndexOf(const std::string& text) {
  for (size_t i = 0; i < Lyrics.lines.size(); ++i)
    if (Lyrics.lines[i].text == text) return static_cast<int>(i);
  return -1;
}

int64_t Percentile(std::vector<int64_t> values, double p) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5))];
}

LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
int TimerWakes = 0;

LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER) ++TimerWakes;
  return DeskLyricsProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 20;
  setenv("SONABRI_BACKEND", "headless", 1);
  setenv("SONABRI_AUDIO_SINK", "fakesink sync=true", 0);
  ScaleFactor = 1.0;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = DeskLyricsClass;
  RegisterClassExA(&wc);

  const std::filesystem::path song = MakeSong(seconds);
  PlayerRecord.songId = 1;
  PlayerRecord.title = "Bench";
  ApplyLyricsReply(1, LyricsReply{LyricsKind::Text, Lrc(seconds), ""});
  const std::string open = "open \"" + song.string() + "\" type mpegvideo alias " + PlayerAlias;
  if (mciSendStringA(open.c_str(), nullptr, 0, nullptr) != 0) return 1;
  mciSendStringA((std::string("play ") + PlayerAlias).c_str(), nullptr, 0, nullptr);
  PlayerRecord.playing = 1;
  ShowDeskLyrics(true);
  platform_testing::PumpMessages();

  std::vector<int64_t> lateness;
  int shown = LineIndexOf(DeskLyricsShown().line);
  int64_t last = NowMs();
  const int64_t end = last + (seconds - 1) * 1000;
  while (NowMs() < end) {
    usleep(500);
    const int64_t elapsed = NowMs() - last;
    if (elapsed <= 0) continue;
    last += elapsed;
    platform_testing::AdvanceTime(static_cast<DWORD>(elapsed));
    const int line = LineIndexOf(DeskLyricsShown().line);
    if (line == shown) continue;
    const int64_t position = LyricsPositionMs();
    if (line >= 0) lateness.push_back(position - Lyrics.lines[static_cast<size_t>(line)].timeMs);
    shown = line;
  }
  mciSendStringA((std::string("close ") + PlayerAlias).c_str(), nullptr, 0, nullptr);
  std::filesystem::remove_all(song.parent_path());
  if (lateness.empty()) {
    std::printf("no line changed\n");
    return 1;
  }
  std::printf("line changes: %zu, timer wakes: %d\n", lateness.size(), TimerWakes);
  std::printf("lateness ms: p50 %lld, p95 %lld, worst %lld, earliest %lld (aim: about 50)\n",
              static_cast<long long>(Percentile(lateness, 0.5)),
              static_cast<long long>(Percentile(lateness, 0.95)),
              static_cast<long long>(*std::max_element(lateness.begin(), lateness.end())),
              static_cast<long long>(*std::min_element(lateness.begin(), lateness.end())));
  return 0;
}
