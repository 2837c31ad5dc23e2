// The real program's pages on the headless display: menu entries open their
// page in the content area, the hearts page lists the store's hearts and a
// heart given there takes the song off it, and a search shows the results.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/page_routing.h"
#include "base/app_messages.h"
#include "player/my_music.h"
#include "shell/shell_fixture.h"
#include "ui/lyrics/lyrics_page.h"
#include "ui/menu/menu_tables.h"
#include "ui/shell/song_list.h"
#include "ui/shell/window_ids.h"

namespace {

using namespace shell_test;

constexpr int ContentIds[] = {ResultsPageId, HeartsPageId,    RecentPageId,
                              FmPageId,      DownloadsPageId, NotOfferedPageId};

// The one content page in view, or 0.
int ShownPage() {
  int shown = 0;
  for (int id : ContentIds) {
    HWND page = LookupWindow(id);
    if (page && IsWindowVisible(page)) {
      EXPECT_EQ(shown, 0) << "two pages in view: " << shown << " and " << id;
      shown = id;
    }
  }
  return shown;
}

void ClickEntry(const MenuItem& item) {
  RECT box;
  GetClientRect(item.hwnd, &box);
  ClickAt(item.hwnd, box.right / 2, box.bottom / 2);
  platform_testing::PumpMessages();
}

HWND ListOn(int pageId) {
  for (auto& [hwnd, list] : SongLists) {
    if (GetParent(hwnd) == LookupWindow(pageId)) return hwnd;
  }
  return nullptr;
}

class PagesTest : public Started {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sonabri-pages-XXXXXX";
    dir = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    Started::SetUp();
    OpenMyMusic();
  }
  void TearDown() override {
    CloseUserStore(MyMusicStore);
    std::filesystem::remove_all(dir);
  }
  // 最近播放 opened on two plays, song 55 heard last and so listed first.
  HWND OpenRecentWithTwoPlays() {
    for (int64_t id : {44, 55}) {
      Song song;
      song.id = id;
      RecordHeard(song);
    }
    ClickEntry(MyMusicItems[3]);
    return ListOn(RecentPageId);
  }
  std::string dir;
};

TEST_F(PagesTest, EachEntryOpensItsPageAndASearchShowsTheResults) {
  struct Case {
    const MenuItem& entry;
    int page;
  } cases[] = {
      {MyMusicItems[1], HeartsPageId},     {MyMusicItems[3], RecentPageId},
      {MainMenuItems[5], FmPageId},        {MyMusicItems[2], DownloadsPageId},
      {MyMusicItems[4], NotOfferedPageId}, {MainMenuItems[2], NotOfferedPageId},
  };
  for (const Case& c : cases) {
    ClickEntry(c.entry);
    EXPECT_EQ(ShownPage(), c.page) << c.entry.label;
    EXPECT_EQ(c.entry.selected, 1);
  }
  SendMessageA(main, WM_RUN_SEARCH, 0, reinterpret_cast<LPARAM>("love"));
  platform_testing::PumpMessages();
  EXPECT_EQ(ShownPage(), ResultsPageId);
  EXPECT_EQ(MainMenuItems[1].selected, 1) << "a search selects 发现音乐";
  EXPECT_EQ(MyMusicItems[4].selected, 0);
  ClickEntry(MyMusicItems[1]);
  ClickEntry(MainMenuItems[1]);
  EXPECT_EQ(ShownPage(), ResultsPageId) << "发现音乐 shows the results again";
}

TEST_F(PagesTest, HeartsPageListsTheHeartsNewestFirstAndAHeartClickTakesOneOff) {
  Song first, second;
  first.id = 11;
  first.title = "First";
  second.id = 22;
  second.title = "Second";
  SetSongHeart(first, true);
  SetSongHeart(second, true);
  ClickEntry(MyMusicItems[1]);
  HWND list = ListOn(HeartsPageId);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(SongLists[list].rows.size(), 2u);
  EXPECT_EQ(SongLists[list].rows[0].song.id, 22) << "newest first";
  EXPECT_EQ(SongLists[list].rows[1].song.id, 11);

  const int firstRowY = 17;
  RECT client;
  GetClientRect(list, &client);
  ClickAt(list, SongListColumnLeft(client.right, 2) + 10, firstRowY);
  EXPECT_FALSE(SongHearted(second));
  ASSERT_EQ(SongLists[list].rows.size(), 1u) << "the unhearted song left the page";
  EXPECT_EQ(SongLists[list].rows[0].song.id, 11);
}

}  // namespace

namespace {

TEST_F(PagesTest, RecentPageClearsOnlyAfterAskingAndShowsWhen) {
  Song song;
  song.id = 33;
  song.title = "Heard";
  RecordHeard(song);
  ClickEntry(MyMusicItems[3]);
  HWND list = ListOn(RecentPageId);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(SongLists[list].rows.size(), 1u);
  EXPECT_EQ(SongLists[list].rows[0].when, "刚刚");

  platform_testing::ClearMessageBoxes();
  // "清空列表": the white pill right of "播放全部" (28 + 140 + 10 from the left, 68 to 102 from the top).
  ClickAt(LookupWindow(RecentPageId), 28 + 140 + 10 + 60, 85);
  ASSERT_EQ(platform_testing::MessageBoxes().size(), 1u) << "asked before clearing";
  EXPECT_EQ(platform_testing::MessageBoxes()[0].caption, "清空列表");
  EXPECT_TRUE(SongLists[list].rows.empty()) << "the headless box answers OK";
  EXPECT_TRUE(RecentList().empty());
}

}  // namespace

namespace {

// The row menu on 最近播放: 播放, 下一首播放, 喜欢, 下载, 从列表中删除.
TEST_F(PagesTest, RowMenuOnRecentRemovesTheRowAndHeartsIt) {
  Song removed;
  removed.id = 55;
  HWND list = OpenRecentWithTwoPlays();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(SongLists[list].rows.size(), 2u);

  auto rightClickFirstRow = [&](std::initializer_list<int> keys) {
    const POINT at = ScreenPoint(list, 400, 17);
    platform_testing::MouseMove(at.x, at.y);
    platform_testing::MouseDown(at.x, at.y, 3);
    platform_testing::MouseUp(at.x, at.y, 3);
    for (int key : keys) platform_testing::PressKey(key);
    platform_testing::PumpMessages();
  };
  rightClickFirstRow({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});  // 喜欢
  EXPECT_TRUE(SongHearted(removed));
  rightClickFirstRow({VK_UP, VK_RETURN});  // from the bottom: 从列表中删除
  ASSERT_EQ(SongLists[list].rows.size(), 1u);
  EXPECT_EQ(SongLists[list].rows[0].song.id, 44);
  EXPECT_TRUE(SongHearted(removed)) << "removing a play keeps its heart";
}

// Delete takes the selected row off a page's list, as 从列表中删除 does, wherever the keyboard is;
// not while the lyrics page covers the list.
TEST_F(PagesTest, DeleteRemovesTheSelectedRowOfThePageInView) {
  HWND list = OpenRecentWithTwoPlays();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(SongLists[list].rows.size(), 2u);
  ClickAt(list, 400, 17);
  ASSERT_EQ(SongLists[list].selected, 0);
  ShowLyricsPage();
  platform_testing::PressKey(VK_DELETE);
  platform_testing::PumpMessages();
  EXPECT_EQ(SongLists[list].rows.size(), 2u) << "a list out of sight keeps its rows";
  HideLyricsPage();
  platform_testing::PressKey(VK_DELETE);
  platform_testing::PumpMessages();
  ASSERT_EQ(SongLists[list].rows.size(), 1u);
  EXPECT_EQ(SongLists[list].rows[0].song.id, 44);
}

}  // namespace
