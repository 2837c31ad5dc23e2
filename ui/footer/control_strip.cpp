/*
 * Paints a row of five buttons above a seek bar and turns mouse input into player commands.
 * Pointer moves go through HoverAt to SetHover, which sets the flags that the painting and the
 * tooltips read; presses go through OnPress, which runs a button or starts a drag. A drag holds
 * the mouse capture from StartDrag to EndDrag, or until another window takes it, and meanwhile the
 * hover rests and the knob follows Drag instead of the song. Playback state is read from Player at
 * each paint, so a player event only has to invalidate the strip.
 */
#include "ui/footer/control_strip.h"

#include <algorithm>
#include <string>
#include "base/app_messages.h"
#include "base/cursor_signal.h"
#include "base/display_scale.h"
#include "base/window_table.h"
#include "player/player_commands.h"
#include "service/search.h"
#include "base/scoped_gdi.h"
#include "ui/footer/mode_pictures.h"
#include "ui/shell/delayed_tooltip.h"
#include "ui/shell/theme.h"
#include "ui/shell/window_ids.h"

int32_t SeekHover = 0;
// SetHover lights at most one of these, and none while SeekHover is set.
int32_t StripHover[5] = {0, 0, 0, 0, 0};
// The button whose tooltip delay was last started. It isn't reset when the pointer leaves, so
// OnTooltipTimer checks the hover flag as well.
int32_t PendingTooltip = -1;

namespace {

// These measures are unscaled; they pass through ScaleInt or ScaleReal where they are used.
constexpr int StripWidth = 420;
constexpr int CellSide = 30;
constexpr int CellGap = 23;
constexpr int ZoneInset = 6;
constexpr int TrackInset = 32;
constexpr int TimeTop = 33, TimeBottom = 43, TimeWidth = 27;
constexpr int TrackTop = 36, TrackBottom = 40;
// Under the pointer the track grows from 4 to 6.3 units high.
constexpr double TrackHoverTop = 35.4, TrackHoverBottom = 41.7;
constexpr double KnobLeft = 29, KnobTop = 33, KnobRight = 39, KnobBottom = 43.5;
// The seek area reaches 2 units past the track at each end, which spans 32 to 388; SeekTimeAtX
// clamps what falls outside.
constexpr int HotLeft = 30, HotTop = 34, HotRight = 390, HotBottom = 42;
constexpr int TrackCorner = 3;
constexpr int TimeFontHeight = 15, TimeFontWeight = 500;
constexpr double LyricsFontHeight = 18.5;
constexpr int LyricsFontWeight = 600;

constexpr COLORREF TimeColor = RGB(177, 177, 177);
constexpr COLORREF TrackColor = RGB(206, 206, 206);
constexpr COLORREF FillColor = RGB(255, 52, 52);
constexpr COLORREF KnobColor = AccentRed;
constexpr COLORREF ButtonColor = RGB(51, 51, 51);
constexpr COLORREF ButtonHoverColor = RGB(240, 103, 103);
constexpr COLORREF PlayDiscColor = RGB(245, 245, 245);
constexpr COLORREF PlayDiscHoverColor = RGB(229, 229, 229);
constexpr COLORREF PlayGlyphColor = RGB(46, 46, 46);

constexpr int ModeButton = 0;
constexpr int PreviousButton = 1;
constexpr int PlayPauseButton = 2;
constexpr int NextButton = 3;
constexpr int LyricsButton = 4;
// The null entries depend on the current state and are filled in by OnTooltipTimer.
const char16_t* const ButtonTooltips[5] = {nullptr, u"上一曲", nullptr, u"下一曲", nullptr};

int CellLeft(int i) {
  // Centres five cells and four gaps: unscaled, (420 - 150 - 92) / 2 = 89, then one cell every 53,
  // which puts the middle of the third at 210, half the strip.
  int first = (ScaleInt(StripWidth) - 5 * ScaleInt(CellSide) - 4 * ScaleInt(CellGap)) / 2;
  return first + i * (ScaleInt(CellSide) + ScaleInt(CellGap));
}

bool InButtonZone(int i, int x, int y) {
  int left = CellLeft(i);
  int c = ScaleInt(CellSide);
  // The play button answers over its whole cell, which its disc fills. The others lose 6 units on
  // each side, so neighbouring zones stay well apart.
  if (i == PlayPauseButton) {
    return left < x && x < left + c && 0 < y && y < c;
  }
  int inset = ScaleInt(ZoneInset);
  return left + inset < x && x < left + c - inset && inset < y && y < c - inset;
}

bool InSeekArea(int x, int y) {
  return ScaleInt(HotLeft) < x && x < ScaleInt(HotRight) && ScaleInt(HotTop) < y && y < ScaleInt(HotBottom);
}

std::u16string WideClock(int64_t ms) {
  std::string clock = FormatClock(ms);
  // Widens byte by byte, which is right for ASCII text only.
  return std::u16string(clock.begin(), clock.end());
}

// --- painting ---

bool DragActive();
// Declared early because the painting needs the drag, whose state is defined with the mouse code
// below.
int64_t DragPosition();

POINT At(int left, int x, int y) { return POINT{left + ScaleInt(x), ScaleInt(y)}; }

void Line(HDC hdc, POINT from, POINT to) {
  MoveToEx(hdc, from.x, from.y, nullptr);
  LineTo(hdc, to.x, to.y);
}

void Triangle(HDC hdc, POINT a, POINT b, POINT c) {
  POINT points[3] = {a, b, c};
  SetPolyFillMode(hdc, WINDING);
  Polygon(hdc, points, 3);
}

HFONT StripFont(int height, int weight) {
  // A positive height is that of the whole character cell, leading included.
  return CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, UiFontFace);
}

// The part of the bar width that the position has reached.
int FillWidth(int barWidth, int64_t positionMs) {
  // Without a known length there is no share to show, and the division below would be by zero.
  if (Player.lengthMs <= 0) {
    return 0;
  }
  // In 128 bits: a width times a position in milliseconds can pass int64.
  const __int128 position = std::clamp<int64_t>(positionMs, 0, Player.lengthMs);
  // A bar 356 wide at 60000 of 240000 ms is filled to 89.
  return int(__int128(std::max(barWidth, 0)) * position / Player.lengthMs);
}

void PaintProgress(HDC hdc, PaintTools& tools, int width) {
  ScopedFont font(StripFont(ScaleInt(TimeFontHeight), TimeFontWeight));
  ScopedSelect selectFont(hdc, font);
  SetTextColor(hdc, TimeColor);
  RECT elapsedRect{0, ScaleInt(TimeTop), ScaleInt(TimeWidth), ScaleInt(TimeBottom)};
  DrawTextA(hdc, Player.elapsedText.c_str(), -1, &elapsedRect, DT_SINGLELINE | DT_VCENTER);
  RECT totalRect{width - ScaleInt(TimeWidth), ScaleInt(TimeTop), width, ScaleInt(TimeBottom)};
  DrawTextA(hdc, Player.totalText.c_str(), -1, &totalRect, DT_SINGLELINE | DT_VCENTER);

  int left = ScaleInt(TrackInset);
  const bool held = DragActive();
  // While the knob is held it shows the drag's time, so the playing song doesn't pull it away from
  // the pointer.
  int fill = FillWidth(width - 2 * ScaleInt(TrackInset), held ? DragPosition() : Player.positionMs);
  const bool hot = SeekHover || held;
  int top = hot ? ScaleReal(TrackHoverTop) : ScaleInt(TrackTop);
  int bottom = hot ? ScaleReal(TrackHoverBottom) : ScaleInt(TrackBottom);
  UseBrush(tools, TrackColor);
  RoundRect(hdc, left, top, width - ScaleInt(TrackInset), bottom, ScaleInt(TrackCorner),
            ScaleInt(TrackCorner));
  // Drawn over the full track from the same left edge, so it hides the part already played.
  UseBrush(tools, FillColor);
  RoundRect(hdc, left, top, left + fill, bottom, ScaleInt(TrackCorner), ScaleInt(TrackCorner));
  if (hot) {
    UseBrush(tools, KnobColor);
    // The knob's resting place is at time zero; the fill's width moves it along with the end of
    // the fill.
    Ellipse(hdc, ScaleReal(KnobLeft) + fill, ScaleReal(KnobTop), ScaleReal(KnobRight) + fill,
            ScaleReal(KnobBottom));
  }
}

COLORREF ButtonColorOf(int i) { return StripHover[i] ? ButtonHoverColor : ButtonColor; }

void PaintPlayMode(HDC hdc, PaintTools& tools, int left) {
  UsePen(tools, ScaleStroke(1.0), ButtonColorOf(0));
  Line(hdc, At(left, 8, 10), At(left, 20, 10));
  Line(hdc, At(left, 8, 15), At(left, 20, 15));
  Line(hdc, At(left, 8, 20), At(left, 20, 20));
  // The arrow head's first leg is drawn from the current position, which the line just above left
  // at (20, 20). Another drawing call in between would break the arrow.
  POINT head = At(left, 18, 18);
  LineTo(hdc, head.x, head.y);
  Line(hdc, At(left, 20, 20), At(left, 18, 22));
}

// 顺序播放 is the strip's own picture; the other modes draw theirs in the same pen.
void PaintModeButton(HDC hdc, PaintTools& tools, int left) {
  if (CurrentPlayMode() == PlayMode::InOrder) {
    PaintPlayMode(hdc, tools, left);
    return;
  }
  UsePen(tools, ScaleStroke(1.0), ButtonColorOf(ModeButton));
  DrawModePicture(hdc, CurrentPlayMode(), left);
}

void PaintPrevious(HDC hdc, PaintTools& tools, int left) {
  UsePen(tools, ScaleStroke(1.0), ButtonColorOf(1));
  UseBrush(tools, ButtonColorOf(1));
  // The bar stands at x = 10, where the triangle's tip touches it.
  Line(hdc, At(left, 10, 9), At(left, 10, 20));
  Triangle(hdc, At(left, 10, 15), At(left, 19, 9), At(left, 19, 21));
}

void PaintPlayPause(HDC hdc, PaintTools& tools, int left) {
  COLORREF disc = StripHover[PlayPauseButton] ? PlayDiscHoverColor : PlayDiscColor;
  // A pen in the disc's own colour leaves no visible rim.
  UsePen(tools, ScaleStroke(1.0), disc);
  UseBrush(tools, disc);
  Ellipse(hdc, left, 0, left + ScaleInt(CellSide), ScaleInt(CellSide));
  UsePen(tools, ScaleStroke(1.0), PlayGlyphColor);
  UseBrush(tools, PlayGlyphColor);
  if (Player.playing == 1) {
    Rectangle(hdc, left + ScaleInt(10), ScaleInt(9), left + ScaleReal(13.7), ScaleInt(21));
    Rectangle(hdc, left + ScaleReal(17.777777), ScaleInt(9), left + ScaleReal(20.9999), ScaleInt(21));
  } else {
    Triangle(hdc, At(left, 21, 15), At(left, 11, 9), At(left, 11, 21));
  }
}

void PaintNext(HDC hdc, PaintTools& tools, int left) {
  UsePen(tools, ScaleStroke(1.0), ButtonColorOf(3));
  UseBrush(tools, ButtonColorOf(3));
  Line(hdc, At(left, 19, 9), At(left, 19, 21));
  Triangle(hdc, At(left, 19, 15), At(left, 9, 9), At(left, 9, 21));
}

// The desktop lyrics, as the main window keeps them.
LRESULT AskDeskLyrics(DeskLyricsRequest request) {
  // Sent, not posted, because the caller needs the answer now. Without a main window the answer is
  // 0, which reads as off.
  HWND main = LookupWindow(MainWindowId);
  return main ? SendMessageA(main, WM_DESK_LYRICS, request, 0) : 0;
}

bool DeskLyricsOn() { return AskDeskLyrics(DeskLyricsQuery) & DeskLyricsOnBit; }

// 词 is red while the desktop lyrics are on.
void PaintLyrics(HDC hdc, int left) {
  // The hover colour wins over the red, so a lit button looks alike whether the lyrics are on or
  // off.
  SetTextColor(hdc, StripHover[LyricsButton] ? ButtonHoverColor : DeskLyricsOn() ? KnobColor : ButtonColor);
  ScopedFont font(StripFont(ScaleReal(LyricsFontHeight), LyricsFontWeight));
  ScopedSelect selectFont(hdc, font);
  RECT cell{left, 0, left + ScaleInt(CellSide), ScaleInt(CellSide)};
  DrawTextA(hdc, "词", -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void PaintStrip(HWND hwnd) {
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  RECT client;
  GetClientRect(hwnd, &client);
  PaintTools tools{hdc};
  UseNullPen(tools);
  Rectangle(hdc, 0, 0, client.right, client.bottom);
  // With no total time to show, the whole bar is left out, times and knob included.
  if (!Player.totalText.empty()) {
    PaintProgress(hdc, tools, client.right);
  }
  PaintModeButton(hdc, tools, CellLeft(0));
  PaintPrevious(hdc, tools, CellLeft(1));
  PaintPlayPause(hdc, tools, CellLeft(2));
  PaintNext(hdc, tools, CellLeft(3));
  PaintLyrics(hdc, CellLeft(4));
}

// --- mouse ---

// The button whose zone holds (x, y), or -1.
int ButtonAt(int x, int y) {
  for (int i = 0; i < 5; ++i) {
    if (InButtonZone(i, x, y)) return i;
  }
  return -1;
}

int HoveredButton() {
  for (int i = 0; i < 5; ++i) {
    if (StripHover[i]) return i;
  }
  return -1;
}

void TrackLeave(HWND hwnd) {
  // The request lapses once the leave message has been sent, so it is renewed on every move.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
  TrackMouseEvent(&track);
}

// Every flag follows the point at once: a jump from one button straight to
// another leaves the first unlit and its tooltip gone.
void SetHover(HWND hwnd, bool seek, int button) {
  // Read before the flags are overwritten; the steps below compare the old button with the new.
  const int before = HoveredButton();
  // Moves within the same target end here, without a repaint or a restarted tooltip delay.
  if (seek == bool(SeekHover) && button == before) return;
  const bool leftSomething = (before >= 0 && button != before) || (SeekHover && !seek);
  SeekHover = seek ? 1 : 0;
  for (int i = 0; i < 5; ++i) StripHover[i] = i == button ? 1 : 0;
  InvalidateRect(hwnd, nullptr, TRUE);
  // The 1 or 2 arrives as wParam in this strip's own WM_SETCURSOR case, which hands it to
  // ApplyCursorSignal.
  if (button != before) SendMessageA(hwnd, WM_SETCURSOR, button >= 0 ? 1 : 2, 0);
  // The old tooltip and its delay must end before the new delay starts below, or the new one would
  // be cancelled too.
  if (leftSomething) {
    EndTooltipDelay(hwnd);
    HideTooltipIfVisible();
  }
  if (button >= 0 && button != before) {
    PendingTooltip = button;
    StartTooltipDelay(hwnd);
  }
}

void HoverAt(HWND hwnd, int x, int y) {
  const bool seek = InSeekArea(x, y);
  SetHover(hwnd, seek, seek ? -1 : ButtonAt(x, y));
  // Over the bar the time under the pointer shows at once and changes with each move; only buttons
  // wait for the delay.
  if (seek) ShowTooltipAtCursor(WideClock(SeekTimeAtX(x)));
}

// While the left button holds the knob it follows the pointer; the song seeks
// on the press and again where the button is let go.
struct SeekDrag {
  // While set, painting uses atMs and the hover isn't updated.
  bool active = false;
  int64_t atMs = 0;      // where the knob is drawn
  int64_t seekedMs = 0;  // the last time sought
};
SeekDrag Drag;

bool DragActive() { return Drag.active; }
int64_t DragPosition() { return Drag.atMs; }

void DragTo(HWND hwnd, int x) {
  Drag.atMs = SeekTimeAtX(x);
  InvalidateRect(hwnd, nullptr, TRUE);
  ShowTooltipAtCursor(WideClock(Drag.atMs));
}

void StartDrag(HWND hwnd, int x) {
  Drag.active = true;
  // Both times start equal, so a press let go at the same spot seeks only once.
  Drag.atMs = Drag.seekedMs = SeekTimeAtX(x);
  PlayerSeek(Drag.seekedMs);
  // With the capture, moves and the release still arrive when the pointer is outside the strip.
  SetCapture(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void EndDrag(HWND hwnd, int x, int y) {
  // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED at once
  // and that case would take it for a lost drag.
  Drag.active = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  const int64_t at = SeekTimeAtX(x);
  if (at != Drag.seekedMs) PlayerSeek(at);
  InvalidateRect(hwnd, nullptr, TRUE);
  // Hidden before HoverAt, which may put the seek time up again if the pointer is still over the
  // bar.
  HideTooltipIfVisible();
  HoverAt(hwnd, x, y);
  TrackLeave(hwnd);  // let go outside the strip: it is told at once
}

void OnMouseMove(HWND hwnd, int x, int y) {
  TrackLeave(hwnd);
  if (Drag.active) {
    DragTo(hwnd, x);
    return;
  }
  HoverAt(hwnd, x, y);
}

void OnMouseLeave(HWND hwnd) {
  // During a drag the pointer may wander off; the knob stays held and EndDrag sorts out the hover.
  if (Drag.active) return;
  EndTooltipDelay(hwnd);
  if (SeekHover || HoveredButton() >= 0) HideTooltipIfVisible();
  SetHover(hwnd, false, -1);
}

void OnTooltipTimer(HWND hwnd) {
  int i = PendingTooltip;
  // The pointer may have moved on while the delay ran, and then nothing is shown.
  if (i >= 0 && StripHover[i]) {
    const char16_t* text = ButtonTooltips[i];
    if (i == PlayPauseButton) {
      text = Player.playing == 1 ? u"暂停" : u"播放";
    } else if (i == ModeButton) {
      text = PlayModeName(CurrentPlayMode());
    } else if (i == LyricsButton) {
      text = DeskLyricsOn() ? u"关闭歌词" : u"打开歌词";
    }
    ShowTooltipAtCursor(text);
  }
  // Ends the delay whether or not a tooltip was shown, so it fires once per hover.
  EndTooltipDelay(hwnd);
}

// The next mode, its picture and, at once, its name at the cursor.
void CycleMode(HWND hwnd) {
  // The mode is set first, since the picture and the name below are both read back from it.
  SetPlayMode(NextMode(CurrentPlayMode()));
  InvalidateRect(hwnd, nullptr, TRUE);
  ShowTooltipAtCursor(PlayModeName(CurrentPlayMode()));
}

// A press acts on what lies under it, whatever the hover flags said before.
void OnPress(HWND hwnd, int x, int y) {
  // Brings the hover up to date for a press that no move came before. That can start a tooltip,
  // which the next two lines take back.
  HoverAt(hwnd, x, y);
  EndTooltipDelay(hwnd);
  HideTooltipIfVisible();
  if (InSeekArea(x, y)) {
    StartDrag(hwnd, x);
    return;
  }
  switch (ButtonAt(x, y)) {
    case PlayPauseButton:
      PlayerTogglePause();
      break;
    case PreviousButton:
      PlayerPrevious();
      break;
    case NextButton:
      PlayerNext();
      break;
    case ModeButton:
      CycleMode(hwnd);
      break;
    case LyricsButton:
      // The call returns after the main window has dealt with the request, so the repaint asks for
      // the new state.
      AskDeskLyrics(DeskLyricsToggle);
      InvalidateRect(hwnd, nullptr, TRUE);
      break;
    default:
      break;
  }
}

// A right-click on 词 unlocks locked desktop lyrics at once.
void OnRightClick(HWND hwnd, int x, int y) {
  if (ButtonAt(x, y) != LyricsButton) return;
  AskDeskLyrics(DeskLyricsUnlock);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Skipping through songs or modes is quick clicking: the second click of a
// pair still counts on previous, next and the mode button, and on the bar.
void OnSecondClick(HWND hwnd, int x, int y) {
  // The second press of a quick pair comes as a double click instead of a button-down. Play and 词
  // ignore it, because a second toggle would undo the first.
  const int button = ButtonAt(x, y);
  if (InSeekArea(x, y) || button == PreviousButton || button == NextButton || button == ModeButton) {
    OnPress(hwnd, x, y);
  }
}

}  // namespace

int64_t SeekTimeAtX(int x) {
  // The same track width that PaintProgress draws, so the knob lands under the pointer as long as
  // the strip has its scaled width.
  const int barWidth = ScaleInt(StripWidth) - 2 * ScaleInt(TrackInset);
  const int offset = std::max(0, x - ScaleInt(TrackInset));
  // Unscaled, x = 121 is 89 into a track of 356, a quarter, so a song of 240000 ms gives 60000.
  // Points left of the track give 0 and points right of it the full length.
  return int64_t(double(std::min(offset, barWidth)) / barWidth * double(Player.lengthMs));
}

void ControlStripFollowsPlayer(PlayerEvents) {
  // Only marks the strip for repainting; an event that comes while there is no panel is ignored.
  if (HWND panel = LookupWindow(ControlStripId)) InvalidateRect(panel, nullptr, TRUE);
}

LRESULT CALLBACK ControlStripProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintStrip(hwnd);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSELEAVE:
      OnMouseLeave(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      OnPress(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
      // A release without a drag does nothing, since the buttons act on the press.
      if (Drag.active) EndDrag(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      // Taken by another window: the knob goes back to the song's position.
      if (Drag.active && reinterpret_cast<HWND>(lParam) != hwnd) {
        Drag.active = false;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      OnSecondClick(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_RBUTTONDOWN:
      OnRightClick(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_TIMER:
      if (wParam == TooltipTimer) OnTooltipTimer(hwnd);
      return 0;
    case WM_SETCURSOR:
      ApplyCursorSignal(wParam);
      return 0;
    case WM_DESTROY:
      // Matches the subscription made in BuildFooter, so no event reaches a strip that is gone.
      UnsubscribePlayer(ControlStripFollowsPlayer);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}
