// Podcasts: the shows subscribed to by their feeds, fetched on work items
// that answer to the player's mailbox, and their episodes played alone
// through the one song opener, each resumed where it was left. GUI thread.
// Texts are UTF-8, as the store keeps them.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32.h"
#include "service/song.h"

// Every six hours while the player runs (timer on the player's mailbox).
constexpr unsigned PodcastRefreshTimer = 171;
constexpr UINT PodcastRefreshMs = 6 * 3600 * 1000;
// The place an episode was left is saved this often while it plays.
constexpr int64_t EpisodeSaveEveryMs = 5000;
// An episode resumes this much before where it was left.
constexpr int64_t EpisodeResumeBackMs = 3000;
// Past this share of its length an episode counts as played (per mille).
constexpr int64_t EpisodePlayedPerMille = 950;
constexpr int MinEpisodeSpeed = 750;
constexpr int MaxEpisodeSpeed = 2000;

// The opener's way to episodes; `StopPodcasts` saves the place at the end.
void StartPodcasts();
void StopPodcasts();
// The six-hourly refresh, armed once the store holds a show (after the store opens).
void ArmPodcastRefresh();

// An http(s) address, or feed://, podcast:// and feed:http(s)://… forms; "" for anything else.
std::string FeedAddressFromWord(const std::string& word);
// False when the address is not http(s) or the store refused it; the fetch follows.
bool SubscribePodcast(const std::string& address);
void UnsubscribePodcast(int64_t show);
void RefreshPodcasts();
void RefreshPodcast(int64_t show);
bool PodcastRefreshing(int64_t show);
void MarkPodcastPlayed(int64_t show);
void MarkPodcastSeen(int64_t show);
// Each feed of the file subscribed; the number taken, -1 when it is not OPML.
int ImportPodcastsFrom(const std::string& path);
bool ExportPodcastsTo(const std::string& path);

// The episode plays alone, from 3 s before where it was left (or its start when played).
void PlayEpisode(int64_t show, const std::string& guid);
// The player's song is an episode: which one.
bool PlayingEpisode(int64_t& show, std::string& guid);
// Skips within the playing episode (-15 s, +30 s).
void SkipInEpisode(int64_t deltaMs);
// Per mille, kept per show; applied to the playing episode at once.
void SetEpisodeSpeed(int speed);
int EpisodeSpeed();  // of the playing episode; 1000 when none plays

// Into Podcasts/<show>/ of the download folder; the file then plays offline.
void DownloadEpisode(int64_t show, const std::string& guid);
bool EpisodeDownloading(int64_t show, const std::string& guid);

// A message of the podcasts' work items on the player's mailbox; false for any other.
bool HandlePodcastMessage(UINT msg, WPARAM wParam, LPARAM lParam);
