// The listener's own playlists, kept in the user's store beside the hearts:
// commands on the GUI thread, each announced as EventPlaylists. Imports and
// exports read, match and write on work items and hand their outcome to the
// player's mailbox.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "service/song.h"
#include "store/user_store.h"

std::vector<StoredPlaylist> ListPlaylists();  // most recently changed first
std::vector<PlaylistEntry> PlaylistContent(int64_t playlist);
StoredPlaylist FindPlaylist(int64_t playlist);  // id 0 when there is none
Song SongOfEntry(const PlaylistEntry& entry);

// Names are UTF-8. Each returns false (and sets the notice) when the store would not take it.
int64_t MakePlaylist(const std::string& name, const std::vector<Song>& songs);
bool AddToPlaylist(int64_t playlist, const Song& song);  // the same song again is appended again
bool RenamePlaylistTo(int64_t playlist, const std::string& name);
bool RemovePlaylist(int64_t playlist);
bool RemovePlaylistEntryAt(int64_t playlist, int position);
bool MovePlaylistEntryTo(int64_t playlist, int from, int to);
// The playlist becomes the queue, from entry `start` (or the first playable after it); unmatched
// entries are left out.
void PlayPlaylist(int64_t playlist, int start);
void DownloadPlaylist(int64_t playlist);

// A file of another player (path UTF-8) becomes a new playlist; its lines are matched to the service's
// songs by path, else by title and artist, and the rest kept as text.
void ImportPlaylistFile(const std::string& path);
// M3U8, or XSPF for a name ending ".xspf".
void ExportPlaylistFile(int64_t playlist, const std::string& path);
bool HandlePlaylistMessage(UINT msg, WPARAM wParam, LPARAM lParam);

// What the last command, import or export said (ANSI), "" for nothing new; taken once.
std::string TakePlaylistNotice();
