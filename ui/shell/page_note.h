// A short note over a page ("已添加到播放列表"): shown at once, it fades out
// after a moment. One child window ("PageNote") per page that shows notes.
#pragma once
#include "platform/win32.h"

constexpr UINT_PTR NoteFadeTimer = 57;
constexpr UINT NoteTickMs = 40;
constexpr int NoteShownTicks = 40;  // about 1.6 s at full strength
constexpr int NoteFadeTicks = 12;

void ShowPageNote(HWND page, const char* text);
// Whether a note shows over the page now.
bool PageNoteShown(HWND page);
LRESULT CALLBACK PageNoteProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
