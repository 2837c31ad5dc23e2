// The player's side of the user's store: hearts, dislikes and recent plays of
// the service in use, converted from and to the shared Song record.
#pragma once
#include <cstdint>
#include <vector>
#include "service/song.h"
#include "store/user_store.h"

extern UserStore MyMusicStore;

// A thread timer retries changes that found the file busy.
constexpr unsigned StoreRetryTimer = 281;
constexpr unsigned StoreRetryPeriodMs = 500;

struct ListedSong {
  Song song;
  int64_t at = 0;  // Unix seconds: when it was hearted or last heard
};

void OpenMyMusic();  // the default file in the XDG data folder
bool SongHearted(const Song& song);
bool SongDisliked(const Song& song);
void SetSongHeart(const Song& song, bool hearted);
void ToggleSongHeart(const Song& song);
void DislikeSong(const Song& song);
void RecordHeard(const Song& song);
void RemoveHeard(const Song& song);
void ClearHeard();
std::vector<ListedSong> HeartedList();
std::vector<ListedSong> RecentList();
// Why the last change was refused ("无法保存：磁盘已满", "无法保存：文件只读"), "" before any.
const char* StoreRefusal();
// Unix seconds now.
int64_t StoreNow();

// The current song's listening, from the engine: playing resumed, a tick while playing, the end.
void NoteListeningResumed();
void NoteListeningTick();
void NoteSongPlayedOut();
// The position jumped; a song starts (again): the next play is a new one for the listening server.
void NoteListeningSeeked();
void NoteSongStartsOver();
// A heart or a recent play that changed is announced as EventHearts.
