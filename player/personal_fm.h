// Personal FM: endless songs from the service. While it plays, the queue is
// FM's songs in order; more are asked for while one is left. Starting a song
// elsewhere makes a new queue and so leaves FM.
#pragma once
#include "platform/win32.h"

bool FmPlaying();
// Starts FM (if it is not playing); replies come to the player's mailbox as WM_FM_REPLY.
void StartFm();
void ApplyFmReply(WPARAM ticket, LPARAM reply);
// 下一首: the next FM song, asked for first when none is left.
void FmNext();
// 不喜欢: kept locally, never played again by FM, and skipped now.
void FmDislike();
// Asks for more songs when one is left, no request is out and no retry is awaited.
void KeepFmFed();
// After a reply that brought no new song FM waits before asking again: 2 s,
// doubling to a minute, reset by a reply with songs. The timer is on the player's mailbox.
constexpr unsigned FmRetryTimer = 165;
void RetryFm();
// FM asked and the service had nothing new: nothing is left to play after the current song.
bool FmOutOfSongs();
