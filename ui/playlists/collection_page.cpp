// "我的收藏": the playlists, most recently changed first, each a row with its
// cover's place, name, song count and changed date; "新建歌单" and "导入歌单…"
// above them. A double click or Enter opens one; the right button offers
// 播放, 重命名, 导出… and 删除.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "base/app_messages.h"
#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "base/window_table.h"
#include "player/playlists.h"
#include "service/encoding.h"
#include "service/music_folder.h"
#include "ui/playlists/playlist_page_frame.h"
#include "ui/playlists/playlist_pages.h"
#include "ui/shell/heart_glyph.h"
#include "ui/shell/window_ids.h"

namespace {

constexpr COLORREF NameColor = RGB(50, 50, 50);
constexpr COLORREF GreyColor = RGB(150, 150, 150);
constexpr COLORREF CoverColor = RGB(230, 230, 232);
constexpr COLORREF SelectedColor = RGB(232, 232, 234);
constexpr COLORREF OddColor = RGB(250, 250, 250);
constexpr UINT TextFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

enum CollectionCommand { PlayCommand = 1, RenameCommand, ExportCommand, DeleteCommand };

// The copy of the playlists last read by `Reload`. Painting, hit testing and the keys all use
// positions in it, and its names are UTF-8, so they pass through `FromUtf8` before being drawn.
std::vector<StoredPlaylist> Shown;
// A position in `Shown`, not a playlist id; -1 means no row is selected.
int Selected = -1;

int RowHeight() { return ScaleInt(64); }
int RowsTop() { return PlaylistPillBottom() + ScaleInt(20); }

// Gives the row under a page height, or -1 above the rows and below the last. With rows 64 high, a
// point 130 below `RowsTop()` is 130 / 64 = row 2, if there are at least three.
int RowAt(int y) {
  // Tested before the division, which rounds toward zero: a point 10 above the rows would
  // otherwise count as row 0.
  if (y < RowsTop()) return -1;
  const int row = (y - RowsTop()) / RowHeight();
  return row < static_cast<int>(Shown.size()) ? row : -1;
}

void Reload(HWND page) {
  Shown = ListPlaylists();
  // Keeps the selection inside a shorter list: with row 4 selected and four playlists left it
  // becomes 3, and with none left -1.
  if (Selected >= static_cast<int>(Shown.size())) Selected = static_cast<int>(Shown.size()) - 1;
  InvalidateRect(page, nullptr, TRUE);
}

std::string Day(int64_t at) {
  const std::time_t when = static_cast<std::time_t>(at);
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

void PaintRow(HDC hdc, const StoredPlaylist& list, int index, int width) {
  const int m = PlaylistPageMargin(), top = RowsTop() + index * RowHeight(), side = ScaleInt(48);
  {
    PaintTools tools{hdc};
    UseNullPen(tools);
    // Selection wins over the stripe. Rows at index 0, 2, 4 and so on get `OddColor`, while the
    // others keep the page's face.
    if (index == Selected || index % 2 == 0) {
      UseBrush(tools, index == Selected ? SelectedColor : OddColor);
      // The extra 1 makes up for the pixel a null pen leaves off at the right and bottom.
      Rectangle(hdc, m, top, width - m + 1, top + RowHeight() + 1);
    }
    // The cover's place: the first song's cover where it has one is drawn by the list of songs itself.
    UseBrush(tools, CoverColor);
    // Centres the 48 unit square in the 64 unit row, leaving 8 above and below.
    const int y = top + (RowHeight() - side) / 2;
    RoundRect(hdc, m + ScaleInt(8), y, m + ScaleInt(8) + side, y + side, ScaleInt(6), ScaleInt(6));
  }
  const int left = m + ScaleInt(8) + side + ScaleInt(16);
  // The three texts are placed from the right edge: the date takes the last 130 units, the count
  // lies between 250 and 140, and the name gets what remains up to 260. A long name ends in an
  // ellipsis instead of running into the count.
  DrawPlaylistText(hdc, FromUtf8(list.name.c_str()),
                   {left, top, width - m - ScaleInt(260), top + RowHeight()}, NameColor, ScaleInt(18), 500,
                   TextFlags);
  DrawPlaylistText(hdc, std::to_string(list.count) + "首",
                   {width - m - ScaleInt(250), top, width - m - ScaleInt(140), top + RowHeight()}, GreyColor,
                   ScaleInt(16), 400, TextFlags);
  DrawPlaylistText(hdc, Day(list.changed), {width - m - ScaleInt(130), top, width - m, top + RowHeight()},
                   GreyColor, ScaleInt(16), 400, TextFlags);
}

void Paint(HWND page) {
  ScopedPaint paint(page);
  HDC hdc = paint.hdc;
  RECT client;
  GetClientRect(page, &client);
  // Must come first, as it covers the whole page and WM_ERASEBKGND leaves the old picture
  // standing.
  PaintPlaylistFace(hdc, client);
  SetBkMode(hdc, TRANSPARENT);
  DrawPlaylistTitle(hdc, "我的收藏", client.right);
  DrawPlaylistPills(hdc, "新建歌单", false, "导入歌单…");
  if (Shown.empty()) {
    const int m = PlaylistPageMargin();
    DrawPlaylistText(hdc, "还没有歌单：新建一个，或从其他播放器导入",
                     {m, RowsTop(), client.right - m, RowsTop() + ScaleInt(34)}, GreyColor, ScaleInt(18), 400,
                     TextFlags);
    return;
  }
  for (int i = 0; i < static_cast<int>(Shown.size()); ++i) PaintRow(hdc, Shown[i], i, client.right);
}

void Open(HWND page, int row) {
  // Callers pass what `RowAt` or the selection gives, so -1 for no row is expected here and does
  // nothing.
  if (row < 0 || row >= static_cast<int>(Shown.size())) return;
  // The page only posts the playlist's id; the main window handles it later from its message
  // queue, after this handler has returned.
  PostMessageA(LookupWindow(MainWindowId), WM_OPEN_PLAYLIST, 0, static_cast<LPARAM>(Shown[row].id));
  (void)page;
}

// A path typed in the program's dialog (ANSI there), UTF-8 here; "" when cancelled.
std::string AskPath(HWND page, const char* prompt, const char* caption, const std::string& start) {
  char typed[1024] = {};
  // `snprintf` cuts a start path longer than the buffer and still ends it with a zero byte.
  std::snprintf(typed, sizeof typed, "%s", FromUtf8(start.c_str()).c_str());
  if (InputBoxA(page, prompt, caption, typed, sizeof typed) != IDOK) return "";
  return ToUtf8(typed);
}

void NewPlaylist(HWND page) {
  const std::string name = AskPlaylistName(page, "新建歌单", "");
  // An empty name makes nothing. `Shown` is not changed here; the new row appears when
  // WM_MYMUSIC_CHANGED brings a reload.
  if (!name.empty()) MakePlaylist(name, {});
}

void Import(HWND page) {
  const std::string path =
      AskPath(page, "歌单文件的路径（M3U、M3U8、PLS、XSPF）", "导入歌单", UserMusicFolder() + "/");
  // A cancelled dialog and an empty entry both come back as "", so neither imports.
  if (!path.empty()) ImportPlaylistFile(path);
}

void RunRowMenu(HWND page, int row) {
  // A copy, not a reference: the menu and the dialogs run message loops of their own, and a
  // WM_MYMUSIC_CHANGED handled there replaces `Shown`. The id and name used below stay those of
  // the row that was clicked.
  const StoredPlaylist list = Shown[row];
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, PlayCommand, "播放");
  AppendMenuA(menu, MF_STRING, RenameCommand, "重命名");
  AppendMenuA(menu, MF_STRING, ExportCommand, "导出…");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, DeleteCommand, "删除");
  POINT at;
  GetCursorPos(&at);
  // TPM_RETURNCMD makes the call return the chosen command instead of sending WM_COMMAND.
  // Dismissing the menu returns 0, which matches no case; this is why the commands start at 1.
  const int command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, page, nullptr);
  DestroyMenu(menu);
  // The message box takes ANSI text, while the stored name is UTF-8. The rename dialog and the
  // export path are given the stored form.
  const std::string shownName = FromUtf8(list.name.c_str());
  switch (command) {
    case PlayCommand:
      PlayPlaylist(list.id, 0);
      break;
    case RenameCommand: {
      const std::string name = AskPlaylistName(page, "重命名歌单", list.name);
      if (!name.empty()) RenamePlaylistTo(list.id, name);
      break;
    }
    case ExportCommand: {
      // Proposes the playlist's own name in the music folder, with an .m3u8 ending.
      const std::string path = AskPath(page, "导出到（以 .m3u8 或 .xspf 结尾）", "导出歌单",
                                       UserMusicFolder() + "/" + list.name + ".m3u8");
      if (!path.empty()) ExportPlaylistFile(list.id, path);
      break;
    }
    case DeleteCommand: {
      const std::string question = "确定删除歌单“" + shownName + "”吗？";
      if (MessageBoxA(page, question.c_str(), "删除歌单", MB_OKCANCEL) == IDOK) RemovePlaylist(list.id);
      break;
    }
  }
}

void OnKey(HWND page, WPARAM key) {
  const int last = static_cast<int>(Shown.size()) - 1;
  if (key == VK_UP) Selected = std::max(0, Selected - 1);
  // With three rows, Down on row 2 stays at 2. With no selection it goes from -1 to row 0, and on
  // an empty page `last` is -1, which leaves nothing selected.
  if (key == VK_DOWN) Selected = std::min(last, Selected + 1);
  if (key == VK_HOME) Selected = last >= 0 ? 0 : -1;
  if (key == VK_END) Selected = last;
  if (key == VK_RETURN) Open(page, Selected);
  InvalidateRect(page, nullptr, TRUE);
}

}  // namespace

LRESULT CALLBACK CollectionPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // These hold a point only for the mouse messages; the other cases leave them unused.
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (msg) {
    case WM_CREATE:
      Reload(hwnd);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Tells Windows the background is done, which avoids a flash before `Paint` fills the page
      // itself.
      return 1;
    case WM_LBUTTONDOWN: {
      const PlaylistPill pill = PlaylistPillAt(x, y, true);
      if (pill == RedPlaylistPill) NewPlaylist(hwnd);
      if (pill == WhitePlaylistPill) Import(hwnd);
      // A press on a pill ends here and leaves the selection alone. A press anywhere else selects
      // the row at that height, or clears the selection when there is none.
      if (pill != NoPlaylistPill) return 0;
      Selected = RowAt(y);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      Open(hwnd, RowAt(y));
      return 0;
    case WM_RBUTTONDOWN:
      // The row is selected before its menu opens, so the page can show which playlist the
      // commands apply to. A right press outside the rows only clears the selection.
      Selected = RowAt(y);
      InvalidateRect(hwnd, nullptr, TRUE);
      if (Selected >= 0) RunRowMenu(hwnd, Selected);
      return 0;
    case WM_KEYDOWN:
      OnKey(hwnd, wParam);
      return 0;
    case WM_MYMUSIC_CHANGED:
      Reload(hwnd);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
