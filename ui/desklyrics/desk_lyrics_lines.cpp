// Which lines the desktop lyrics show at a position, and when the next comes.
#include "base/app_identity.h"
#include "player/player_commands.h"
#include "player/song_lyrics.h"
#include "ui/desklyrics/desk_lyrics.h"

DeskLines DeskLinesAt(int64_t positionMs) {
  if (Player.songId == 0 || Player.title.empty()) return {AppTitle, ""};
  const int at = LyricLineAt(positionMs);
  if (at < 0) return {Player.title, Player.artist};
  const ShownLyricLine& line = Lyrics.lines[static_cast<size_t>(at)];
  if (!line.translation.empty()) return {line.text, line.translation};
  // On the last line next equals the count, and the space beneath stays empty.
  const size_t next = static_cast<size_t>(at) + 1;
  return {line.text, next < Lyrics.lines.size() ? Lyrics.lines[next].text : std::string()};
}

int64_t MsToNextLine(int64_t positionMs) {
  if (Lyrics.shown != LyricsShown::Synced) return -1;
  // When LyricLineAt gives -1, before the first line, this becomes 0 and the wait is for that
  // first line: at 1200 ms with a line at 5000 it is 3800.
  const size_t next = static_cast<size_t>(LyricLineAt(positionMs) + 1);
  if (next >= Lyrics.lines.size()) return -1;
  return Lyrics.lines[next].timeMs - positionMs;
}
