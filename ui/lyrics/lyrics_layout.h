// Where the lyrics page puts things: the column of lines, each line's place in
// it, and the scroll that keeps the line sung in the middle. No drawing here.
#pragma once
#include <vector>

#include "platform/win32_types.h"
#include "player/song_lyrics.h"

struct LyricsLayout {
  RECT arrow{};              // the collapse arrow
  RECT cover{};              // the large cover
  RECT info{};               // title, artist and album, above the lyrics
  RECT column{};             // the lyrics
  std::vector<int> itemTop;  // of each line, translation included, from the top of the text
  std::vector<int> itemHeight;
  int contentHeight = 0;
};

LyricsLayout LayOutLyricsPage(int pageWidth, int pageHeight, const std::vector<ShownLyricLine>& lines);

// The scroll (text offset at the column's top) that puts line `line` in the
// column's middle; the first line for -1.
double FollowingTop(const LyricsLayout& layout, int line);
// The scroll kept within reach of the text: neither end beyond the middle.
double ClampedTop(const LyricsLayout& layout, double top);
// The line at page point `y` under scroll `top`, or -1.
int LineAtPoint(const LyricsLayout& layout, double top, int x, int y);

// Line heights, scaled: a line, and the translation under it.
int LyricLineHeight();
int LargestCoverSide();
int TranslationHeight();
