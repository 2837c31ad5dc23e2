// Listens against the loopback listening server: kept before sending, sent once
// in order with their own times, waits that grow or that the server names, a
// refused token said once, a refused listen set aside while the rest go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "listens_fixture.h"
#include "player/player_record.h"

namespace test_listens {
namespace {

using platform_testing::AdvanceTime;

// A plain global, because the handler handed to SubscribePlayer is a free function with no state
// of its own. A test that counts must set it to zero before it subscribes.
int Refusals = 0;
void CountRefusals(PlayerEvents) { ++Refusals; }

// Both halves matter: the status says the drain is holding off, and no work item is still running.
// A test that moves the clock after this holds does not race a request in flight.
bool Waiting() { return ReadListenStatus().waiting && platform_testing::WorkItemsRunning() == 0; }

// Binary mode keeps the bytes as they lie on disk. A file that can't be opened reads as an empty
// string, not as an error.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lies under the build folder, not in the test's home, so the kept payloads outlive the remove_all
// in TearDown.
std::filesystem::path PayloadFolder() {
  return std::filesystem::path(SONABRI_BINARY_DIR) / "listen-payloads";
}

// Two starts share one home. The first talks to a closed port, so the listens can only reach the
// second through user.sqlite, which Start closes and opens again.
TEST_F(ListensTest, OfflineListensArriveOnceInOrderWithTheirTimesAfterARestart) {
  Start(ClosedUrl());
  ASSERT_TRUE(StoreSecret(ListenTokenSecret, "good"));
  // Fixed times, 300 s apart and unrelated to the clock of the run: a listen stamped when it is
  // sent, or swapped with its neighbour, fails the comparison below.
  const int64_t times[] = {1765868400, 1765868700, 1765869000};
  for (int i = 0; i < 3; ++i) {
    const Song song = ASong(i + 1, "Song " + std::to_string(i + 1));
    ListenPlayingNow(song);
    RecordListen(song, times[i]);
  }
  ASSERT_TRUE(PumpUntil(Waiting)) << "the drain never gave up on the closed port";
  // Six calls were made, two for each song, yet only the three from RecordListen may count here.
  EXPECT_EQ(ReadListenStatus().unsent, 3) << "playing_now must never be kept";
  EXPECT_EQ(ReadListenStatus().lastError, "无法连接");

  // The player ends and starts again, and the server answers now.
  ListenServer server({"good"});
  server.KeepPayloadsIn(PayloadFolder());
  // The token is not stored again: like the listens, it has to be found in the home left by the
  // first start.
  Start(server.Url());
  ASSERT_TRUE(PumpUntil([] { return ReadListenStatus().submitted == 3; }));
  // Reaching three submitted is not enough. Settling lets a repeated request arrive as well, so
  // the size check that follows would see a fourth listen.
  ASSERT_TRUE(Settled());
  const std::vector<Listen> taken = server.Taken();
  ASSERT_EQ(taken.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(taken[i].track, "Song " + std::to_string(i + 1));
    EXPECT_EQ(taken[i].listenedAt, times[i]) << "a listen must keep the time it was heard";
  }
  const ListenStatus status = ReadListenStatus();
  EXPECT_EQ(status.unsent, 0);
  EXPECT_EQ(ListenStatusLine(status), "已提交 3 首，待提交 0 首");
  // Three waiting listens go out together as one import. A listen sent alone has the type single,
  // as the payload test below shows.
  EXPECT_EQ(server.Requests().front().listenType, "import");
}

// The wait starts at 5 s and doubles with each failure: 5000 ms times 2 to the ninth is 2560000 ms
// for the tenth. The next doubling would be 5120000 ms, so the hour, 3600000 ms, takes over and
// stays.
TEST_F(ListensTest, FailuresWaitLongerEachTimeUpToAnHourAndASuccessStartsOver) {
  ListenServer server({"good"});
  ASSERT_TRUE(StoreSecret(ListenTokenSecret, "good"));
  const DWORD waits[] = {5000,   10000,  20000,   40000,   80000,   160000,
                         320000, 640000, 1280000, 2560000, 3600000, 3600000};
  // One forced answer for each wait, 503 and 500 in turn, so both codes must lead to the same
  // growing wait. With these twelve used up, the thirteenth request is the first to be accepted.
  for (size_t i = 0; i < std::size(waits); ++i) server.Force({i % 2 ? 500 : 503, 0});
  Start(server.Url());
  RecordListen(ASong(1, "Song 1"), 1765868400);
  for (size_t i = 0; i < std::size(waits); ++i) {
    SCOPED_TRACE(i);
    // The server's count alone could be seen before the player has dealt with the answer. Waiting
    // is needed too, or the clock could move before the new wait has begun.
    ASSERT_TRUE(PumpUntil([&] { return server.Count() == i + 1 && Waiting(); }));
    // Stopping one millisecond short and then adding it pins the wait from both sides: no request
    // at waits[i] - 1, and the next turn of the loop needs one at waits[i].
    AdvanceTime(waits[i] - 1);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(server.Count(), i + 1) << "sent again before the wait of " << waits[i] << " ms ended";
    AdvanceTime(1);
  }
  ASSERT_TRUE(PumpUntil([&] { return server.Taken().size() == 1; }));

  // After the success the next failure waits the first wait again.
  server.Force({503, 0});
  RecordListen(ASong(2, "Song 2"), 1765868700);
  // Twelve failures, the accepted request and this new failure make fourteen.
  ASSERT_TRUE(PumpUntil([&] { return server.Count() == std::size(waits) + 2 && Waiting(); }));
  // Only 5 s pass here. Had the success not reset the growth, the wait would still be an hour and
  // the second listen would not arrive.
  AdvanceTime(waits[0]);
  ASSERT_TRUE(PumpUntil([&] { return server.Taken().size() == 2; }));
}

// The 7 in the forced answer is in seconds, so the retry is due at 7000 ms. Staying quiet at 6999
// ms also shows that the server's figure replaces the usual first wait of 5000 ms, which has
// passed by then.
TEST_F(ListensTest, ARateLimitWaitsTheSecondsTheServerNames) {
  ListenServer server({"good"});
  ASSERT_TRUE(StoreSecret(ListenTokenSecret, "good"));
  server.Force({429, 7});
  Start(server.Url());
  RecordListen(ASong(1, "Song 1"), 1765868400);
  ASSERT_TRUE(PumpUntil([&] { return server.Count() == 1 && Waiting(); }));
  AdvanceTime(6999);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(server.Count(), 1u) << "sent before X-RateLimit-Reset-In ran out";
  AdvanceTime(1);
  ASSERT_TRUE(PumpUntil([&] { return server.Taken().size() == 1; }));
}

// Once the token is refused, listens go on being stored but nothing is sent until a new token is
// set. The event must fire a single time however many songs follow.
TEST_F(ListensTest, ARefusedTokenIsSaidOnceAndANewTokenSendsEverything) {
  ListenServer server({"good"});
  ASSERT_TRUE(StoreSecret(ListenTokenSecret, "old"));
  Refusals = 0;
  // Subscribed before Start, so a refusal during the very first drain is counted too.
  SubscribePlayer(EventListenTokenRefused, CountRefusals);
  Start(server.Url());
  RecordListen(ASong(1, "Song 1"), 1765868400);
  RecordListen(ASong(2, "Song 2"), 1765868700);
  ASSERT_TRUE(PumpUntil([] { return ReadListenStatus().tokenRefused; }));
  ASSERT_TRUE(Settled());
  // A snapshot, not a fixed number: the first two listens may have gone in one request or in two.
  // What matters is that the count stays still from here on.
  const size_t asked = server.Count();
  // More songs while refused: kept, not sent, not said again.
  for (int id = 3; id <= 5; ++id) {
    ListenPlayingNow(ASong(id, "Song " + std::to_string(id)));
    // The times go on rising after the first two: id 3 gives 1765868700 + 900 = 1765869600.
    RecordListen(ASong(id, "Song " + std::to_string(id)), 1765868700 + id * 300);
  }
  ASSERT_TRUE(Settled());
  EXPECT_EQ(server.Count(), asked) << "a refused token must stop the sending";
  EXPECT_EQ(Refusals, 1) << "令牌无效 must be said once, not once per song";
  EXPECT_EQ(ReadListenStatus().lastError, ListenTokenRefusedText);
  // The two listens the server refused along with the token, and the three recorded since, are all
  // still there.
  EXPECT_EQ(ReadListenStatus().unsent, 5);

  // Setting the token must by itself start the drain again: there is no restart, no new listen and
  // no move of the clock before the five arrive.
  SetListenToken("good");
  ASSERT_TRUE(PumpUntil([&] { return server.Taken().size() == 5; }));
  EXPECT_EQ(ReadListenStatus().unsent, 0);
  EXPECT_FALSE(ReadListenStatus().tokenRefused);
  EXPECT_EQ(Refusals, 1);
  // The subscription would otherwise stay in place for tests that run later in the same process.
  UnsubscribePlayer(CountRefusals);
}

// Recording against the closed port first lets all five listens pile up, so they go out as one
// batch with the bad one in the middle of good ones.
TEST_F(ListensTest, ARefusedListenIsSetAsideAndTheOthersGoOn) {
  Start(ClosedUrl());
  ASSERT_TRUE(StoreSecret(ListenTokenSecret, "good"));
  const char* titles[] = {"Song 1", "bad", "Song 3", "Song 4", "Song 5"};
  for (int i = 0; i < 5; ++i) RecordListen(ASong(i + 1, titles[i]), 1765868400 + i * 300);
  ASSERT_TRUE(PumpUntil(Waiting));
  ListenServer server({"good"});
  server.RefuseTrack("bad");
  Start(server.Url());
  // Unsent falls to zero although one listen was never accepted: a refused listen moves to the
  // rejected count and no longer holds up the queue.
  ASSERT_TRUE(PumpUntil([] { return ReadListenStatus().unsent == 0; }));
  // Recorded after the refusal, to show that later listens still get through. With the four good
  // ones from the batch it makes the five waited for next.
  RecordListen(ASong(6, "Song 6"), 1765870000);
  ASSERT_TRUE(PumpUntil([&] { return server.Taken().size() == 5; }));
  ASSERT_TRUE(Settled());

  std::vector<std::string> taken;
  for (const Listen& l : server.Taken()) taken.push_back(l.track);
  EXPECT_EQ(taken, (std::vector<std::string>{"Song 1", "Song 3", "Song 4", "Song 5", "Song 6"}));
  const ListenStatus status = ReadListenStatus();
  EXPECT_EQ(status.rejected, 1);
  EXPECT_EQ(status.submitted, 5);
  EXPECT_EQ(ListenStatusLine(status), "已提交 5 首，待提交 0 首，已拒绝 1 首");
  int badSent = 0;
  // Requests also holds what the server turned down, while Taken holds just what it accepted, so
  // attempts have to be counted here.
  for (const Request& r : server.Requests())
    for (const Listen& l : r.listens) badSent += l.track == "bad";
  EXPECT_EQ(badSent, 2) << "the refused listen goes once in the batch and once alone, never again";
}

// Sends one song both ways and reads the raw JSON of each request. The Chinese names must come
// back byte for byte, which would fail if they passed through another encoding.
TEST_F(ListensTest, ThePayloadNamesThePlayerTheSourceAndKeepsUtf8) {
  ListenServer server({"good"});
  server.KeepPayloadsIn(PayloadFolder());
  ASSERT_TRUE(StoreSecret(ListenTokenSecret, "good"));
  Start(server.Url());
  Song song = ASong(1, Utf8(u8"晴天"), 269000);
  song.artists = {Utf8(u8"周杰伦")};
  song.album = Utf8(u8"叶惠美");
  ListenPlayingNow(song);
  RecordListen(song, 1765868400);
  ASSERT_TRUE(PumpUntil([&] { return server.Count() == 2; }));
  ASSERT_TRUE(Settled());
  // Both kinds of request carry the same track_metadata, so one set of checks serves for
  // playing_now and for the listen.
  for (const Request& r : server.Requests()) {
    SCOPED_TRACE(r.listenType);
    EXPECT_EQ(r.status, 200) << r.body;
    rapidjson::Document doc;
    doc.Parse(r.body.c_str());
    const auto& meta = doc["payload"][0]["track_metadata"];
    EXPECT_EQ(std::string(meta["track_name"].GetString()), Utf8(u8"晴天"));
    EXPECT_EQ(std::string(meta["artist_name"].GetString()), Utf8(u8"周杰伦"));
    EXPECT_EQ(std::string(meta["release_name"].GetString()), Utf8(u8"叶惠美"));
    const auto& info = meta["additional_info"];
    EXPECT_EQ(info["duration_ms"].GetInt64(), 269000);
    EXPECT_EQ(std::string(info["media_player"].GetString()), "Sonabri");
    EXPECT_EQ(std::string(info["submission_client"].GetString()), "Sonabri");
    EXPECT_TRUE(info.HasMember("media_player_version"));
    EXPECT_EQ(std::string(info["music_service"].GetString()), "127.0.0.1:4917");
    EXPECT_EQ(std::string(info["music_service_name"].GetString()), "local service");
  }
  std::vector<std::string> types;
  for (const Request& r : server.Requests()) types.push_back(r.listenType);
  std::sort(types.begin(), types.end());  // two work items: either may arrive first
  EXPECT_EQ(types, (std::vector<std::string>{"playing_now", "single"}));
}

// CheckListenToken answers later, through the mailbox. An empty argument means the stored token:
// the third case passes nothing and the server still sees good.
TEST_F(ListensTest, ValidateAsksTheServerWithTheTokenGivenOrKept) {
  ListenServer server({"good"});
  ASSERT_TRUE(StoreSecret(ListenTokenSecret, "good"));
  Start(server.Url());
  const struct {
    const char* token;
    const char* sent;
    bool valid;
    const char* user;
  } cases[] = {
      {"good", "good", true, "listener"}, {"wrong", "wrong", false, ""}, {"", "good", true, "listener"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    CheckListenToken(c.token);
    // The loop checks three tokens in a row, so this wait depends on each new check clearing the
    // answered flag of the one before.
    ASSERT_TRUE(PumpUntil([] { return LastListenTokenCheck().answered; }));
    EXPECT_TRUE(LastListenTokenCheck().reached);
    EXPECT_EQ(LastListenTokenCheck().valid, c.valid);
    EXPECT_EQ(LastListenTokenCheck().userName, c.user);
    EXPECT_EQ(server.Requests().back().path, "/1/validate-token");
    EXPECT_EQ(server.Requests().back().token, c.sent);
  }
  // Changed after Start, yet the next check must use it: the address is not fixed when the player
  // starts.
  setenv("SONABRI_LISTENBRAINZ_URL", ClosedUrl().c_str(), 1);
  CheckListenToken("good");
  ASSERT_TRUE(PumpUntil([] { return LastListenTokenCheck().answered; }));
  // Reached tells a dead connection from a refused token. Both leave valid false, but the wrong
  // token above was answered with reached true.
  EXPECT_FALSE(LastListenTokenCheck().reached);
  EXPECT_FALSE(LastListenTokenCheck().valid);
}

// The server accepts only the token from the environment while another one is stored, so a listen
// that arrives proves the environment wins.
TEST_F(ListensTest, ATokenFromTheEnvironmentIsUsedAndNeverWritten) {
  const std::string token = "env-token-4f1c9a";
  setenv("SONABRI_LISTENBRAINZ_TOKEN", token.c_str(), 1);
  ListenServer server({token});
  ASSERT_TRUE(StoreSecret(ListenTokenSecret, "kept"));
  Start(server.Url());
  RecordListen(ASong(1, "Song 1"), 1765868400);
  ASSERT_TRUE(PumpUntil([&] { return server.Taken().size() == 1; }));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(server.Requests().back().token, token);
  // Closed before the scan, so the database files are at rest when they are read.
  CloseUserStore(MyMusicStore);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home_)) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(ReadAll(entry.path()).find(token), std::string::npos) << entry.path();
  }
  unsetenv("SONABRI_LISTENBRAINZ_TOKEN");
}

TEST_F(ListensTest, NothingIsKeptWhileListensAreOff) {
  ListenServer server({"good"});
  ASSERT_TRUE(StoreSecret(ListenTokenSecret, "good"));
  Start(server.Url());
  // Start switches listens on, so they can only be turned off after it.
  SetSettingFlag("listenbrainz.on", false);
  ListenPlayingNow(ASong(1, "Song 1"));
  RecordListen(ASong(1, "Song 1"), 1765868400);
  ASSERT_TRUE(Settled());
  // The count covers playing_now as well, which would leave no trace in unsent.
  EXPECT_EQ(server.Count(), 0u);
  EXPECT_EQ(ReadListenStatus().unsent, 0);
  EXPECT_FALSE(ReadListenStatus().on);
}

}  // namespace
}  // namespace test_listens

namespace test_listens {
namespace {

// The player's own samples (resume, the progress timer's ticks, a seek, a new start) reach the
// server: playing_now at the start, the listen at half the song with the time the play began.
TEST_F(ListensTest, ThePlayersSamplesBecomePlayingNowAndAListen) {
  ListenServer server({"good"});
  ASSERT_TRUE(StoreSecret(ListenTokenSecret, "good"));
  Start(server.Url());
  const Song song = ASong(9, "Played", 100000);
  // The tests fill the global PlayerRecord themselves in place of real playback. The Note calls
  // get no arguments, so song, length and position must be right before each one.
  PlayerRecord.songId = song.id;
  PlayerRecord.song = song;
  PlayerRecord.lengthMs = song.durationMs;
  PlayerRecord.playing = 1;
  // Moves the clock and the position together, one second a step with a tick after each, as in
  // steady playback.
  auto playTo = [](int64_t toMs) {
    while (PlayerRecord.positionMs < toMs) {
      platform_testing::AdvanceTime(1000);
      PlayerRecord.positionMs += 1000;
      NoteListeningTick();
    }
  };
  for (int play = 1; play <= 2; ++play) {
    SCOPED_TRACE(play);
    // Taken before the play begins, it is the lower bound for listenedAt. The upper bound is the
    // time when the listen has arrived.
    const int64_t startedAt = StoreNow();
    NoteSongStartsOver();
    PlayerRecord.positionMs = 0;
    NoteListeningResumed();
    playTo(20000);
    // Called while positionMs still reads 20000, before the jump. If the repeated stretch counted
    // twice, 20 s and 49 s would make 69 s, past half of the 100 s song, and the check at 49 s
    // would find a listen too early.
    NoteListeningSeeked();  // back to the start: heard again, not counted again
    PlayerRecord.positionMs = 0;
    playTo(49000);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(server.Taken().size(), static_cast<size_t>(play - 1))
        << "a listen before half the song was heard";
    playTo(50000);
    ASSERT_TRUE(PumpUntil([&] { return server.Taken().size() == static_cast<size_t>(play); }));
    EXPECT_GE(server.Taken().back().listenedAt, startedAt);
    EXPECT_LE(server.Taken().back().listenedAt, StoreNow());
    // Plays the second half as well, to show that one play gives one listen: an extra one would
    // break the size check in the next round or after the loop.
    playTo(100000);
    ASSERT_TRUE(Settled());
  }
  int nowPlaying = 0;
  for (const Request& r : server.Requests()) nowPlaying += r.listenType == "playing_now";
  EXPECT_EQ(nowPlaying, 2);
  EXPECT_EQ(server.Taken().size(), 2u);
  // The record is global, so it is put back for the tests that follow.
  PlayerRecord = PlayerState{};
}

// The 29 s song is played to its end, well past half, so only its length can keep it from being
// sent.
TEST_F(ListensTest, ASongUnderThirtySecondsIsNeverSent) {
  ListenServer server({"good"});
  ASSERT_TRUE(StoreSecret(ListenTokenSecret, "good"));
  Start(server.Url());
  const Song song = ASong(10, "Short", 29000);
  PlayerRecord.songId = song.id;
  PlayerRecord.song = song;
  PlayerRecord.lengthMs = song.durationMs;
  PlayerRecord.playing = 1;
  NoteSongStartsOver();
  PlayerRecord.positionMs = 0;
  NoteListeningResumed();
  while (PlayerRecord.positionMs < song.durationMs) {
    platform_testing::AdvanceTime(1000);
    PlayerRecord.positionMs += 1000;
    NoteListeningTick();
  }
  NoteSongPlayedOut();
  ASSERT_TRUE(Settled());
  EXPECT_EQ(server.Count(), 0u) << "neither playing_now nor a listen for a song under 30 s";
  EXPECT_EQ(ReadListenStatus().unsent, 0);
  EXPECT_EQ(RecentList().size(), 1u) << "最近播放 still counts it";
  PlayerRecord = PlayerState{};
}

}  // namespace
}  // namespace test_listens
