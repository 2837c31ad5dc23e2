/*
 * Holds the lyrics of one song in `Lyrics`: ForgetLyrics marks them as loading, ApplyLyricsReply
 * fills them in, and LyricLineAt finds the line for a position.
 */
#include "player/song_lyrics.h"

#include <algorithm>

#include "platform/win32.h"
#include "player/engine.h"
#include "service/encoding.h"
#include "service/lrc.h"

SongLyrics Lyrics;

void ForgetLyrics(int64_t songId) {
  Lyrics = SongLyrics{};
  Lyrics.songId = songId;
  Lyrics.shown = LyricsShown::Loading;
}

void ApplyLyricsReply(int64_t songId, const LyricsReply& reply) {
  ForgetLyrics(songId);
  // None is set first, so an early return for a missing or empty text leaves a finished state
  // instead of Loading.
  Lyrics.shown = LyricsShown::None;
  if (reply.kind == LyricsKind::Instrumental) Lyrics.shown = LyricsShown::Instrumental;
  if (reply.kind != LyricsKind::Text) return;
  LrcLyrics read = ReadLrc(reply.lyric, reply.translation);
  if (read.lines.empty()) return;
  Lyrics.shown = read.synced ? LyricsShown::Synced : LyricsShown::Plain;
  for (const LyricLine& line : read.lines) {
    Lyrics.lines.push_back({line.timeMs, FromUtf8(line.text.c_str()), FromUtf8(line.translation.c_str())});
    Lyrics.text += line.text + "\n";
  }
}

int LyricLineAt(int64_t positionMs) {
  if (Lyrics.shown != LyricsShown::Synced) return -1;
  // Needs lines sorted by time. With lines at 1000, 5000 and 9000, position 5000 or 6000 gives 1,
  // and 500 gives -1, before the first line.
  auto after = std::upper_bound(Lyrics.lines.begin(), Lyrics.lines.end(), positionMs,
                                [](int64_t at, const ShownLyricLine& line) { return at < line.timeMs; });
  return static_cast<int>(after - Lyrics.lines.begin()) - 1;
}

int64_t LyricsPositionMs() {
  char reply[64] = {};
  mciSendStringA((std::string("status ") + PlayerAlias + " position").c_str(), reply, sizeof reply, nullptr);
  return ReadReplyNumber(reply);
}
