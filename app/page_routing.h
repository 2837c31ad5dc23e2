// The content area: which page shows, made on first use, and the keys and
// store changes handed to the pages.
#pragma once
#include <cstdint>

#include "platform/win32.h"
#include "player/player_events.h"

// WM_SHOW_PAGE: the page of a menu entry (a PageId).
void ShowPage(WPARAM page);
// A new search shows the results page and selects "发现音乐".
void ShowSearchResults();
// 我的播客, its menu entry lit: a feed handed over was subscribed to.
void ShowPodcasts();
// The main window's relayout: every page made so far fills the content area.
void LayoutContentPages(const RECT& area);
// The keys a song list answers: moving its selection, playing it, removing it.
bool IsListKey(WPARAM key);
// The list keys of the page in view; false for a key the pages leave alone.
bool RouteListKey(WPARAM key);
// Hearts, dislikes or recent plays changed: every page and row that shows them repaints.
void MyMusicChanged(PlayerEvents events = EventPlayback);
// A change the store refused is said over the page in view.
void SayStoreRefused(PlayerEvents events);
// "我的收藏"'s playlist `playlist` in the content area (WM_OPEN_PLAYLIST).
void OpenPlaylistPage(int64_t playlist);
// A playlist changed: its pages reload, and what the change said shows over the page in view.
void PlaylistsChanged(PlayerEvents events);
// The song playing now, hearted or not (Ctrl+L, the now-playing heart).
void ToggleCurrentHeart();
