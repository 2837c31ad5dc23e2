/*
 * Plays podcast episodes through the ordinary player and keeps their shows, places and files in
 * the user's store. An episode becomes a song whose id is computed from show and guid;
 * LookUpEpisode turns it back into an address, file and resume point and sets Now, and OnPlayer
 * then follows the player's events to save the place. Feed fetches and downloads end as mailbox
 * messages that HandlePodcastMessage applies to the store and announces. The shared state has no
 * lock: a download's work item touches only its job and the stop flag. StartPodcasts must come
 * before any episode is played.
 */
#include "player/podcasts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "base/app_messages.h"
#include "player/download_names.h"
#include "player/engine.h"
#include "player/mailbox.h"
#include "player/my_music.h"
#include "player/play_queue.h"
#include "player/player_commands.h"
#include "player/player_events.h"
#include "player/player_state.h"
#include "player/queue_state.h"
#include "player/song_opener.h"
#include "service/feed_fetch.h"
#include "service/feed_opml.h"
#include "service/encoding.h"
#include "service/http_stream.h"
#include "store/podcast_store.h"

namespace {

WPARAM LastTicket = 0;
// A reply is matched by its ticket, and the show is found here. An entry lasts from the request
// until its message is handled, which is what PodcastRefreshing reports.
std::map<WPARAM, int64_t> FetchesInFlight;  // ticket: show

// The episode the player holds, and what has been done about it.
struct Listening {
  int64_t show = 0;
  std::string guid;
  int64_t songId = 0;
  int64_t savedAtMs = 0;  // monotonic
  // -1 equals no real position, so the first save of a listening goes through, even at 0.
  int64_t savedPositionMs = -1;
  bool markedPlayed = false;
  // The state at the previous event; comparing it with the present one shows when play began or
  // ended.
  bool wasPlaying = false;
};
Listening Now;

struct EpisodeKey {
  int64_t show;
  std::string guid;
  bool operator<(const EpisodeKey& other) const {
    return show != other.show ? show < other.show : guid < other.guid;
  }
};
std::set<EpisodeKey> Downloading;
// Told to every download at the end so none writes on after the program.
std::shared_ptr<std::atomic<bool>> StopDownloads = std::make_shared<std::atomic<bool>>(false);

// Used for measuring intervals: this clock does not jump when the system time is set.
int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t UnixNow() { return static_cast<int64_t>(std::time(nullptr)); }

// Episodes take ids of their own, far above the music service's, from their show and guid.
int64_t EpisodeSongId(int64_t show, const std::string& guid) {
  // The show is part of the hashed text, so the same guid in two shows gives two ids. Bit 62 is
  // set and bit 63 stays clear, which keeps the id positive and at least 2^62: low bits of 5 give
  // 2^62 + 5.
  const uint64_t hash = std::hash<std::string>{}(std::to_string(show) + '\n' + guid);
  return static_cast<int64_t>((uint64_t{1} << 62) | (hash & ((uint64_t{1} << 62) - 1)));
}

bool FindEpisodeBySong(const Song& song, int64_t& show, std::string& guid) {
  if (song.service != PodcastService) return false;
  // The held episode is answered without the store. For others the hash cannot be undone, so every
  // stored episode's id is computed and compared until one fits.
  if (Now.songId == song.id && Now.show != 0) {
    show = Now.show;
    guid = Now.guid;
    return true;
  }
  for (const StoredShow& s : StoredShows(MyMusicStore)) {
    for (const StoredEpisode& e : ShowEpisodes(MyMusicStore, s.id)) {
      if (EpisodeSongId(s.id, e.guid) == song.id) {
        show = s.id;
        guid = e.guid;
        return true;
      }
    }
  }
  return false;
}

bool RegularFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A played episode starts over. Others go back a little before the saved place, and a place nearer
// the beginning than that step gives 0, not a negative time.
int64_t ResumePoint(const StoredEpisode& episode) {
  if (episode.played) return 0;
  return std::max<int64_t>(0, episode.positionMs - EpisodeResumeBackMs);
}

// The opener asks this of every song it opens.
bool LookUpEpisode(const Song& song, DirectSong& direct) {
  int64_t show = 0;
  std::string guid;
  if (!FindEpisodeBySong(song, show, guid)) return false;
  StoredEpisode episode;
  StoredShow stored;
  // Both records are needed before anything is changed, so a failed lookup leaves `direct` and Now
  // as they were.
  if (!FindEpisode(MyMusicStore, show, guid, episode) || !FindShow(MyMusicStore, show, stored)) return false;
  direct.address = episode.url;
  // The file is checked on disk each time: one that was deleted or moved is left out, and the
  // episode's address remains.
  if (RegularFile(episode.file)) direct.file = episode.file;
  direct.pictureUrl = stored.picture;
  direct.resumeAtMs = ResumePoint(episode);
  // A fresh record drops the saved place, the played mark and the play state of the episode
  // before, even when the same one is opened again.
  Now = Listening{};
  Now.show = show;
  Now.guid = guid;
  Now.songId = song.id;
  return true;
}

// The speed belongs to the show and is read from the store, so a new value must be stored before
// this is called. It is in thousandths: 1500 is one and a half times normal.
void ApplySpeed() {
  StoredShow show;
  if (!Now.show || !FindShow(MyMusicStore, Now.show, show)) return;
  SendDeviceCommand(std::string("set ") + PlayerAlias + " speed to " + std::to_string(show.speed));
}

void SavePlace(int64_t positionMs) {
  if (!Now.show || positionMs == Now.savedPositionMs) return;
  // The time and place move on only after the store took them. A refused save is therefore due
  // again at the next event with a new position.
  if (SaveEpisodePosition(MyMusicStore, Now.show, Now.guid, positionMs)) {
    Now.savedPositionMs = positionMs;
    Now.savedAtMs = MonotonicMs();
    AnnouncePlayer(EventPodcasts);
  }
}

void OnPlayer(PlayerEvents events) {
  // Now can outlive its song, for instance when the player goes on to music. Without this check
  // another song's position would be saved as the episode's.
  if (Player.song.service != PodcastService || Player.songId != Now.songId || !Now.show) return;
  if (Player.starting) return;
  if ((events & EventSong) && Player.playing == 1) ApplySpeed();
  const bool playing = Player.playing == 1;
  // The progress timer's reading may be a second old: a pause or a seek asks the device.
  if ((events & (EventPlayState | EventSeeked)) && Player.stopped == 0) PlayerQueryPosition();
  const int64_t position = Player.positionMs;
  // A stream that announces no length is measured by the feed's duration.
  const int64_t length = Player.lengthMs > 0 ? Player.lengthMs : Player.song.durationMs;
  // Multiplying both sides avoids a division that would round. With no length from either source
  // the episode is never marked by position.
  if (!Now.markedPlayed && length > 0 && position * 1000 >= length * EpisodePlayedPerMille) {
    Now.markedPlayed = MarkEpisodePlayed(MyMusicStore, Now.show, Now.guid, true);
    Now.savedPositionMs = 0;
    AnnouncePlayer(EventPodcasts);
    return;
  }
  // After the mark no more places are saved for this listening, so its last seconds do not become
  // a resume point.
  if (Now.markedPlayed) return;
  if (playing && Now.wasPlaying && MonotonicMs() - Now.savedAtMs >= EpisodeSaveEveryMs) SavePlace(position);
  if (!playing && Now.wasPlaying) SavePlace(position);  // paused or stopped
  // The interval is counted from the moment play begins, so the first regular save comes a full
  // interval later and not at once.
  if (playing && !Now.wasPlaying) Now.savedAtMs = MonotonicMs();
  // This must stay last: the three tests above compare against the previous event.
  Now.wasPlaying = playing;
}

// Copies what the feed knows. The listener's side, such as played, positionMs and file, keeps its
// defaults here.
StoredEpisode EpisodeFrom(const FeedEpisode& e) {
  StoredEpisode stored;
  stored.guid = e.guid;
  stored.title = e.title;
  stored.published = e.published;
  stored.url = e.url;
  stored.type = e.type;
  stored.length = e.length;
  stored.durationMs = e.durationMs;
  stored.description = e.description;
  return stored;
}

void ApplyFetch(int64_t show, const FeedFetch& fetch) {
  StoredShow stored;
  if (!FindShow(MyMusicStore, show, stored)) return;  // unsubscribed meanwhile
  switch (fetch.outcome) {
    case FeedOutcome::Fetched: {
      // `stored` began as the show's present record, so fields the feed does not carry, such as
      // the speed, keep their values when it is put back.
      stored.address = fetch.address;
      stored.title = fetch.feed.title.empty() ? fetch.address : fetch.feed.title;
      stored.author = fetch.feed.author;
      stored.picture = fetch.feed.picture;
      stored.description = fetch.feed.description;
      stored.etag = fetch.etag;
      stored.lastModified = fetch.lastModified;
      std::vector<StoredEpisode> episodes;
      episodes.reserve(fetch.feed.episodes.size());
      for (const FeedEpisode& e : fetch.feed.episodes) episodes.push_back(EpisodeFrom(e));
      PutShowFeed(MyMusicStore, stored, episodes, UnixNow());
      break;
    }
    case FeedOutcome::NotModified:
      PutShowUnchanged(MyMusicStore, show, fetch.address, UnixNow());
      break;
    case FeedOutcome::Failed:
      // Its episodes stay; the page says why under the show.
      PutShowError(MyMusicStore, show, ToUtf8(fetch.fault.c_str()));
      break;
  }
}

// --- downloads ---

struct EpisodeDownloadJob {
  int64_t show = 0;
  std::string guid;
  std::string url;
  std::string folder;
  std::string title;
  std::string typeFromFeed;
  std::shared_ptr<std::atomic<bool>> stop;
  HWND mailbox = nullptr;  // taken on the GUI thread: the work item only posts to it
  // The outcome, filled by the work item.
  bool done = false;
  std::string path;
};

std::string ExtensionFor(const std::string& contentType, const std::string& feedType,
                         const std::string& url) {
  // The server's type is trusted over the feed's, and the address comes last. For
  // "/show/ep1.m4a?k=2" the query is cut off and "m4a" remains; in "/v1.2/episode" a slash follows
  // the last dot, so that is no extension and the result is "mp3".
  std::string ext = AudioExtension(contentType);
  if (ext.empty()) ext = AudioExtension(feedType);
  if (!ext.empty()) return ext;
  // An enclosure served as application/octet-stream: its address may say.
  std::string path = url.substr(0, url.find_first_of("?#"));
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos && path.find('/', dot) == std::string::npos) {
    std::string tail = path.substr(dot + 1);
    for (const char* known : {"mp3", "m4a", "ogg", "oga", "opus", "flac", "wav", "aac"}) {
      if (tail == known) return tail;
    }
  }
  return "mp3";
}

DWORD RunEpisodeDownload(LPVOID context) {
  std::unique_ptr<EpisodeDownloadJob> job(static_cast<EpisodeDownloadJob*>(context));
  std::error_code error;
  std::filesystem::create_directories(job->folder, error);
  // The data first goes to a name with a leading dot in the same folder: a hard link needs both
  // names on one file system, and an unfinished download does not appear under the final name.
  const std::string part = job->folder + "/." + DownloadFileName("", job->title, "part", 1);
  const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  std::string contentType;
  bool written = fd >= 0;
  StreamCalls calls;
  calls.head = [&](const StreamHead& head) {
    contentType = head.contentType;
    return head.status == 200;
  };
  calls.data = [&](const char* data, size_t size) {
    // write may take fewer bytes than asked, so the rest is offered again until all are written or
    // a call fails.
    while (size > 0 && written) {
      const ssize_t n = write(fd, data, size);
      written = n > 0;
      if (written) {
        data += n;
        size -= static_cast<size_t>(n);
      }
    }
    return written && !job->stop->load();
  };
  calls.tick = [&](int64_t) { return !job->stop->load(); };
  // `written` is tested twice: before, so nothing is fetched without an open file, and after,
  // because the callback may have cleared it during the stream.
  const bool complete = written && HttpStream(job->url, 0, "", calls) == StreamEnd::Complete && written;
  if (fd >= 0) written = fsync(fd) == 0 && close(fd) == 0 && written;
  if (complete && written) {
    const std::string ext = ExtensionFor(contentType, job->typeFromFeed, job->url);
    for (int number = 1; number < 100 && !job->done; ++number) {
      const std::string path = job->folder + "/" + DownloadFileName("", job->title, ext, number);
      // link refuses a name that exists where rename would replace it, so an earlier file is kept
      // and the next number is tried, up to 99. Any other error ends the search.
      if (link(part.c_str(), path.c_str()) == 0) {
        job->done = true;
        job->path = path;
      } else if (errno != EEXIST) {
        break;
      }
    }
  }
  // Removes only the temporary name; after a successful link the data lives on under the final
  // one.
  unlink(part.c_str());
  EpisodeDownloadJob* outcome = job.get();
  // Posted after a failure too, with `done` still false, since the GUI thread must take the
  // episode out of Downloading either way.
  if (PostMessageA(job->mailbox, WM_EPISODE_DOWNLOADED, 0, reinterpret_cast<LPARAM>(outcome))) job.release();
  return 0;
}

void FreeDownload(LPARAM job) { delete reinterpret_cast<EpisodeDownloadJob*>(job); }
// The returned owner is dropped at once, which frees the fetch.
void FreeFetch(LPARAM fetch) { TakeFeedFetch(fetch); }

}  // namespace

void StartPodcasts() {
  SetDirectSongLookup(LookUpEpisode);
  SubscribePlayer(EventSong | EventPlayState | EventPosition | EventSeeked, OnPlayer);
  SetMessageDataFree(WM_EPISODE_DOWNLOADED, FreeDownload);
  SetMessageDataFree(WM_FEED_FETCHED, FreeFetch);
}

// Only while there is a show to fetch: a player without one keeps no timer waiting.
void ArmPodcastRefresh() {
  // Setting the same timer again replaces it, so each call starts the waiting period anew instead
  // of adding a timer.
  if (!StoredShows(MyMusicStore).empty())
    SetTimer(PlayerMailbox(), PodcastRefreshTimer, PodcastRefreshMs, nullptr);
}

void StopPodcasts() {
  // Those running stop; any asked for later has a flag of its own.
  StopDownloads->store(true);
  StopDownloads = std::make_shared<std::atomic<bool>>(false);
  if (Player.song.service == PodcastService && Player.songId == Now.songId && !Now.markedPlayed &&
      !Player.starting) {
    // While playing, the last reading may be old, so the device is asked. For a paused episode the
    // place was normally saved at the pause, and SavePlace skips an unchanged one.
    if (Player.playing == 1) PlayerQueryPosition();
    SavePlace(Player.positionMs);
  }
}

std::string FeedAddressFromWord(const std::string& word) {
  std::string address = word;
  for (const char* scheme : {"feed:", "podcast:"}) {
    const size_t n = std::char_traits<char>::length(scheme);
    if (address.compare(0, n, scheme) != 0) continue;
    address = address.substr(n);
    // feed:https://… names the address whole; feed://host/… stands for http.
    if (address.compare(0, 2, "//") == 0 && !IsWebAddress(address.substr(2))) address = "http:" + address;
    if (address.compare(0, 2, "//") == 0) address = address.substr(2);
    break;
  }
  return IsWebAddress(address) ? address : std::string();
}

bool SubscribePodcast(const std::string& word) {
  const std::string address = FeedAddressFromWord(word);
  if (address.empty()) return false;
  const int64_t show = SubscribeShow(MyMusicStore, address, UnixNow());
  if (!show) return false;
  AnnouncePlayer(EventPodcasts);
  RefreshPodcast(show);
  ArmPodcastRefresh();
  return true;
}

void UnsubscribePodcast(int64_t show) {
  // A fetch still under way is not cancelled; ApplyFetch finds no such show when it arrives and
  // drops it.
  if (UnsubscribeShow(MyMusicStore, show)) AnnouncePlayer(EventPodcasts);
}

void RefreshPodcast(int64_t show) {
  if (PodcastRefreshing(show)) return;
  StoredShow stored;
  if (!FindShow(MyMusicStore, show, stored)) return;
  const WPARAM ticket = ++LastTicket;
  FetchesInFlight[ticket] = show;
  // The stored etag and modification date go along, so the server can answer that nothing changed
  // instead of sending the feed again.
  StartFeedFetch(PlayerMailbox(), WM_FEED_FETCHED, ticket,
                 {stored.address, stored.etag, stored.lastModified});
  AnnouncePlayer(EventPodcasts);
}

void RefreshPodcasts() {
  for (const StoredShow& show : StoredShows(MyMusicStore)) RefreshPodcast(show.id);
}

bool PodcastRefreshing(int64_t show) {
  return std::any_of(FetchesInFlight.begin(), FetchesInFlight.end(),
                     [&](const auto& f) { return f.second == show; });
}

void MarkPodcastPlayed(int64_t show) {
  if (MarkShowPlayed(MyMusicStore, show)) AnnouncePlayer(EventPodcasts);
}

void MarkPodcastSeen(int64_t show) {
  StoredShow stored;
  // With nothing new there is neither a write nor an announcement, so a page may call this each
  // time it is shown.
  if (FindShow(MyMusicStore, show, stored) && stored.newCount > 0 && MarkShowSeen(MyMusicStore, show)) {
    AnnouncePlayer(EventPodcasts);
  }
}

int ImportPodcastsFrom(const std::string& path) {
  std::vector<OpmlFeed> feeds;
  // -1 means the file could not be read; 0 means it was read but no address in it was accepted.
  if (!ReadOpmlFile(path, feeds)) return -1;
  int taken = 0;
  for (const OpmlFeed& feed : feeds) taken += SubscribePodcast(feed.address) ? 1 : 0;
  return taken;
}

bool ExportPodcastsTo(const std::string& path) {
  std::vector<OpmlFeed> feeds;
  for (const StoredShow& show : StoredShows(MyMusicStore)) feeds.push_back({show.title, show.address});
  return WriteOpmlFile(path, feeds);
}

void PlayEpisode(int64_t show, const std::string& guid) {
  StoredShow stored;
  StoredEpisode episode;
  if (!FindShow(MyMusicStore, show, stored) || !FindEpisode(MyMusicStore, show, guid, episode)) return;
  Song song;
  // The same function as in the lookup: a different way of making the id would leave the opener
  // unable to find the episode.
  song.id = EpisodeSongId(show, guid);
  song.service = PodcastService;
  song.title = episode.title.empty() ? stored.title : episode.title;
  song.artists = {stored.title};
  song.album = stored.title;
  song.durationMs = episode.durationMs;
  song.coverUrl = stored.picture;
  PlayAlone(song, 0);  // the opener asks LookUpEpisode where it resumes
}

bool PlayingEpisode(int64_t& show, std::string& guid) {
  if (Player.song.service != PodcastService || Player.songId != Now.songId || !Now.show) return false;
  show = Now.show;
  guid = Now.guid;
  return true;
}

void SkipInEpisode(int64_t deltaMs) {
  int64_t show = 0;
  std::string guid;
  if (!PlayingEpisode(show, guid) || Player.starting) return;
  PlayerQueryPosition();
  // Kept inside the episode: 10,000 ms with -30,000 gives 0, and 50,000 with +30,000 in a 60,000
  // ms episode gives 59,999. An unknown length sets no upper bound.
  int64_t to = std::max<int64_t>(0, Player.positionMs + deltaMs);
  if (Player.lengthMs > 0) to = std::min(to, Player.lengthMs - 1);
  PlayerSeek(to);  // the device keeps its speed across a seek
}

void SetEpisodeSpeed(int speed) {
  int64_t show = 0;
  std::string guid;
  if (!PlayingEpisode(show, guid)) return;
  speed = std::clamp(speed, MinEpisodeSpeed, MaxEpisodeSpeed);
  if (!SetShowSpeed(MyMusicStore, show, speed)) return;
  // During a start the device is not yet this song's; OnPlayer applies the stored speed once the
  // song is announced as playing.
  if (!Player.starting) ApplySpeed();
  AnnouncePlayer(EventPodcasts);
}

int EpisodeSpeed() {
  int64_t show = 0;
  std::string guid;
  StoredShow stored;
  if (!PlayingEpisode(show, guid) || !FindShow(MyMusicStore, show, stored)) return 1000;
  return stored.speed;
}

void DownloadEpisode(int64_t show, const std::string& guid) {
  StoredShow stored;
  StoredEpisode episode;
  if (EpisodeDownloading(show, guid)) return;
  if (!FindShow(MyMusicStore, show, stored) || !FindEpisode(MyMusicStore, show, guid, episode)) return;
  if (RegularFile(episode.file)) return;
  const std::string base = UsableDownloadFolder();
  if (base.empty()) return;
  auto job = std::make_unique<EpisodeDownloadJob>();
  job->show = show;
  job->guid = guid;
  job->url = episode.url;
  job->folder =
      base + "/Podcasts/" + DownloadFolderName(stored.title.empty() ? stored.address : stored.title);
  job->title = episode.title.empty() ? guid : episode.title;
  job->typeFromFeed = episode.type;
  // The job shares ownership of the flag, so it still sees its own stop after StopPodcasts has put
  // a new flag in place.
  job->stop = StopDownloads;
  job->mailbox = PlayerMailbox();
  if (!QueueUserWorkItem(RunEpisodeDownload, job.get(), WT_EXECUTELONGFUNCTION)) return;
  job.release();
  // Uses the parameters and not the job, which the work item may already have freed. The entry is
  // in place before the result is handled, as that happens later on this same thread.
  Downloading.insert({show, guid});
  AnnouncePlayer(EventPodcasts);
}

bool EpisodeDownloading(int64_t show, const std::string& guid) { return Downloading.count({show, guid}) > 0; }

bool HandlePodcastMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:
      if (wParam != PodcastRefreshTimer) return false;
      RefreshPodcasts();
      return true;
    case WM_FEED_FETCHED: {
      // Taken before the ticket is checked, so the fetch is freed on every path, also for an
      // unknown ticket.
      std::unique_ptr<FeedFetch> fetch = TakeFeedFetch(lParam);
      auto found = FetchesInFlight.find(wParam);
      if (found == FetchesInFlight.end()) return true;
      const int64_t show = found->second;
      // Erased before the announcement, so subscribers who ask PodcastRefreshing are told the
      // fetch is over.
      FetchesInFlight.erase(found);
      ApplyFetch(show, *fetch);
      AnnouncePlayer(EventPodcasts);
      return true;
    }
    case WM_EPISODE_DOWNLOADED: {
      std::unique_ptr<EpisodeDownloadJob> job(reinterpret_cast<EpisodeDownloadJob*>(lParam));
      Downloading.erase({job->show, job->guid});
      // A failed download leaves the stored episode as it was, and it can be asked for again.
      if (job->done) SetEpisodeFile(MyMusicStore, job->show, job->guid, job->path);
      AnnouncePlayer(EventPodcasts);
      return true;
    }
    default:
      return false;
  }
}
