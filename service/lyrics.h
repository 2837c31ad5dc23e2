// The lyrics reply: the song's LRC text, its translation, or why there is none.
#pragma once
#include <string>

enum class LyricsKind { None, Instrumental, Text };

struct LyricsReply {
  LyricsKind kind = LyricsKind::None;
  std::string lyric;        // UTF-8 LRC or plain text, up to MaxLyricsCharacters; empty unless Text
  std::string translation;  // the same, often empty
};

// None for anything missing, mistyped or unreadable.
LyricsReply ParseLyricsReply(const std::string& replyText);
