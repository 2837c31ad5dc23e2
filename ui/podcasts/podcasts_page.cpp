/*
 * Runs one page window that shows either the subscribed shows or, while State.openShow is nonzero,
 * the episodes of that show. Reload copies both from the store into the global State and
 * invalidates the page; Paint and HitAt then derive their boxes from the same helper functions and
 * scrollY, so what is drawn and what can be pressed stay in step. Presses and menu choices call
 * the player and podcast functions, and player events lead back to Reload. State.page must be set
 * before the rest, because Reload and HitAt use it. Pictures come in later as messages whose
 * ticket leads back to an address.
 */
#include "ui/podcasts/podcasts_page.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/app_messages.h"
#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "player/cover_bitmap.h"
#include "player/cover_fetch.h"
#include "player/download_names.h"
#include "player/my_music.h"
#include "player/player_commands.h"
#include "player/player_events.h"
#include "player/player_state.h"
#include "player/podcasts.h"
#include "service/encoding.h"
#include "service/search.h"
#include "store/podcast_store.h"
#include "ui/shell/theme.h"

namespace {

constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF TitleColor = RGB(57, 57, 57);
constexpr COLORREF TextColor = RGB(51, 51, 51);
constexpr COLORREF GreyText = RGB(145, 145, 146);
constexpr COLORREF RowHover = RGB(242, 242, 243);
constexpr COLORREF RowStripe = RGB(250, 250, 250);
constexpr COLORREF Outline = RGB(217, 217, 217);
constexpr COLORREF PillInk = RGB(89, 89, 89);
constexpr COLORREF BarTrack = RGB(225, 225, 226);
constexpr COLORREF PictureGrey = RGB(235, 235, 236);
// DT_NOPREFIX keeps an ampersand in a title from turning into an underline; DT_END_ELLIPSIS
// shortens text wider than its box.
constexpr UINT TextFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
constexpr int EditId = 1;
constexpr WPARAM EnterChar = 13;
// In thousandths of normal speed. NextSpeed takes the first larger entry, so the order must stay
// ascending.
constexpr int SpeedSteps[] = {750, 1000, 1250, 1500, 1750, 2000};

// Starts at 1 because TrackPopupMenu returns 0 when the menu is dismissed without a choice.
enum MenuCommand { CommandRefresh = 1, CommandUnsubscribe, CommandAllPlayed };

// What the pointer can press.
enum class Spot {
  None,
  Subscribe,
  Export,
  Show,
  Back,
  Refresh,
  Back15,
  Ahead30,
  Speed,
  EpisodeRow,
  Download,
  Play,
};

// The row indexes State.shows or State.episodes, depending on the view, and stays -1 for spots
// that belong to no row.
struct Hit {
  Spot spot = Spot::None;
  int row = -1;
};

struct PageState {
  HWND page = nullptr;
  HWND edit = nullptr;
  // The edit control's own procedure, to which EditProc hands whatever it does not handle itself.
  WNDPROC editBase = nullptr;
  int64_t openShow = 0;  // 0: the list of shows
  std::vector<StoredShow> shows;
  // Filled by FindShow in Reload; meaningful only while openShow is nonzero.
  StoredShow show;
  std::vector<StoredEpisode> episodes;
  // Pixels by which the rows are moved up, used by whichever list is showing.
  int scrollY = 0;
  Hit hovered;
  std::string note;                            // ANSI
  std::map<std::string, PixelImage> pictures;  // by address
  // Addresses already requested. One stays here even if no usable picture arrives, so repainting
  // does not request it again.
  std::set<std::string> asked;
  // Only appended to while the page lives, so a ticket handed out earlier keeps naming the same
  // address.
  std::vector<std::string> pictureTickets;  // ticket - 1: address
};
PageState State;

int S(int n) { return ScaleInt(n); }
int Margin() { return S(28); }
int ShowRowHeight() { return S(84); }
int EpisodeRowHeight() { return S(52); }
int ShowsTop() { return S(128); }
int EpisodesTop() { return S(232); }

// Stored texts are UTF-8, while the A functions that draw them take the ANSI code page.
std::string Ansi(const std::string& utf8) { return FromUtf8(utf8.c_str()); }

// The caller owns the returned font and has to delete it.
HFONT Font(int height, int weight) {
  return CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, UiFontFace);
}

// Relies on the transparent background mode set in Paint. The box is a copy, as DrawTextA takes a
// pointer it may write through.
void Label(HDC hdc, const std::string& text, RECT box, COLORREF color, int height, int weight,
           UINT flags = TextFlags) {
  ScopedFont font(Font(height, weight));
  ScopedSelect selectFont(hdc, font);
  SetTextColor(hdc, color);
  DrawTextA(hdc, text.c_str(), -1, &box, flags);
}

// Takes seconds since 1970 and writes local time. Zero or a negative value means no date and gives
// an empty text.
std::string DateText(int64_t at, bool withTime) {
  if (at <= 0) return "";
  const time_t t = static_cast<time_t>(at);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, withTime ? "%Y-%m-%d %H:%M" : "%Y-%m-%d", &local);
  return text;
}

std::string SpeedText(int speed) {
  char text[32];
  std::snprintf(text, sizeof text, "倍速 %.2g×", speed / 1000.0);
  return text;
}

// Run after anything that may change the stored data or the view. It replaces both vectors, so row
// indexes and references taken earlier must not be used afterwards.
void Reload() {
  State.shows = StoredShows(MyMusicStore);
  // A show no longer in the store, such as one just unsubscribed, drops the page back to the list.
  // This comes before the episodes are read, so they follow the corrected openShow.
  if (State.openShow && !FindShow(MyMusicStore, State.openShow, State.show)) State.openShow = 0;
  State.episodes = State.openShow ? ShowEpisodes(MyMusicStore, State.openShow) : std::vector<StoredEpisode>{};
  // The edit is a child window and would otherwise stay on top of the head of a single show.
  if (State.edit) ShowWindow(State.edit, State.openShow ? SW_HIDE : SW_SHOW);
  InvalidateRect(State.page, nullptr, FALSE);
}

// Called from painting, so it must be cheap when repeated: an empty or already requested address
// returns at once.
void AskPicture(const std::string& address) {
  if (address.empty() || State.asked.count(address)) return;
  State.asked.insert(address);
  State.pictureTickets.push_back(address);
  // The ticket is the vector's size after the push, so the first address gets 1 and sits at index
  // 0. Ticket 0 is thus never given out.
  StartCoverFetch(State.page, WM_PODCAST_PICTURE, State.pictureTickets.size(), address, S(100));
}

void DrawPicture(HDC hdc, const std::string& address, const RECT& box) {
  auto found = State.pictures.find(address);
  // A picture that has not arrived and one that arrived with zero width look alike: a grey box.
  if (found == State.pictures.end() || found->second.width == 0) {
    PaintTools tools{hdc};
    UseNullPen(tools);
    UseBrush(tools, PictureGrey);
    RoundRect(hdc, box.left, box.top, box.right, box.bottom, S(8), S(8));
    AskPicture(address);
    return;
  }
  const PixelImage& image = found->second;
  // The order of these three matters. They are destroyed in reverse, so the selection ends first
  // and the bitmap is no longer in use by the memory context when it goes.
  ScopedBitmap bitmap(CoverBitmapFromPixels(image));
  ScopedMemoryDc memory(hdc);
  ScopedSelect selectBitmap(memory, bitmap);
  // HALFTONE averages source pixels, which keeps a reduced cover smooth where the default mode
  // would drop lines.
  SetStretchBltMode(hdc, HALFTONE);
  StretchBlt(hdc, box.left, box.top, box.right - box.left, box.bottom - box.top, memory, 0, 0,
             static_cast<int>(image.width), static_cast<int>(image.height), SRCCOPY);
}

void Pill(HDC hdc, const RECT& box, const std::string& text, bool red, bool hovered) {
  {
    PaintTools tools{hdc};
    if (red) {
      UseNullPen(tools);
      UseBrush(tools, hovered ? AccentRedHover : AccentRed);
    } else {
      UsePen(tools, ScaleStroke(1.0), Outline);
      UseBrush(tools, hovered ? RowHover : White);
    }
    // The corner ellipse is 32 high and the pills 26 to 32, so the ends come out round.
    RoundRect(hdc, box.left, box.top, box.right, box.bottom, S(32), S(32));
  }
  Label(hdc, text, box, red ? White : PillInk, S(16), 500, TextFlags | DT_CENTER);
}

// --- places ---

RECT SubscribePill(int width) { return {width - S(290), S(66), width - S(170), S(98)}; }
// Anchored to the right edge. In a page 800 wide at scale 1 this pill spans x 640 to 760, the
// subscribe pill 510 to 630, and the edit's frame ends at 500.
RECT ExportPill(int width) { return {width - S(160), S(66), width - S(40), S(98)}; }
// In window coordinates, scrolling included, so the box may lie under the head or below the
// window. At scale 1 with scrollY 84, row 1 starts at 128 + 84 - 84 = 128, right under the head.
RECT ShowRow(int index, int width) {
  const int top = ShowsTop() + index * ShowRowHeight() - State.scrollY;
  return {Margin(), top, width - S(24), top + ShowRowHeight()};
}
RECT BackLink() { return {Margin(), S(14), Margin() + S(120), S(40)}; }
RECT RefreshPill(int width) { return {width - S(150), S(54), width - S(40), S(84)}; }
// Index 0 to 2, from left to right. At scale 1 the pills start at x 28, 138 and 248, each 100 wide
// with a gap of 10.
RECT ControlPill(int index) {
  const int left = Margin() + index * S(110);
  return {left, S(172), left + S(100), S(202)};
}
// At scale 1 and unscrolled, row 3 starts at 232 + 3 * 52 = 388 and ends at 440, where row 4
// begins.
RECT EpisodeRow(int index, int width) {
  const int top = EpisodesTop() + index * EpisodeRowHeight() - State.scrollY;
  return {Margin(), top, width - S(24), top + EpisodeRowHeight()};
}
// Shares the row's full height, so the target is taller than its text. For a row ending at x 776
// at scale 1 it covers 626 to 716, and the play box 724 to 768.
RECT DownloadBox(const RECT& row) { return {row.right - S(150), row.top, row.right - S(60), row.bottom}; }
RECT PlayBox(const RECT& row) { return {row.right - S(52), row.top, row.right - S(8), row.bottom}; }

// Right and bottom edges are excluded, so a point on the border of two rows belongs to the lower
// one only.
bool Inside(const RECT& box, int x, int y) {
  return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

// True only when the playing episode belongs to the open show; an episode of another show leaves
// the control pills out.
bool ShowPlaying() {
  int64_t show = 0;
  std::string guid;
  return PlayingEpisode(show, guid) && show == State.openShow;
}

// Must mirror what Paint shows: a new pill or a moved one needs its box tested here too. A
// returned row is valid for the vectors as they are now, until the next Reload.
Hit HitAt(int x, int y) {
  RECT client;
  GetClientRect(State.page, &client);
  const int width = client.right;
  if (!State.openShow) {
    if (Inside(SubscribePill(width), x, y)) return {Spot::Subscribe, -1};
    if (Inside(ExportPill(width), x, y)) return {Spot::Export, -1};
    // Rows scrolled up still have boxes beneath the head. Without this test a click on the head
    // could open a show nobody can see there.
    if (y < ShowsTop()) return {};
    for (int i = 0; i < static_cast<int>(State.shows.size()); ++i) {
      if (Inside(ShowRow(i, width), x, y)) return {Spot::Show, i};
    }
    return {};
  }
  if (Inside(BackLink(), x, y)) return {Spot::Back, -1};
  if (Inside(RefreshPill(width), x, y)) return {Spot::Refresh, -1};
  // The pills are drawn under the same condition, so their place is dead while nothing of this
  // show plays.
  if (ShowPlaying()) {
    if (Inside(ControlPill(0), x, y)) return {Spot::Back15, -1};
    if (Inside(ControlPill(1), x, y)) return {Spot::Ahead30, -1};
    if (Inside(ControlPill(2), x, y)) return {Spot::Speed, -1};
  }
  if (y < EpisodesTop()) return {};
  for (int i = 0; i < static_cast<int>(State.episodes.size()); ++i) {
    const RECT row = EpisodeRow(i, width);
    if (!Inside(row, x, y)) continue;
    // Both boxes lie inside the row, so they are tested before the row itself is returned.
    if (Inside(DownloadBox(row), x, y)) return {Spot::Download, i};
    if (Inside(PlayBox(row), x, y)) return {Spot::Play, i};
    return {Spot::EpisodeRow, i};
  }
  return {};
}

// Spots outside the rows are stored with row -1, which is why the default fits them.
bool Hovered(Spot spot, int row = -1) { return State.hovered.spot == spot && State.hovered.row == row; }

// --- the list of shows ---

// The show's state; the list of shows puts the author before it.
std::string ShowLine(const StoredShow& show, bool withAuthor) {
  // A running refresh is reported ahead of an earlier error, which may be outdated by the time it
  // ends.
  if (PodcastRefreshing(show.id)) return "正在更新…";
  if (!show.error.empty()) return "更新失败：" + Ansi(show.error);
  std::string line;
  if (withAuthor && !show.author.empty()) line = Ansi(show.author) + "  ·  ";
  line += show.updatedAt ? "更新于 " + DateText(show.updatedAt, true) : "尚未更新";
  return line;
}

void PaintShows(HDC hdc, const RECT& client) {
  const int width = client.right;
  for (int i = 0; i < static_cast<int>(State.shows.size()); ++i) {
    const StoredShow& show = State.shows[i];
    const RECT row = ShowRow(i, width);
    // Skips rows wholly outside the visible band; those partly inside are cut by the clip set in
    // Paint.
    if (row.bottom < ShowsTop() || row.top > client.bottom) continue;
    if (Hovered(Spot::Show, i)) {
      PaintTools tools{hdc};
      UseNullPen(tools);
      UseBrush(tools, RowHover);
      // With a null pen GDI draws a rectangle one pixel smaller on the right and bottom, hence the
      // + 1.
      Rectangle(hdc, row.left - S(8), row.top, row.right + 1, row.bottom + 1);
    }
    const RECT picture = {row.left, row.top + S(10), row.left + S(64), row.top + S(74)};
    DrawPicture(hdc, show.picture, picture);
    const int textLeft = picture.right + S(16);
    int titleRight = row.right - S(16);
    if (show.newCount > 0) {
      // The new episodes' count in a red pill at the row's right.
      const std::string count = std::to_string(show.newCount) + " 个新节目";
      const RECT badge = {row.right - S(120), row.top + S(28), row.right - S(16), row.top + S(54)};
      Pill(hdc, badge, count, true, false);
      // Title and state line must end before the badge. For a row ending at x 776 at scale 1 the
      // badge starts at 656, so the text stops at 644 instead of 760.
      titleRight = badge.left - S(12);
    }
    // A show with no title is listed by its address, so the row is never nameless.
    Label(hdc, Ansi(show.title.empty() ? show.address : show.title),
          {textLeft, row.top + S(14), titleRight, row.top + S(42)}, TextColor, S(18), 500);
    const bool failed = !show.error.empty() && !PodcastRefreshing(show.id);
    Label(hdc, ShowLine(show, true), {textLeft, row.top + S(44), titleRight, row.top + S(68)},
          failed ? AccentRed : GreyText, S(14), 400);
  }
  if (State.shows.empty()) {
    Label(hdc, "还没有订阅播客：在上面填入订阅源地址（http 或 https）或 OPML 文件的路径。",
          {Margin(), ShowsTop() + S(10), width - Margin(), ShowsTop() + S(40)}, GreyText, S(16), 400);
  }
}

void PaintShowsHead(HDC hdc, const RECT& client) {
  const int width = client.right;
  Label(hdc, "我的播客", {Margin(), S(20), width - Margin(), S(52)}, TitleColor, S(24), 800);
  {
    PaintTools tools{hdc};
    UsePen(tools, ScaleStroke(1.0), Outline);
    UseBrush(tools, White);
    // Only the frame of the address field. The edit control itself is placed inside it by
    // PlaceEdit, so the two must move together.
    RoundRect(hdc, Margin(), S(66), width - S(300), S(98), S(6), S(6));
  }
  Pill(hdc, SubscribePill(width), "订阅播客", true, Hovered(Spot::Subscribe));
  Pill(hdc, ExportPill(width), "导出 OPML", false, Hovered(Spot::Export));
  if (!State.note.empty()) {
    Label(hdc, State.note, {Margin(), S(100), width - Margin(), S(124)}, GreyText, S(14), 400);
  }
}

// --- one show ---

void PaintPlayMark(HDC hdc, const StoredEpisode& e, const RECT& row) {
  const int cy = (row.top + row.bottom) / 2;
  PaintTools tools{hdc};
  UseNullPen(tools);
  // Three states: a played episode gets no mark, a partly played one a bar, and the rest a dot,
  // including one with a position but no known duration.
  if (e.played) return;
  if (e.positionMs > 0 && e.durationMs > 0) {
    // Partly played: how far, as a short bar.
    const int left = row.left + S(2), right = row.left + S(26);
    UseBrush(tools, BarTrack);
    Rectangle(hdc, left, cy - S(2), right, cy + S(2));
    // The position is capped at the duration, so the bar cannot run past its track. The product is
    // 64-bit, so long episodes do not overflow it: 15 of 60 minutes on a 24 pixel track gives 6.
    const int done = left + static_cast<int>((right - left) * std::min<int64_t>(e.positionMs, e.durationMs) /
                                             e.durationMs);
    UseBrush(tools, AccentRed);
    Rectangle(hdc, left, cy - S(2), std::max(done, left + 1), cy + S(2));
    return;
  }
  UseBrush(tools, AccentRed);
  Ellipse(hdc, row.left + S(9), cy - S(4), row.left + S(18), cy + S(5));
}

void PaintPlayGlyph(HDC hdc, const RECT& box, COLORREF color) {
  const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  PaintTools tools{hdc};
  UseNullPen(tools);
  UseBrush(tools, color);
  // Reaches 5 left but 8 right of the middle, which puts the triangle's centre of mass near the
  // middle of the box.
  const POINT triangle[3] = {{cx - S(5), cy - S(8)}, {cx - S(5), cy + S(8)}, {cx + S(8), cy}};
  SetPolyFillMode(hdc, WINDING);
  Polygon(hdc, triangle, 3);
}

void PaintEpisodes(HDC hdc, const RECT& client) {
  const int width = client.right;
  int64_t playingShow = 0;
  std::string playingGuid;
  // Asked once before the loop, then compared with each row.
  PlayingEpisode(playingShow, playingGuid);
  for (int i = 0; i < static_cast<int>(State.episodes.size()); ++i) {
    const StoredEpisode& e = State.episodes[i];
    const RECT row = EpisodeRow(i, width);
    if (row.bottom < EpisodesTop() || row.top > client.bottom) continue;
    {
      PaintTools tools{hdc};
      UseNullPen(tools);
      // The row lights up wherever the pointer is on it, the download and play boxes included, as
      // these carry the same row number. Otherwise even rows are tinted and odd ones white.
      UseBrush(tools, Hovered(Spot::EpisodeRow, i) || State.hovered.row == i ? RowHover
                      : i % 2                                                ? White
                                                                             : RowStripe);
      Rectangle(hdc, row.left, row.top, row.right + 1, row.bottom + 1);
    }
    PaintPlayMark(hdc, e, row);
    // An episode is identified by show and guid together, so an equal guid in another show does
    // not light up.
    const bool current = playingShow == e.show && playingGuid == e.guid;
    // Both offsets are repeated in PaintShowHead for the column titles and must change there as
    // well.
    const int dateLeft = row.right - S(400), durationLeft = row.right - S(270);
    Label(hdc, Ansi(e.title), {row.left + S(36), row.top, dateLeft - S(12), row.bottom},
          current ? AccentRed : (e.played ? GreyText : TextColor), S(16), current ? 600 : 400);
    Label(hdc, DateText(e.published, false), {dateLeft, row.top, durationLeft - S(8), row.bottom}, GreyText,
          S(14), 400);
    // Played wins over the length, and an unknown length stays blank instead of showing a zero
    // time.
    const std::string duration = e.played ? "已听完" : e.durationMs > 0 ? FormatClock(e.durationMs) : "";
    Label(hdc, duration, {durationLeft, row.top, row.right - S(160), row.bottom}, GreyText, S(14), 400);
    const RECT download = DownloadBox(row);
    std::string state = "下载";
    COLORREF ink = Hovered(Spot::Download, i) ? AccentRed : PillInk;
    // A running download is shown ahead of a stored file name, and its grey ink overrides the
    // hover colour.
    if (EpisodeDownloading(e.show, e.guid)) {
      state = "下载中…";
      ink = GreyText;
    } else if (!e.file.empty()) {
      state = "已下载";
      ink = AccentRed;
    }
    Label(hdc, state, download, ink, S(14), 400, TextFlags | DT_CENTER);
    PaintPlayGlyph(hdc, PlayBox(row), Hovered(Spot::Play, i) || current ? AccentRed : PillInk);
  }
  if (State.episodes.empty()) {
    // An empty list has two meanings, so a failed update is reported here in place of the plain
    // message.
    Label(hdc, State.show.error.empty() ? "这个播客还没有节目。" : "更新失败：" + Ansi(State.show.error),
          {Margin(), EpisodesTop() + S(10), width - Margin(), EpisodesTop() + S(40)}, GreyText, S(16), 400);
  }
}

void PaintShowHead(HDC hdc, const RECT& client) {
  const int width = client.right;
  const StoredShow& show = State.show;
  Label(hdc, "〈 我的播客", BackLink(), Hovered(Spot::Back) ? AccentRed : GreyText, S(15), 400);
  const RECT picture = {Margin(), S(48), Margin() + S(110), S(158)};
  DrawPicture(hdc, show.picture, picture);
  // Title and author stop 20 short of the refresh pill, which starts 150 from the right edge. The
  // description and state line lie below that pill and may run to the margin.
  const int left = picture.right + S(20), right = width - S(170);
  Label(hdc, Ansi(show.title.empty() ? show.address : show.title), {left, S(48), right, S(80)}, TitleColor,
        S(24), 800);
  Label(hdc, Ansi(show.author), {left, S(84), right, S(106)}, PillInk, S(15), 400);
  Label(hdc, Ansi(show.description), {left, S(108), width - Margin(), S(130)}, GreyText, S(14), 400);
  const bool failed = !show.error.empty() && !PodcastRefreshing(show.id);
  Label(hdc, ShowLine(show, false), {left, S(132), width - Margin(), S(156)}, failed ? AccentRed : GreyText,
        S(14), 400);
  Pill(hdc, RefreshPill(width), "刷新", false, Hovered(Spot::Refresh));
  // Same test as in HitAt, so the pills can be pressed exactly when they are drawn.
  if (ShowPlaying()) {
    Pill(hdc, ControlPill(0), "-15秒", false, Hovered(Spot::Back15));
    Pill(hdc, ControlPill(1), "+30秒", false, Hovered(Spot::Ahead30));
    Pill(hdc, ControlPill(2), SpeedText(EpisodeSpeed()), true, Hovered(Spot::Speed));
  }
  const char* titles[] = {"节目", "发布日期", "时长"};
  // A row ends at width - 24, so these are the lefts PaintEpisodes computes for title, date and
  // duration.
  const int lefts[] = {Margin() + S(36), width - S(24) - S(400), width - S(24) - S(270)};
  for (int i = 0; i < 3; ++i) {
    Label(hdc, titles[i], {lefts[i], S(204), lefts[i] + S(200), S(230)}, GreyText, S(14), 500);
  }
}

void Paint(HWND hwnd) {
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  RECT client;
  GetClientRect(hwnd, &client);
  {
    PaintTools tools{hdc};
    UseNullPen(tools);
    UseBrush(tools, White);
    // Covers the whole client area, because WM_ERASEBKGND leaves the old content in place.
    Rectangle(hdc, 0, 0, client.right + 1, client.bottom + 1);
  }
  SetBkMode(hdc, TRANSPARENT);
  if (!State.openShow) {
    {
      // Keeps a row that is half scrolled out from painting over the head, which is not filled
      // again afterwards.
      ScopedClipRect clip(hdc, {0, ShowsTop(), client.right, client.bottom});
      PaintShows(hdc, client);
    }
    PaintShowsHead(hdc, client);
    return;
  }
  {
    ScopedClipRect clip(hdc, {0, EpisodesTop(), client.right, client.bottom});
    PaintEpisodes(hdc, client);
  }
  PaintShowHead(hdc, client);
}

// --- actions ---

std::string EditText() {
  // The reported length can exceed the real one, so the buffer is sized by it plus the closing
  // zero and then cut at the first zero. Spaces at both ends, common in pasted addresses, are
  // dropped.
  const int length = GetWindowTextLengthA(State.edit);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetWindowTextA(State.edit, text.data(), length + 1);
  text.resize(std::strlen(text.c_str()));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

bool IsFile(const std::string& path) {
  // Only a regular file counts; a folder or a path that cannot be read gives false.
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// An address subscribes; a path to a file imports it as OPML.
void SubscribeFromEdit() {
  // The text is ANSI. It goes through ToUtf8 before it is used as a file path, while State.note
  // stays ANSI for drawing.
  const std::string text = EditText();
  if (text.empty()) {
    State.note = "请填入订阅源地址（http 或 https）或 OPML 文件的路径";
  } else if (!FeedAddressFromWord(text).empty()) {
    State.note = SubscribePodcast(text) ? "已订阅，正在读取节目…" : "无法保存订阅";
    SetWindowTextA(State.edit, "");
  } else if (IsFile(ToUtf8(text.c_str()))) {
    // A negative count means the file was not OPML. The text is then kept in the edit for
    // correction, and cleared after an import, even one of 0 shows.
    const int taken = ImportPodcastsFrom(ToUtf8(text.c_str()));
    State.note = taken < 0 ? "这不是 OPML 文件" : "已从 OPML 导入 " + std::to_string(taken) + " 个播客";
    if (taken >= 0) SetWindowTextA(State.edit, "");
  } else {
    State.note = "只支持 http 和 https 地址，或 OPML 文件的路径";
  }
  Reload();
}

void ExportOpml() {
  const std::string folder = UsableDownloadFolder();
  if (folder.empty()) {
    State.note = "没有可写的下载文件夹";
  } else {
    // The result is not checked, since mkdir also fails when the folder already exists. The note
    // depends on the export alone.
    mkdir((folder + "/Podcasts").c_str(), 0755);
    const std::string path = folder + "/Podcasts/podcasts.opml";
    State.note = ExportPodcastsTo(path) ? "已导出到 " + Ansi(path) : "无法写入 " + Ansi(path);
  }
  InvalidateRect(State.page, nullptr, FALSE);
}

// Scroll position and hovered row belong to the list being left, so both are reset. Marking the
// show seen comes before Reload, so the store is read after that change.
void OpenShow(int64_t show) {
  State.openShow = show;
  State.scrollY = 0;
  State.hovered = {};
  MarkPodcastSeen(show);
  Reload();
}

// Steps up and wraps around: 1000 becomes 1250, a value between steps such as 1100 also becomes
// 1250, and 2000 finds nothing larger and returns to 750.
void NextSpeed() {
  const int now = EpisodeSpeed();
  int next = SpeedSteps[0];
  for (int step : SpeedSteps) {
    if (step > now) {
      next = step;
      break;
    }
  }
  SetEpisodeSpeed(next);
}

void Press(int x, int y) {
  // Tested afresh instead of using State.hovered, which may predate a Reload that changed the
  // rows.
  const Hit hit = HitAt(x, y);
  switch (hit.spot) {
    case Spot::Subscribe:
      return SubscribeFromEdit();
    case Spot::Export:
      return ExportOpml();
    case Spot::Show:
      return OpenShow(State.shows[hit.row].id);
    case Spot::Back:
      State.openShow = 0;
      State.scrollY = 0;
      return Reload();
    case Spot::Refresh:
      RefreshPodcast(State.openShow);
      // Reloads at once, so the state line can show the running update without waiting for an
      // event.
      return Reload();
    case Spot::Back15:
      // Skips are in milliseconds, negative for backwards.
      return SkipInEpisode(-15000);
    case Spot::Ahead30:
      return SkipInEpisode(30000);
    case Spot::Speed:
      return NextSpeed();
    case Spot::Download:
      return DownloadEpisode(State.openShow, State.episodes[hit.row].guid);
    case Spot::Play:
      return PlayEpisode(State.openShow, State.episodes[hit.row].guid);
    // A single click on the plain part of a row does nothing; a double click plays it, in
    // PodcastsPageProc.
    case Spot::EpisodeRow:
    case Spot::None:
      return;
  }
}

void ShowMenu(HWND hwnd, int x, int y) {
  const Hit hit = HitAt(x, y);
  if (hit.spot != Spot::Show) return;
  // The id is taken before the menu opens. TrackPopupMenu runs its own message loop, during which
  // a player event may reload the list and shift the rows.
  const int64_t show = State.shows[hit.row].id;
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, CommandRefresh, "刷新");
  AppendMenuA(menu, MF_STRING, CommandUnsubscribe, "退订");
  AppendMenuA(menu, MF_STRING, CommandAllPlayed, "全部标为已听");
  POINT at = {x, y};
  // TrackPopupMenu expects screen coordinates, while the click came in client ones.
  ClientToScreen(hwnd, &at);
  const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, hwnd, nullptr);
  DestroyMenu(menu);
  if (chosen == CommandRefresh) RefreshPodcast(show);
  if (chosen == CommandUnsubscribe) UnsubscribePodcast(show);
  if (chosen == CommandAllPlayed) MarkPodcastPlayed(show);
  Reload();
}

void Scroll(int wheel) {
  RECT client;
  GetClientRect(State.page, &client);
  const int rows =
      State.openShow ? static_cast<int>(State.episodes.size()) : static_cast<int>(State.shows.size());
  const int rowHeight = State.openShow ? EpisodeRowHeight() : ShowRowHeight();
  const int top = State.openShow ? EpisodesTop() : ShowsTop();
  // How far the last row can be raised until it meets the window's bottom. At scale 1, 20 episodes
  // in a window 600 high give 232 + 20 * 52 - 600 = 672; a list that fits gives 0.
  const int most = std::max(0, top + rows * rowHeight - client.bottom);
  // A notch of WHEEL_DELTA moves three rows. Turning the wheel away from the user is positive and
  // lowers scrollY, towards the top.
  State.scrollY = std::clamp(State.scrollY - wheel / WHEEL_DELTA * 3 * rowHeight, 0, most);
  InvalidateRect(State.page, nullptr, FALSE);
}

// Sits 10 inside each end of the frame drawn by PaintShowsHead: at scale 1 and width 800 the frame
// spans x 28 to 500 and the edit 38 to 490.
void PlaceEdit(int width) {
  if (State.edit)
    MoveWindow(State.edit, Margin() + S(10), S(70), width - S(300) - Margin() - S(20), S(24), TRUE);
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Enter is swallowed here, because a single-line edit would answer it with a beep.
  if (msg == WM_CHAR && wParam == EnterChar) {
    SubscribeFromEdit();
    return 0;
  }
  return CallWindowProcA(State.editBase, hwnd, msg, wParam, lParam);
}

void MakeEdit(HWND hwnd) {
  // The size is provisional; PlaceEdit sets the real one on WM_SIZE.
  State.edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 10, 10, hwnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(EditId)),
                               reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE)), nullptr);
  // WM_SETFONT does not hand over ownership, so the font has to outlive the control. Being static,
  // it is made once and reused if the page is created again.
  static HFONT font = Font(S(16), 400);
  SendMessageA(State.edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  // Replaces the window procedure and keeps the returned old one, without which the edit could
  // neither draw nor take text.
  State.editBase = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(State.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
}

// The mask may carry several events at once. The three tested here are those WM_CREATE subscribes
// to, so a further one has to be added in both places.
void OnPlayerEvents(PlayerEvents events) {
  if (!State.page) return;
  // Every position tick would reload the store: only what shows here.
  if (events & (EventPodcasts | EventSong | EventPlayState)) Reload();
}

void OnPicture(WPARAM ticket, LPARAM image) {
  // Takes ownership before the ticket is checked, so a picture with an unknown ticket is still
  // freed.
  std::unique_ptr<PixelImage> owned = TakeCover(image);
  // With three addresses requested, tickets 1 to 3 are valid; 0 would index before the vector's
  // start.
  if (ticket == 0 || ticket > State.pictureTickets.size()) return;
  State.pictures[State.pictureTickets[ticket - 1]] = std::move(*owned);
  InvalidateRect(State.page, nullptr, FALSE);
}

}  // namespace

LRESULT CALLBACK PodcastsPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      State.page = hwnd;
      MakeEdit(hwnd);
      // Comes after State.page is set, since OnPlayerEvents ignores events without a page.
      SubscribePlayer(EventPodcasts | EventSong | EventPlayState, OnPlayerEvents);
      Reload();
      return 0;
    case WM_DESTROY:
      UnsubscribePlayer(OnPlayerEvents);
      State = PageState{};
      return 0;
    case WM_SIZE:
      PlaceEdit(LOWORD(lParam));
      return 0;
    case WM_MYMUSIC_CHANGED:  // shown: what the feeds say now
      RefreshPodcasts();
      Reload();
      return 0;
    case WM_PODCAST_PICTURE:
      OnPicture(wParam, lParam);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background is erased; Paint fills it all, and a separate erase would flicker.
      return 1;
    case WM_MOUSEMOVE: {
      // The casts keep the sign, as coordinates left of or above the window are negative.
      const Hit hit = HitAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      // Repaints only when the target changes, not on every move. Windows drops the leave request
      // once WM_MOUSELEAVE is sent, so it is made anew with each change.
      if (hit.spot != State.hovered.spot || hit.row != State.hovered.row) {
        State.hovered = hit;
        InvalidateRect(hwnd, nullptr, FALSE);
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&track);
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      State.hovered = {};
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
      Press(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_LBUTTONDBLCLK: {
      const Hit hit = HitAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      // The buttons have already acted on the first press, so only the plain part of a row answers
      // here.
      if (hit.spot == Spot::EpisodeRow) PlayEpisode(State.openShow, State.episodes[hit.row].guid);
      return 0;
    }
    case WM_RBUTTONUP:
      ShowMenu(hwnd, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_MOUSEWHEEL:
      Scroll(static_cast<short>(HIWORD(wParam)));
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE || wParam == VK_BACK) {
        State.openShow = 0;
        Reload();
      }
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
