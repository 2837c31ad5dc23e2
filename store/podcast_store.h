// Podcasts in the user's store: the shows subscribed to and their episodes,
// with where each was left. GUI thread, like the rest of the store. Texts UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "store/user_store.h"

struct StoredShow {
  int64_t id = 0;
  std::string address;
  std::string title;
  std::string author;
  std::string picture;
  std::string description;
  std::string etag;
  std::string lastModified;
  int64_t updatedAt = 0;  // the last successful fetch, Unix seconds
  std::string error;      // why the last fetch failed; empty when it did not
  int speed = 1000;       // per mille
  int64_t newCount = 0;   // episodes not yet looked at
};

struct StoredEpisode {
  int64_t show = 0;
  std::string guid;
  std::string title;
  int64_t published = 0;
  std::string url;
  std::string type;
  int64_t length = 0;
  int64_t durationMs = 0;
  std::string description;
  int64_t positionMs = 0;  // where it was left
  bool played = false;
  bool isNew = false;
  std::string file;  // the downloaded copy; empty when none
};

// The show's id, the one already subscribed to at that address or a new one; 0 when the store refused.
int64_t SubscribeShow(UserStore& store, const std::string& address, int64_t now);
bool UnsubscribeShow(UserStore& store, int64_t show);
// Every show, by title.
std::vector<StoredShow> StoredShows(const UserStore& store);
bool FindShow(const UserStore& store, int64_t show, StoredShow& found);
bool FindShowByAddress(const UserStore& store, const std::string& address, StoredShow& found);

// A fetch that brought the feed: the show's texts, validators and (moved) address; known
// episodes keep their place and state, new ones are marked new unless it is the show's first fetch.
bool PutShowFeed(UserStore& store, const StoredShow& show, const std::vector<StoredEpisode>& episodes,
                 int64_t now);
// A fetch answered "not modified".
bool PutShowUnchanged(UserStore& store, int64_t show, const std::string& address, int64_t now);
// A failed fetch: the episodes stay, the reason is kept until the next success.
bool PutShowError(UserStore& store, int64_t show, const std::string& error);
bool SetShowSpeed(UserStore& store, int64_t show, int speed);
bool MarkShowSeen(UserStore& store, int64_t show);
bool MarkShowPlayed(UserStore& store, int64_t show);

// One show's episodes, newest first.
std::vector<StoredEpisode> ShowEpisodes(const UserStore& store, int64_t show);
bool FindEpisode(const UserStore& store, int64_t show, const std::string& guid, StoredEpisode& found);
bool SaveEpisodePosition(UserStore& store, int64_t show, const std::string& guid, int64_t positionMs);
bool SetEpisodeFile(UserStore& store, int64_t show, const std::string& guid, const std::string& file);
bool MarkEpisodePlayed(UserStore& store, int64_t show, const std::string& guid, bool played);
