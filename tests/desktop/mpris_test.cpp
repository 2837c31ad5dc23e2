// The media controls on a private session bus: properties answered from the
// state the GUI thread published, methods turned into posted commands, and
// changes signalled. The bus thread runs as in the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>

#include "app/media_commands.h"
#include "desktop/media_controls.h"
#include "player/player_commands.h"
#include "player/play_queue.h"
#include "player/song_lyrics.h"
#include "player/player_record.h"
#include "player/queue_record.h"
#include "session_bus_fixture.h"

namespace {

using test_fixture::Posted;
using test_fixture::PostedCommand;
using test_fixture::PumpUntil;

constexpr char RootInterface[] = "org.mpris.MediaPlayer2";
constexpr char PlayerInterface[] = "org.mpris.MediaPlayer2.Player";
// The path ends in the song id that PublishPlayingSong gives, 3000000042, which does not fit in a
// signed 32-bit integer, so an id cut short on its way to the bus would show here. It is both
// expected in the metadata and sent with SetPosition.
constexpr char Track[] = "/org/sonabri/Sonabri/track/3000000042";

// One bus, one recorder window and one run of the media controls serve the whole suite, and the
// player and queue records are globals. A test therefore starts from what the one before it left,
// unless it publishes or sets the state it needs first.
class MprisTest : public ::testing::Test {
 protected:
  // The order matters: building the bus puts its address in the environment, where a session bus
  // connection looks for it, so the controls start after it. The wait for the name is needed
  // because the tests call the player by that name, and a call made before it is owned would fail.
  static void SetUpTestSuite() {
    bus = new test_fixture::SessionBus;
    ASSERT_NE(bus->Client(), nullptr) << "no private session bus (dbus-daemon)";
    recorder = test_fixture::CommandRecorder();
    StartMediaControls(recorder);
    ASSERT_TRUE(PumpUntil([] { return bus->PlayerOnBus(); })) << "the player never took its bus name";
  }
  // The controls leave the bus while the daemon still runs; deleting the fixture is what ends the
  // daemon.
  static void TearDownTestSuite() {
    StopMediaControls();
    delete bus;
  }
  // Posted is shared by the whole process, so commands left from an earlier test are dropped here.
  void SetUp() override { Posted.clear(); }

  // A u8 literal holds UTF-8 bytes whatever charset plain literals are compiled to, and D-Bus
  // strings have to be UTF-8. The cast only changes the pointer's type, not the bytes.
  static std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
  static Song SongOn(int64_t id, std::string album) {
    Song song;
    song.id = id;
    song.album = std::move(album);
    return song;
  }

  // A song as a double click on the second of three rows leaves it.
  static void PublishPlayingSong(int32_t playing) {
    Song song = SongOn(3000000042, Utf8(u8"叶惠美"));
    song.title = Utf8(u8"晴天");
    song.artists = {Utf8(u8"周杰伦"), "other"};
    // Starting from an empty state removes what an earlier test set, such as the stopped flag that
    // the properties test leaves at 1.
    PlayerRecord = PlayerState{};
    PlayerRecord.songId = song.id;
    PlayerRecord.song = song;
    PlayerRecord.title = "晴天";
    // The song names two artists and the record one. The metadata check expects a list of just
    // this one.
    PlayerRecord.artist = "周杰伦";
    // Milliseconds here, microseconds on the bus: 269000 becomes an mpris:length of 269000000.
    PlayerRecord.lengthMs = 269000;
    PlayerRecord.coverUrl = "http://127.0.0.1:9/cover/42.jpg";
    PlayerRecord.playing = playing;
    // The playing song sits between two others, so both CanGoNext and CanGoPrevious can be true
    // without a looping mode.
    QueueRecord.songs = {SongOn(1, "a"), song, SongOn(3, "c")};
    QueueRecord.current = 1;
    // The volume counts in thousandths: 250 is read back from the bus as 0.25.
    RestoreVolume(250, false);
    // The reply is tied to the song id set above. Its time tags do not reach the bus: the two
    // tagged lines are expected as plain text, each ended by a newline.
    ApplyLyricsReply(PlayerRecord.songId,
                     {LyricsKind::Text, "[00:01.00]" + Utf8(u8"故事的小黄花") + "\n[00:02.00]two", ""});
    // Publishing comes last, as the bus answers from the published state and not from later edits
    // to the records.
    PublishPlayerState();
  }

  // The value is compared in GVariant's text form, where strings carry single quotes and a value
  // boxed in a variant keeps its type, as in <int64 269000000>. A failed call gives "(none)",
  // which makes a comparison fail or a PumpUntil try again.
  static std::string Text(const char* interface, const char* name) {
    std::unique_ptr<GVariant, decltype(&g_variant_unref)> value(bus->Get(interface, name), g_variant_unref);
    return value ? g_variant_print(value.get(), FALSE) : "(none)";
  }

  static inline test_fixture::SessionBus* bus = nullptr;
  static inline HWND recorder = nullptr;
};

TEST_F(MprisTest, PropertiesAreTheStateTheGuiThreadPublished) {
  EXPECT_EQ(Text(RootInterface, "Identity"), "'Sonabri'");
  EXPECT_EQ(Text(RootInterface, "DesktopEntry"), "'org.sonabri.Sonabri'");
  EXPECT_EQ(Text(RootInterface, "CanQuit"), "true");
  EXPECT_EQ(Text(RootInterface, "CanRaise"), "true");

  PublishPlayingSong(1);
  // The bus thread takes up published state in its own time, so the test polls one property that
  // must change before it reads the others once.
  ASSERT_TRUE(PumpUntil([] { return Text(PlayerInterface, "PlaybackStatus") == "'Playing'"; }));
  const std::string metadata = Text(PlayerInterface, "Metadata");
  for (const std::string& entry : std::vector<std::string>{
           "'mpris:trackid': <objectpath '" + std::string(Track) + "'>",
           "'xesam:title': <'" + Utf8(u8"晴天") + "'>", "'xesam:artist': <['" + Utf8(u8"周杰伦") + "']>",
           "'xesam:album': <'" + Utf8(u8"叶惠美") + "'>", "'mpris:length': <int64 269000000>",
           std::string("'mpris:artUrl': <'http://127.0.0.1:9/cover/42.jpg'>"),
           "'xesam:asText': <'" + Utf8(u8"故事的小黄花") + "\\ntwo\\n'>"}) {
    // Each entry is looked for on its own, so the order of the dictionary's keys does not matter.
    EXPECT_NE(metadata.find(entry), std::string::npos) << entry << " missing from " << metadata;
  }
  EXPECT_EQ(Text(PlayerInterface, "Volume"), "0.25");
  EXPECT_EQ(Text(PlayerInterface, "Rate"), "1.0");
  for (const char* can : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanSeek", "CanControl"}) {
    EXPECT_EQ(Text(PlayerInterface, can), "true") << can;
  }

  // Index 2 is the last of three songs. Without a looping mode there is nothing after it, so this
  // check relies on the mode being InOrder.
  QueueRecord.current = 2;
  PlayerRecord.playing = 0;
  PublishPlayerState();
  ASSERT_TRUE(PumpUntil([] { return Text(PlayerInterface, "PlaybackStatus") == "'Paused'"; }));
  EXPECT_EQ(Text(PlayerInterface, "CanGoNext"), "false") << "the last song of the queue has no next";
  // Playing is still 0 here, so the status must change from Paused to Stopped on this flag alone.
  PlayerRecord.stopped = 1;
  PublishPlayerState();
  EXPECT_TRUE(PumpUntil([] { return Text(PlayerInterface, "PlaybackStatus") == "'Stopped'"; }));
}

TEST_F(MprisTest, MethodsArePostedToTheMainWindow) {
  PublishPlayingSong(1);
  ASSERT_TRUE(PumpUntil([] { return Text(PlayerInterface, "CanSeek") == "true"; }));
  // The bus counts in microseconds and the commands in milliseconds: a Seek of -2500000 posts
  // -2500. SetPosition posts nothing for a track other than the playing one, or for 300000000,
  // which is 300 s into a song of 269 s. Volume is posted in thousandths and capped at full: 0.4
  // gives 400, 1.7 gives 1000.
  struct Case {
    const char* interface;
    const char* method;
    // These start as floating references, which the call takes over, so a case can be sent only
    // once. Null stands for a method without arguments.
    GVariant* parameters;
    std::vector<PostedCommand> posted;
  } cases[] = {
      {PlayerInterface, "PlayPause", nullptr, {{MediaPlayPause, 0}}},
      {PlayerInterface, "Play", nullptr, {{MediaPlay, 0}}},
      {PlayerInterface, "Pause", nullptr, {{MediaPause, 0}}},
      {PlayerInterface, "Stop", nullptr, {{MediaStop, 0}}},
      {PlayerInterface, "Next", nullptr, {{MediaNext, 0}}},
      {PlayerInterface, "Previous", nullptr, {{MediaPrevious, 0}}},
      {PlayerInterface, "Seek", g_variant_new("(x)", gint64(-2500000)), {{MediaSeek, -2500}}},
      {PlayerInterface,
       "SetPosition",
       g_variant_new("(ox)", Track, gint64(5000000)),
       {{MediaSetPosition, 5000}}},
      {PlayerInterface,
       "SetPosition",
       g_variant_new("(ox)", "/org/sonabri/Sonabri/track/7", gint64(5000000)),
       {}},
      {PlayerInterface, "SetPosition", g_variant_new("(ox)", Track, gint64(300000000)), {}},
      {"org.freedesktop.DBus.Properties",
       "Set",
       g_variant_new("(ssv)", PlayerInterface, "Volume", g_variant_new_double(0.4)),
       {{MediaSetVolume, 400}}},
      {"org.freedesktop.DBus.Properties",
       "Set",
       g_variant_new("(ssv)", PlayerInterface, "Volume", g_variant_new_double(1.7)),
       {{MediaSetVolume, 1000}}},
      {RootInterface, "Raise", nullptr, {{MediaRaise, 0}}},
      {RootInterface, "Quit", nullptr, {{MediaQuit, 0}}},
  };
  for (Case& c : cases) {
    Posted.clear();
    std::string error;
    GVariant* reply = bus->Call(c.interface, c.method, c.parameters, &error);
    // A reply is required of the cases that post nothing too: an ignored position is not an error
    // to the caller.
    EXPECT_NE(reply, nullptr) << c.method << ": " << error;
    if (reply) g_variant_unref(reply);
    // A marker posted from another thread after the reply arrives after
    // anything the bus thread posted before it replied.
    std::thread([] { PostMessageA(recorder, WM_MEDIA_COMMAND, 0, 0); }).join();
    // The marker {0, 0} being last shows that everything posted before it has been recorded, so an
    // empty expectation is checked without waiting out a timeout.
    ASSERT_TRUE(PumpUntil([&] { return !Posted.empty() && Posted.back() == PostedCommand{0, 0}; }));
    Posted.pop_back();
    EXPECT_EQ(Posted, c.posted) << c.method;
  }
  std::string error;
  // OpenUri has to be refused with an error instead of being answered and ignored.
  EXPECT_EQ(bus->Call(PlayerInterface, "OpenUri", g_variant_new("(s)", "file:///x.mp3"), &error), nullptr);
  EXPECT_NE(error.find("NotSupported"), std::string::npos) << error;
}

// Keeps each signal as its name and printed arguments, in order of arrival. GDBus calls Add from
// the main context that was the thread's default at the subscription, which the tests iterate
// themselves, so the list needs no lock.
struct Signals {
  std::vector<std::string> seen;
  static void Add(GDBusConnection*, const char*, const char*, const char*, const char* name, GVariant* args,
                  gpointer self) {
    static_cast<Signals*>(self)->seen.push_back(std::string(name) + " " + g_variant_print(args, FALSE));
  }
};

TEST_F(MprisTest, ChangesAreSignalledOnce) {
  PublishPlayingSong(1);
  // The starting state is waited for before the subscription, so that its own changes are not
  // counted among the three expected below.
  ASSERT_TRUE(PumpUntil([] { return Text(PlayerInterface, "PlaybackStatus") == "'Playing'"; }));
  Signals signals;
  GMainContext* context = g_main_context_new();
  // The context is pushed before subscribing because GDBus ties a subscription to the thread's
  // default context of that moment. Signals then arrive only while the test iterates this context.
  g_main_context_push_thread_default(context);
  // No sender, interface or member is given, so both PropertiesChanged and Seeked on this object
  // are caught, and an unexpected signal would be counted too.
  guint id =
      g_dbus_connection_signal_subscribe(bus->Client(), nullptr, nullptr, nullptr, "/org/mpris/MediaPlayer2",
                                         nullptr, G_DBUS_SIGNAL_FLAGS_NONE, Signals::Add, &signals, nullptr);
  // The subscription's match rule is sent without waiting; a call answered after it means the bus holds it.
  ASSERT_TRUE(bus->PlayerOnBus());
  // Empties the context without blocking on each pass of the pump. It returns true as soon as
  // `count` signals have come, or false after the two seconds of PumpUntil.
  auto seenAfter = [&](size_t count) {
    return PumpUntil([&] {
      while (g_main_context_iteration(context, FALSE)) {
      }
      return signals.seen.size() >= count;
    });
  };
  PlayerRecord.playing = 0;
  PublishPlayerState();
  PublishPlayerState();  // nothing changed: no second signal
  PlayerRecord.playing = 1;
  // The argument asks for a Seeked signal besides the change of status. That makes three in all:
  // Paused, Playing, Seeked.
  PublishPlayerState(true);
  ASSERT_TRUE(seenAfter(3)) << signals.seen.size() << " signals";
  // The whole text is compared, so a signal that also carried unchanged properties would fail.
  EXPECT_EQ(signals.seen[0],
            "PropertiesChanged ('org.mpris.MediaPlayer2.Player', {'PlaybackStatus': <'Paused'>}, [])");
  EXPECT_EQ(signals.seen[1],
            "PropertiesChanged ('org.mpris.MediaPlayer2.Player', {'PlaybackStatus': <'Playing'>}, [])");
  // Searching backwards from position 0 makes rfind a test of the prefix; the position in the
  // signal is left open.
  EXPECT_EQ(signals.seen[2].rfind("Seeked (", 0), 0u) << signals.seen[2];
  // Passing takes the full two seconds, since only the timeout can show that no fourth signal
  // comes.
  EXPECT_FALSE(seenAfter(4)) << "a fourth signal: " << signals.seen.back();
  // The subscription ends while `signals` and the context still exist, as the callback writes to
  // the one and is dispatched by the other.
  g_dbus_connection_signal_unsubscribe(bus->Client(), id);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

// The mode as the desktop sees it, and a change signalled: LoopStatus and
// Shuffle follow the mode, and the looping modes can go on at the ends.
TEST_F(MprisTest, PlayModesShowAsLoopStatusAndShuffle) {
  PublishPlayingSong(1);
  QueueRecord.current = 2;  // the last song of the queue
  struct Case {
    PlayMode mode;
    const char* loopStatus;
    const char* shuffle;
    const char* canGoAtTheEnds;
  } cases[] = {
      {PlayMode::ListLoop, "'Playlist'", "false", "true"},
      {PlayMode::SingleLoop, "'Track'", "false", "true"},
      {PlayMode::Shuffle, "'Playlist'", "true", "true"},
      {PlayMode::InOrder, "'None'", "false", "false"},
  };
  // Each mode is tried at both ends of the queue: CanGoNext on the last song, then CanGoPrevious
  // on the first. InOrder comes last, which leaves the mode that the other tests count on.
  for (const Case& c : cases) {
    SetPlayMode(c.mode);
    EXPECT_TRUE(PumpUntil([&] {
      return Text(PlayerInterface, "LoopStatus") == c.loopStatus &&
             Text(PlayerInterface, "Shuffle") == c.shuffle;
    })) << "mode "
        << int(c.mode) << ": " << Text(PlayerInterface, "LoopStatus") << " "
        << Text(PlayerInterface, "Shuffle");
    EXPECT_EQ(Text(PlayerInterface, "CanGoNext"), c.canGoAtTheEnds) << "mode " << int(c.mode);
    QueueRecord.current = 0;
    PublishPlayerState();
    EXPECT_TRUE(PumpUntil([&] { return Text(PlayerInterface, "CanGoPrevious") == c.canGoAtTheEnds; }))
        << "mode " << int(c.mode) << ": previous on the first song";
    // This is not published here: the SetPlayMode of the next round has to carry it to the bus. In
    // the InOrder round CanGoNext would otherwise still be answered for the first song, and be
    // true.
    QueueRecord.current = 2;
  }
}

TEST_F(MprisTest, ModeChangesAreSignalled) {
  // From InOrder to Shuffle both properties change: LoopStatus from None to Playlist, Shuffle from
  // false to true. Started in ListLoop, LoopStatus would stay the same and not be signalled.
  SetPlayMode(PlayMode::InOrder);
  PublishPlayingSong(1);
  ASSERT_TRUE(PumpUntil([] { return Text(PlayerInterface, "PlaybackStatus") == "'Playing'"; }));
  Signals signals;
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  guint id = g_dbus_connection_signal_subscribe(bus->Client(), nullptr, "org.freedesktop.DBus.Properties",
                                                "PropertiesChanged", "/org/mpris/MediaPlayer2", nullptr,
                                                G_DBUS_SIGNAL_FLAGS_NONE, Signals::Add, &signals, nullptr);
  SetPlayMode(PlayMode::Shuffle);
  const std::vector<std::string> changes = {"'LoopStatus': <'Playlist'>", "'Shuffle': <true>"};
  // Both changes have to be in the same signal; two signals with one each would not pass.
  auto holdsTheChanges = [&](const std::string& signal) {
    return std::all_of(changes.begin(), changes.end(),
                       [&](const std::string& change) { return signal.find(change) != std::string::npos; });
  };
  EXPECT_TRUE(PumpUntil([&] {
    while (g_main_context_iteration(context, FALSE)) {
    }
    // One match among all signals is enough, so others may come before it.
    return std::any_of(signals.seen.begin(), signals.seen.end(), holdsTheChanges);
  })) << "no PropertiesChanged with LoopStatus and Shuffle among "
      << signals.seen.size() << " signals";
  g_dbus_connection_signal_unsubscribe(bus->Client(), id);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  // The mode belongs to the whole process, so it is put back for the tests that follow.
  SetPlayMode(PlayMode::InOrder);
}

// A write from the bus is a command to the main window; a loop status the
// interface does not name is refused.
TEST_F(MprisTest, LoopStatusAndShuffleWritesArePosted) {
  struct Case {
    const char* property;
    // A floating reference: packing it into the "(ssv)" arguments takes it over, so nothing is
    // released here.
    GVariant* value;
    std::vector<PostedCommand> posted;
  } cases[] = {
      {"LoopStatus", g_variant_new_string("Track"), {{MediaSetLoopStatus, LoopTrack}}},
      {"LoopStatus", g_variant_new_string("Playlist"), {{MediaSetLoopStatus, LoopPlaylist}}},
      {"LoopStatus", g_variant_new_string("None"), {{MediaSetLoopStatus, LoopNone}}},
      {"Shuffle", g_variant_new_boolean(TRUE), {{MediaSetShuffle, 1}}},
      {"Shuffle", g_variant_new_boolean(FALSE), {{MediaSetShuffle, 0}}},
  };
  for (Case& c : cases) {
    Posted.clear();
    std::string error;
    GVariant* reply = bus->Call("org.freedesktop.DBus.Properties", "Set",
                                g_variant_new("(ssv)", PlayerInterface, c.property, c.value), &error);
    EXPECT_NE(reply, nullptr) << c.property << ": " << error;
    if (reply) g_variant_unref(reply);
    // As in the test of the methods, a marker from another thread follows the reply, so the
    // commands are compared once all of them are in.
    std::thread([] { PostMessageA(recorder, WM_MEDIA_COMMAND, 0, 0); }).join();
    ASSERT_TRUE(PumpUntil([&] { return !Posted.empty() && Posted.back() == PostedCommand{0, 0}; }));
    Posted.pop_back();
    EXPECT_EQ(Posted, c.posted) << c.property;
  }
  std::string error;
  // The error reaches the caller as the reply to its Set, and must name InvalidArgs.
  EXPECT_EQ(bus->Call("org.freedesktop.DBus.Properties", "Set",
                      g_variant_new("(ssv)", PlayerInterface, "LoopStatus", g_variant_new_string("Forever")),
                      &error),
            nullptr);
  EXPECT_NE(error.find("InvalidArgs"), std::string::npos) << error;
}

// What the main window makes of those commands: shuffle is the playlist loop
// shuffled, so a loop of None or Track ends it and shuffle off loops the list.
TEST(MediaModeCommands, LoopStatusAndShuffleChangeTheMode) {
  using enum PlayMode;
  // The result depends on the mode before the command: shuffle off turns Shuffle into ListLoop but
  // leaves SingleLoop alone, and a Playlist loop leaves Shuffle as it is, because Shuffle already
  // shows as that loop.
  struct Case {
    PlayMode from;
    MediaCommand command;
    LPARAM argument;
    PlayMode to;
  } cases[] = {
      {InOrder, MediaSetLoopStatus, LoopTrack, SingleLoop},
      {InOrder, MediaSetLoopStatus, LoopPlaylist, ListLoop},
      {ListLoop, MediaSetLoopStatus, LoopNone, InOrder},
      {Shuffle, MediaSetLoopStatus, LoopPlaylist, Shuffle},
      {Shuffle, MediaSetLoopStatus, LoopNone, InOrder},
      {Shuffle, MediaSetLoopStatus, LoopTrack, SingleLoop},
      {InOrder, MediaSetShuffle, 1, Shuffle},
      {SingleLoop, MediaSetShuffle, 1, Shuffle},
      {Shuffle, MediaSetShuffle, 0, ListLoop},
      {SingleLoop, MediaSetShuffle, 0, SingleLoop},
  };
  for (const Case& c : cases) {
    SetPlayMode(c.from);
    // The command is run directly, so neither a bus nor a window takes part.
    RunMediaCommand(c.command, c.argument);
    EXPECT_EQ(CurrentPlayMode(), c.to)
        << "from mode " << int(c.from) << ", command " << c.command << " (" << c.argument << ")";
  }
  SetPlayMode(InOrder);
}

}  // namespace
