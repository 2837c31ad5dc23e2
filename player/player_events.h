// The player announces what changed; every window and service that shows
// some of it subscribes to those events and unsubscribes when it goes. All
// on the GUI thread; the player names no subscriber.
#pragma once
#include <cstdint>

using PlayerEvents = uint32_t;

constexpr PlayerEvents EventSong = 1u << 0;       // another song, or its record filled in (texts, cover)
constexpr PlayerEvents EventPlayState = 1u << 1;  // playing, paused, stopped, starting
constexpr PlayerEvents EventPosition = 1u << 2;   // the progress timer's second
constexpr PlayerEvents EventSeeked = 1u << 3;     // the position jumped within the song
constexpr PlayerEvents EventVolume = 1u << 4;     // level or mute
constexpr PlayerEvents EventQueue = 1u << 5;      // the queue's songs or its current one
constexpr PlayerEvents EventMode = 1u << 6;       // the play mode
constexpr PlayerEvents EventLyrics = 1u << 7;     // the current song's lyrics came
constexpr PlayerEvents EventHearts = 1u << 8;     // hearts, dislikes or recent plays in the store
constexpr PlayerEvents EventDownloads = 1u << 9;  // a download's entry
// A song is starting and play/pause chose whether it will play: told even
// while the start holds the playback events.
constexpr PlayerEvents EventStartChoice = 1u << 10;
// The store refused a change (a full disk, a read-only file): StoreRefusal() says which.
constexpr PlayerEvents EventStoreRefused = 1u << 11;
// A song could not be played (Player.failure says why), or that notice ended.
constexpr PlayerEvents EventSongFailed = 1u << 12;
// Listens kept or sent, or the sending's state (ReadListenStatus).
constexpr PlayerEvents EventListens = 1u << 20;
// The answer of "验证" came (LastListenTokenCheck).
constexpr PlayerEvents EventListenToken = 1u << 21;
// The listening server refused the token: told once, until a new token or server.
constexpr PlayerEvents EventListenTokenRefused = 1u << 22;
// The listener's playlists: made, changed, imported, exported (TakePlaylistNotice says what).
constexpr PlayerEvents EventPlaylists = 1u << 23;

// Podcasts: a show subscribed, fetched or failed; an episode's state or download.
constexpr PlayerEvents EventPodcasts = 1u << 24;

// What the player bar and the media controls follow.
constexpr PlayerEvents EventPlayback = EventSong | EventPlayState | EventPosition | EventSeeked |
                                       EventVolume | EventQueue | EventMode | EventLyrics;

// Told the events of one announcement that it subscribed to.
using PlayerSubscriber = void (*)(PlayerEvents events);

// A subscriber subscribed again takes the new events in place of the old.
void SubscribePlayer(PlayerEvents events, PlayerSubscriber subscriber);
void UnsubscribePlayer(PlayerSubscriber subscriber);
void AnnouncePlayer(PlayerEvents events);
// While a song starts its record is half made: playback events are dropped
// until the start lets go and announces the whole record once.
void HoldPlaybackEvents(bool hold);
