// A playlist's page on the headless display over a real store file: what the
// keys, the mouse and the row menu do to its entries, where a song may stand
// twice and a line that matched nothing stands among the songs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "platform/win32.h"
#include "player/my_music.h"
#include "player/play_queue.h"
#include "player/playlists.h"
#include "player/queue_state.h"
#include "ui/playlists/playlist_pages.h"
#include "ui/shell/song_list.h"

namespace {

using namespace platform_testing;
namespace fs = std::filesystem;

constexpr int Width = 1000, Height = 600;
// The page's list starts below its title, pills and column titles: rows 34 high from here.
constexpr int ListTop = 28 + 90 + 34, RowHeight = 34, ListLeft = 28;

Song MakeSong(int64_t id) {
  Song song;
  song.id = id;
  song.service = "127.0.0.1:9";
  song.title = "Song " + std::to_string(id);
  song.artists = {"Artist"};
  song.durationMs = 180000;
  return song;
}

void Register(const char* name, WNDPROC proc, UINT style) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  RegisterClassExA(&wc);
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Each entry as its song's id, 0 for the unmatched line.
std::vector<int64_t> Ids(int64_t playlist) {
  std::vector<int64_t> ids;
  for (const PlaylistEntry& entry : PlaylistContent(playlist)) ids.push_back(entry.song.id);
  return ids;
}

class PlaylistPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sonabri-playlist-page-XXXXXX";
    dir = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    Reset();
    OpenMyMusic();
    Register("Host", HostProc, 0);
    Register("PlaylistPage", PlaylistPageProc, 0);
    Register("SongList", SongListProc, CS_DBLCLKS);
    host = CreateWindowExA(0, "Host", "host", WS_POPUP | WS_VISIBLE, 0, 0, Width, Height, nullptr, nullptr,
                           nullptr, nullptr);
    page = CreateWindowExA(0, "PlaylistPage", "", WS_CHILD | WS_VISIBLE, 0, 0, Width, Height, host, nullptr,
                           nullptr, nullptr);
    // Song 1, a line that matched nothing, song 1 again, song 3.
    playlist = MakePlaylist("list", {MakeSong(1)});
    PlaylistEntry unmatched;
    unmatched.song.title = "missing";
    unmatched.text = "Nobody - missing";
    AppendToPlaylist(MyMusicStore, playlist, {unmatched}, 1);
    AddToPlaylist(playlist, MakeSong(1));
    AddToPlaylist(playlist, MakeSong(3));
    SendMessageA(page, WM_SHOW_PLAYLIST, 0, static_cast<LPARAM>(playlist));
    PumpMessages();
  }
  void TearDown() override {
    PumpUntil([] { return WorkItemsRunning() == 0; }, 10000);
    Reset();
    CloseUserStore(MyMusicStore);
    fs::remove_all(dir);
  }
  static int RowY(int row) { return ListTop + RowHeight * row + RowHeight / 2; }
  std::string dir;
  HWND host = nullptr, page = nullptr;
  int64_t playlist = 0;
};

TEST_F(PlaylistPageTest, EditsActOnTheRowsPlaceNotOnItsSong) {
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<int64_t> ids;
  };
  const Case cases[] = {
      {"Delete removes the selected second copy, not the first",
       [this] {
         Click(ListLeft + 400, RowY(2));
         PumpMessages();
         // As the main window hands the list keys to the page in view.
         SendMessageA(page, WM_KEYDOWN, VK_DELETE, 0);
       },
       {1, 0, 3}},
      {"Alt+Down moves the selected row one down",
       [this] {
         Click(ListLeft + 400, RowY(0));
         KeyDown(VK_MENU);
         PumpMessages();
         SendMessageA(page, WM_KEYDOWN, VK_DOWN, 0);
         KeyUp(VK_MENU);
       },
       {0, 1, 3}},
      {"a row dragged onto another takes its place",
       [] {
         MouseMove(ListLeft + 400, RowY(2));
         MouseDown(ListLeft + 400, RowY(2));
         PumpMessages();
         MouseMove(ListLeft + 400, RowY(0));
         PumpMessages();
         MouseUp(ListLeft + 400, RowY(0));
       },
       {3, 0, 1}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    test.act();
    PumpMessages();
    EXPECT_EQ(Ids(playlist), test.ids);
  }
}

TEST_F(PlaylistPageTest, AnUnmatchedLineIsNeverPlayedAndPlayAllLeavesItOut) {
  DoubleClick(ListLeft + 400, RowY(1));
  PumpMessages();
  EXPECT_TRUE(PlayQueue.songs.empty()) << "the unmatched line started something";
  // "播放全部": the songs in the playlist's order, the line left out.
  Click(28 + 70, 28 + 57);
  PumpMessages();
  std::vector<int64_t> queued;
  for (const Song& song : PlayQueue.songs) queued.push_back(song.id);
  EXPECT_EQ(queued, (std::vector<int64_t>{1, 1, 3}));
  EXPECT_EQ(PlayQueue.current, 0);
}

}  // namespace
