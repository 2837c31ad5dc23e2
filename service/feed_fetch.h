// Fetching a podcast feed: http and https only, redirects followed up to five
// times and only to http or https, conditional on the ETag and Last-Modified
// of the last fetch. The time-outs are every request's.
#pragma once
#include <memory>
#include <string>

#include "platform/win32.h"
#include "service/feed.h"

struct FeedRequest {
  std::string address;
  std::string etag;          // of the last fetch, sent as If-None-Match
  std::string lastModified;  // sent as If-Modified-Since
};

enum class FeedOutcome { Fetched, NotModified, Failed };

struct FeedFetch {
  FeedOutcome outcome = FeedOutcome::Failed;
  std::string address;  // the feed's address from now on: moved when every redirect was permanent
  std::string etag;
  std::string lastModified;
  Feed feed;
  std::string fault;  // why it failed, for "更新失败：<reason>" (ANSI)
};

constexpr int MaxFeedRedirects = 5;

// Blocking; call it off the GUI thread.
FeedFetch FetchFeed(const FeedRequest& request);
// On a work item; the result comes to `window` as (message, ticket, FeedFetch*), taken over with
// TakeFeedFetch.
void StartFeedFetch(HWND window, UINT message, WPARAM ticket, FeedRequest request);
std::unique_ptr<FeedFetch> TakeFeedFetch(LPARAM fetch);
