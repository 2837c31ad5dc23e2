/*
 * Decides which page fills the content area and passes keys and store changes on to the pages. A
 * menu entry becomes a window id in PageIdFor, which makes the window on first use; ShowOnly then
 * shows that one, hides the others and records it in ShownPageId. Keys and notes go to the
 * recorded page, but only while it is visible. The windows themselves are found through
 * WindowTable, so a page not made yet is simply passed over.
 */
#include "app/page_routing.h"

#include "app/queue_routing.h"

#include <string>

#include "base/app_messages.h"
#include "base/window_table.h"
#include "player/player_commands.h"
#include "player/my_music.h"
#include "player/play_queue.h"
#include "player/playlists.h"
#include "ui/lyrics/lyrics_page.h"
#include "ui/menu/left_menu.h"
#include "ui/menu/menu_tables.h"
#include "ui/mymusic/my_music_pages.h"
#include "ui/playlists/playlist_pages.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/page_note.h"
#include "ui/settings/settings_page.h"
#include "ui/shell/window_ids.h"

namespace {

// A page missing from this list would be neither hidden by ShowOnly nor resized by
// LayoutContentPages.
constexpr int ContentPages[] = {ResultsPageId,   HeartsPageId,     RecentPageId,     FmPageId,
                                DownloadsPageId, NotOfferedPageId, CollectionPageId, PlaylistPageId,
                                SettingsPageId,  PodcastsPageId};

struct PageClass {
  WPARAM page;
  int id;
  const char* className;
};
constexpr PageClass PageClasses[] = {
    {HeartsPage, HeartsPageId, "HeartsPage"},
    {RecentPage, RecentPageId, "RecentPage"},
    {FmPage, FmPageId, "FmPage"},
    {LocalPage, DownloadsPageId, "DownloadsPage"},
    {SettingsPage, SettingsPageId, SettingsPageClass},
    {CollectPage, CollectionPageId, "CollectionPage"},
    {PodcastPage, PodcastsPageId, "PodcastsPage"},
};

// 0 until the first ShowOnly; readers then fall back to ResultsPageId.
int ShownPageId = 0;

// Beneath the windows made at start-up, as the results page lies: the volume panel pops over it.
HWND MakePage(int id, const char* className) {
  HWND main = LookupWindow(MainWindowId);
  const RECT box = ContentArea(MainWindowSize(main));
  HWND page = CreateWindowExA(0, className, "", WS_CHILD, box.left, box.top, box.right - box.left,
                              box.bottom - box.top, main, nullptr,
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(main, GWLP_HINSTANCE)), nullptr);
  SetWindowPos(page, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Registered so that later lookups find this window; without it each visit would make another.
  WindowTable[id] = page;
  return page;
}

void ShowOnly(int id) {
  ShownPageId = id;
  for (int page : ContentPages) {
    if (HWND hwnd = LookupWindow(page)) ShowWindow(hwnd, page == id ? SW_SHOW : SW_HIDE);
  }
}

// DiscoverPage returns at once and makes no window here. An entry in neither place shares the one
// NotOfferedPage, which ShowPage labels with the entry's name.
int PageIdFor(WPARAM page) {
  if (page == DiscoverPage) return ResultsPageId;
  for (const PageClass& c : PageClasses) {
    if (c.page != page) continue;
    if (!LookupWindow(c.id)) MakePage(c.id, c.className);
    return c.id;
  }
  if (!LookupWindow(NotOfferedPageId)) MakePage(NotOfferedPageId, "NotOfferedPage");
  return NotOfferedPageId;
}

std::string EntryName(WPARAM page) {
  // Entries above 10 are My Music's, keyed without the offset: page 13 looks up 3 in MyMusicItems,
  // while page 3 looks up 3 in MainMenuItems. An unknown key gives an empty name.
  const auto& table = page > 10 ? MyMusicItems : MainMenuItems;
  auto item = table.find(static_cast<int32_t>(page > 10 ? page - 10 : page));
  return item == table.end() ? "" : item->second.label;
}

}  // namespace

void ShowPage(WPARAM page) {
  const int id = PageIdFor(page);
  if (id == NotOfferedPageId) SetNotOfferedEntry(LookupWindow(id), EntryName(page));
  // Sent before ShowOnly, so the page has its chance to reload before it appears. This also makes
  // up for the changes MyMusicChanged did not send to it while it was hidden.
  if (HWND hwnd = LookupWindow(id)) SendMessageA(hwnd, WM_MYMUSIC_CHANGED, 0, 0);
  ShowOnly(id);
}

void ShowPodcasts() {
  SelectMenuEntry(PodcastPage);
  ShowPage(PodcastPage);
}

void ShowSearchResults() {
  SelectMenuEntry(DiscoverPage);
  ShowOnly(ResultsPageId);
}

void LayoutContentPages(const RECT& area) {
  for (int id : ContentPages) PlaceChild(id, area);
}

bool IsListKey(WPARAM key) {
  switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
    case VK_RETURN:
    case VK_DELETE:
      return true;
    default:
      return false;
  }
}

bool RouteListKey(WPARAM key) {
  if (!IsListKey(key)) return false;
  if (LyricsPageOpen()) return false;  // the list is out of sight under it
  // The page in view may exist and still be invisible, as when the mini player has replaced the
  // main window; the key is then left to the caller.
  HWND page = LookupWindow(ShownPageId ? ShownPageId : ResultsPageId);
  if (!page || !IsWindowVisible(page)) return false;
  SendMessageA(page, WM_KEYDOWN, key, 0);
  return true;
}

void SayStoreRefused(PlayerEvents) {
  HWND page = LookupWindow(ShownPageId ? ShownPageId : ResultsPageId);
  if (page && IsWindowVisible(page)) ShowPageNote(page, StoreRefusal());
}

void MyMusicChanged(PlayerEvents) {
  for (int id : ContentPages) {
    HWND page = LookupWindow(id);
    if (!page) continue;
    // The results page is told even when hidden, because ShowSearchResults shows it without
    // sending this message. Other hidden pages are only invalidated and get the message from
    // ShowPage.
    if (id == ShownPageId || id == ResultsPageId) SendMessageA(page, WM_MYMUSIC_CHANGED, 0, 0);
    InvalidateRect(page, nullptr, TRUE);
  }
}

void OpenPlaylistPage(int64_t playlist) {
  if (!LookupWindow(PlaylistPageId)) MakePage(PlaylistPageId, "PlaylistPage");
  // The playlist is handed over before the page shows, so it does not first appear with the
  // previous one.
  SendMessageA(LookupWindow(PlaylistPageId), WM_SHOW_PLAYLIST, 0, static_cast<LPARAM>(playlist));
  ShowOnly(PlaylistPageId);
}

void PlaylistsChanged(PlayerEvents) {
  // Both are told whether shown or not: OpenPlaylistPage does not send WM_MYMUSIC_CHANGED itself.
  for (int id : {CollectionPageId, PlaylistPageId}) {
    if (HWND page = LookupWindow(id)) SendMessageA(page, WM_MYMUSIC_CHANGED, 0, 0);
  }
  const std::string notice = TakePlaylistNotice();
  HWND page = LookupWindow(ShownPageId ? ShownPageId : ResultsPageId);
  if (!notice.empty() && page && IsWindowVisible(page)) ShowPageNote(page, notice.c_str());
}

void ToggleCurrentHeart() {
  const Song* song = CurrentQueuedSong();
  // The queue's current entry can differ from the song the player holds; the heart changes only
  // when the two ids agree.
  if (song && song->id == Player.songId) ToggleSongHeart(*song);
}
