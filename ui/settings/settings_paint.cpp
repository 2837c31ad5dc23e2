// The page's drawing: white, the rows' fonts and greys, red for what is chosen.
#include <cmath>
#include <cstdio>
#include <string>

#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "store/settings_file.h"
#include "ui/settings/settings_page.h"
#include "ui/shell/scroll_bar.h"
#include "ui/shell/theme.h"

namespace {

constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF TitleInk = RGB(57, 57, 57);
constexpr COLORREF LabelInk = RGB(76, 76, 76);
constexpr COLORREF GreyInk = RGB(153, 153, 153);
constexpr COLORREF LockedInk = RGB(190, 190, 190);
constexpr COLORREF RuleColor = RGB(230, 230, 230);
constexpr COLORREF OutlineColor = RGB(200, 200, 200);
constexpr COLORREF TrackColor = RGB(222, 222, 222);
constexpr COLORREF FieldFill = RGB(245, 245, 247);
// DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in a path
// or label from turning into an underline.
constexpr UINT LineFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

// Rows are laid out in page coordinates and drawn in window coordinates. Text, Utf8Text and
// DrawKnob add dy themselves and take unmoved positions; shapes drawn straight through GDI need dy
// added first. Giving Text a box that is already moved would shift it twice.
struct Painter {
  HDC hdc;
  int dy;  // minus the scroll
  int width;
};

RECT Moved(RECT r, int dy) {
  OffsetRect(&r, 0, dy);
  return r;
}

// The caller owns the font and has to delete it; both text functions hand it to a ScopedFont.
HFONT Font(int height, int weight) {
  return CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, UiFontFace);
}

void Text(const Painter& p, const char* text, RECT box, COLORREF ink, int size = 14, int weight = 400,
          UINT flags = LineFlags) {
  ScopedFont font(Font(ScaleInt(size), weight));
  // Declared after the font so that it is destroyed first: a font has to leave the device context
  // before it is deleted.
  ScopedSelect select(p.hdc, font);
  SetTextColor(p.hdc, ink);
  box = Moved(box, p.dy);
  DrawTextA(p.hdc, text, -1, &box, flags);
}

void Utf8Text(const Painter& p, const std::string& text, RECT box, COLORREF ink, UINT flags) {
  // The first call only counts the UTF-16 units, the second fills the buffer. The byte size is
  // passed, so no terminating zero is counted. Empty text gives length 0 and nothing is drawn.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string wide(static_cast<size_t>(length), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), wide.data(), length);
  ScopedFont font(Font(ScaleInt(14), 400));
  ScopedSelect select(p.hdc, font);
  SetTextColor(p.hdc, ink);
  box = Moved(box, p.dy);
  DrawTextW(p.hdc, wide.c_str(), length, &box, flags);
}

// Ends 8 short of the controls, and DrawTextA clips to the box, so a long label is cut off and
// doesn't run into them.
RECT LabelBox(const SettingsRow& row) {
  return {LabelLeft(), row.top, ControlLeft() - ScaleInt(8), row.top + row.height};
}

// The first section has no rule above it, as it follows the page's title directly. For the others
// the rule lies 8 below the row's top and the text box starts at 18, which keeps them apart.
void DrawSection(const Painter& p, const SettingsRow& row, bool first) {
  PaintTools tools{p.hdc};
  if (!first) {
    UseNullPen(tools);
    UseBrush(tools, RuleColor);
    const int y = row.top + ScaleInt(8) + p.dy;
    // With a null pen, Rectangle leaves out one more column and row at the right and bottom; the
    // added 1s make up for that here and in the other fills without an outline.
    Rectangle(p.hdc, SectionLeft(), y, p.width - SectionLeft() + 1, y + ScaleStroke(1.0) + 1);
  }
  RECT box = {SectionLeft(), row.top + ScaleInt(18), p.width, row.top + row.height};
  Text(p, row.label, box, TitleInk, 17, 700);
}

void DrawCheck(const Painter& p, const SettingsRow& row, bool locked) {
  // Read from the settings at each paint and not kept in the row; a fallback other than 0 means
  // checked when the key is absent.
  const bool on = SettingFlag(row.key, row.fallback != 0);
  const RECT box = Moved(CheckBoxRect(row), p.dy);
  {
    PaintTools tools{p.hdc};
    UsePen(tools, ScaleStroke(1.0), on && !locked ? AccentRed : OutlineColor);
    UseBrush(tools, on ? (locked ? LockedInk : AccentRed) : White);
    RoundRect(p.hdc, box.left, box.top, box.right, box.bottom, ScaleInt(4), ScaleInt(4));
    if (on) {
      UsePen(tools, ScaleStroke(2.0), White);
      const int s = box.right - box.left;
      // The tick is set in fourteenths of the box's side, so it grows with the display scale. In a
      // box of 14 it runs from (3, 7) down to (6, 10) and up to (11, 4).
      MoveToEx(p.hdc, box.left + s * 3 / 14, box.top + s * 7 / 14, nullptr);
      LineTo(p.hdc, box.left + s * 6 / 14, box.top + s * 10 / 14);
      LineTo(p.hdc, box.left + s * 11 / 14, box.top + s * 4 / 14);
    }
  }
  // Taken again without the scroll, since Text adds it.
  RECT label = CheckLineRect(row);
  label.left = CheckBoxRect(row).right + ScaleInt(8);
  label.right = p.width;
  Text(p, row.label, label, locked ? LockedInk : LabelInk);
}

// Tells whether this choice is the one in force. A flag row compares the flag with whether the
// choice's value begins with 1, so of "1" and "0" exactly one matches. The double-click row has
// fallback 1, so with no setting its "1" choice is shown as chosen.
bool ChoiceChosen(const SettingsRow& row, const Choice& choice) {
  if (row.flagChoice) return SettingFlag(row.key, row.fallback != 0) == (choice.value[0] == '1');
  // The default must equal the value of one of the row's choices, or no circle is filled while the
  // key is absent. Keys other than loudness.mode fall back to "flat".
  const char* fallback = std::string(row.key) == "loudness.mode" ? DefaultLoudnessMode : "flat";
  return SettingText(row.key, fallback) == choice.value;
}

void DrawChoices(const Painter& p, const SettingsRow& row, bool locked) {
  Text(p, row.label, LabelBox(row), locked ? LockedInk : LabelInk);
  for (size_t i = 0; i < row.choices.size(); ++i) {
    const bool chosen = ChoiceChosen(row, row.choices[i]);
    const RECT box = Moved(ChoiceRect(row, static_cast<int>(i)), p.dy);
    // Centres the circle in the choice's height: for a box from 100 to 136 and a side of 14, top
    // is (236 - 14) / 2 = 111.
    const int side = ScaleInt(14), top = (box.top + box.bottom - side) / 2;
    const COLORREF ink = locked ? LockedInk : chosen ? AccentRed : LabelInk;
    {
      PaintTools tools{p.hdc};
      UsePen(tools, ScaleStroke(1.0), chosen && !locked ? AccentRed : OutlineColor);
      UseBrush(tools, White);
      Ellipse(p.hdc, box.left, top, box.left + side, top + side);
      if (chosen) {
        UseNullPen(tools);
        UseBrush(tools, locked ? LockedInk : AccentRed);
        // The dot is set in by 4 on each side, so a circle of 14 holds a dot of 6.
        const int inset = ScaleInt(4);
        Ellipse(p.hdc, box.left + inset, top + inset, box.left + side - inset + 1, top + side - inset + 1);
      }
    }
    RECT label = ChoiceRect(row, static_cast<int>(i));
    label.left += side + ScaleInt(6);
    Text(p, row.choices[i].label, label, ink);
  }
}

std::string ValueText(const SettingsRow& row, double value) {
  char text[32];
  if (std::string(row.key) == "download.minFreeMb") {
    std::snprintf(text, sizeof text, "%.0f MB", value);
  } else {
    std::snprintf(text, sizeof text, "%+.1f dB", value);
  }
  return text;
}

void DrawKnob(const Painter& p, int x, int y, bool locked) {
  PaintTools tools{p.hdc};
  UsePen(tools, ScaleStroke(1.0), locked ? OutlineColor : AccentRed);
  UseBrush(tools, White);
  const int r = ScaleInt(6);
  // Ellipse leaves out its right and bottom edge, so the added 1 keeps the knob even around its
  // centre: a radius of 6 covers x - 6 to x + 6.
  Ellipse(p.hdc, x - r, y - r + p.dy, x + r + 1, y + r + 1 + p.dy);
}

void DrawSlider(const Painter& p, const SettingsRow& row, bool locked) {
  Text(p, row.label, LabelBox(row), locked ? LockedInk : LabelInk);
  const double value = SettingNumber(row.key, row.fallback);
  const RECT track = SliderTrack(row);
  // Already moved by the scroll, for the two bars drawn below.
  const int mid = (track.top + track.bottom) / 2 + p.dy, knob = SliderKnobX(row, value);
  {
    PaintTools tools{p.hdc};
    UseNullPen(tools);
    UseBrush(tools, TrackColor);
    RoundRect(p.hdc, track.left, mid - ScaleInt(2), track.right, mid + ScaleInt(2), ScaleInt(4), ScaleInt(4));
    UseBrush(tools, locked ? LockedInk : AccentRed);
    // Laid over the grey track from its left end to the knob. The knob is drawn after it and
    // covers the place where the colour ends.
    RoundRect(p.hdc, track.left, mid - ScaleInt(2), knob, mid + ScaleInt(2), ScaleInt(4), ScaleInt(4));
  }
  // The middle is worked out again without dy, because DrawKnob adds it.
  DrawKnob(p, knob, (track.top + track.bottom) / 2, locked);
  RECT valueBox = {track.right + ScaleInt(16), row.top, track.right + ScaleInt(100), row.top + row.height};
  Text(p, ValueText(row, value).c_str(), valueBox, locked ? LockedInk : GreyInk);
}

// Shows the stored curve even when the equalizer is off, then in grey. The greying follows
// equalizer.on and not the row's lock; a lock shows only in the note that DrawRow adds.
void DrawEqualizer(const Painter& p, const SettingsRow& row) {
  const bool on = SettingFlag("equalizer.on", false);
  // CurrentBands returns exactly EqualizerBands values, which the indexing below depends on.
  const std::vector<double> bands = CurrentBands();
  const COLORREF ink = on ? AccentRed : GreyInk;
  // The 0 dB line across the bands, and the curve through their knobs.
  const RECT first = EqualizerTravel(row, 0), last = EqualizerTravel(row, EqualizerBands - 1);
  POINT curve[EqualizerBands];
  for (int b = 0; b < EqualizerBands; ++b) {
    const RECT t = EqualizerTravel(row, b);
    // Polyline takes window coordinates, so the scroll is added to the points here.
    curve[b] = {(t.left + t.right) / 2, BandKnobY(row, bands[b]) + p.dy};
  }
  {
    PaintTools tools{p.hdc};
    UseNullPen(tools);
    UseBrush(tools, RuleColor);
    const int zero = BandKnobY(row, 0) + p.dy;
    Rectangle(p.hdc, first.left, zero, last.right + 1, zero + ScaleStroke(1.0) + 1);
    // Column -1 is the preamp, left of band 0. It gets a track and a knob like the bands, but the
    // 0 dB line and the curve start at band 0, since its gain isn't part of the curve.
    for (int b = -1; b < EqualizerBands; ++b) {
      const RECT t = Moved(EqualizerTravel(row, b), p.dy);
      const int x = (t.left + t.right) / 2;
      UseBrush(tools, TrackColor);
      Rectangle(p.hdc, x - ScaleInt(1), t.top, x + ScaleInt(2), t.bottom + 1);
    }
    UsePen(tools, ScaleStroke(2.0), ink);
    Polyline(p.hdc, curve, EqualizerBands);
  }
  // A second pass after the curve, so that the knobs lie on top of it. The preamp's value comes
  // from its own key, which also keeps -1 from being used as an index into bands.
  for (int b = -1; b < EqualizerBands; ++b) {
    const RECT t = EqualizerTravel(row, b);
    const double value = b < 0 ? SettingNumber("equalizer.preampDb", 0) : bands[b];
    // The knob's locked look serves here for an equalizer that is off.
    DrawKnob(p, (t.left + t.right) / 2, BandKnobY(row, value), !on);
    const RECT column = EqualizerColumn(row, b);
    char number[16];
    std::snprintf(number, sizeof number, "%+.1f", value);
    Text(p, number, {column.left, column.top, column.right, t.top - ScaleInt(8)}, GreyInk, 12, 400,
         LineFlags | DT_CENTER);
    Text(p, b < 0 ? "前置" : EqualizerBandNames[b],
         {column.left, t.bottom + ScaleInt(8), column.right, column.bottom}, LabelInk, 12, 400,
         LineFlags | DT_CENTER);
  }
  // The two scale marks stand left of the bands, in boxes reaching 8 above and below the ends of
  // the travel, so their centred text is level with the highest and lowest knob positions.
  Text(p, "+12",
       {ControlLeft() - ScaleInt(44), first.top - ScaleInt(8), ControlLeft(), first.top + ScaleInt(8)},
       GreyInk, 11, 400, LineFlags | DT_RIGHT);
  Text(p, "-12",
       {ControlLeft() - ScaleInt(44), first.bottom - ScaleInt(8), ControlLeft(), first.bottom + ScaleInt(8)},
       GreyInk, 11, 400, LineFlags | DT_RIGHT);
}

void DrawPill(const Painter& p, RECT box, const char* label, bool locked) {
  {
    PaintTools tools{p.hdc};
    UsePen(tools, ScaleStroke(1.0), OutlineColor);
    UseBrush(tools, White);
    // Only the outline uses the moved box; the label below gets the original one.
    const RECT moved = Moved(box, p.dy);
    RoundRect(p.hdc, moved.left, moved.top, moved.right, moved.bottom, ScaleInt(28), ScaleInt(28));
  }
  Text(p, label, box, locked ? LockedInk : LabelInk, 14, 400, LineFlags | DT_CENTER);
}

void DrawFolder(const Painter& p, const SettingsRow& row, bool locked) {
  Text(p, row.label, LabelBox(row), locked ? LockedInk : LabelInk);
  const RECT field = FolderFieldRect(row);
  {
    PaintTools tools{p.hdc};
    UsePen(tools, ScaleStroke(1.0), RuleColor);
    UseBrush(tools, FieldFill);
    const RECT moved = Moved(field, p.dy);
    RoundRect(p.hdc, moved.left, moved.top, moved.right, moved.bottom, ScaleInt(6), ScaleInt(6));
  }
  RECT text = field;
  // Keeps the path 10 away from the field's border on both sides; one that is still too long ends
  // in an ellipsis.
  InflateRect(&text, -ScaleInt(10), 0);
  Utf8Text(p, row.text, text, locked ? LockedInk : LabelInk, LineFlags | DT_END_ELLIPSIS);
  DrawPill(p, FolderButtonRect(row), "选择…", locked);
}

void DrawFolderItem(const Painter& p, const SettingsRow& row, bool locked) {
  // The path stops 10 before the link. That room stays free in a locked row too, where the link
  // isn't drawn because a click would change nothing.
  RECT path = {LabelLeft(), row.top, RemoveLinkRect(row).left - ScaleInt(10), row.top + row.height};
  Utf8Text(p, row.text, path, locked ? LockedInk : LabelInk, LineFlags | DT_END_ELLIPSIS);
  if (!locked) Text(p, "移除", RemoveLinkRect(row), AccentRed);
}

void DrawInfo(const Painter& p, const SettingsRow& row, bool locked) {
  Text(p, row.label, LabelBox(row), GreyInk);
  RECT value = {ControlLeft(), row.top, p.width - SectionLeft(), row.top + row.height};
  // A locked value stops short of its note.
  if (locked) value.right = LockNoteRect(row).left - ScaleInt(10);
  // A row that takes typing is drawn as a field.
  if (row.action != RowAction::None) {
    const int middle = row.top + row.height / 2;
    // Replaces the box set above. The field is 24 high in the middle of the row: at 96 DPI a row
    // at 200 with height 30 has its middle at 215 and the field from 203 to 227.
    value = {ControlLeft(), middle - ScaleInt(12), ControlLeft() + ScaleInt(360), middle + ScaleInt(12)};
    PaintTools tools{p.hdc};
    UsePen(tools, ScaleStroke(1.0), RuleColor);
    UseBrush(tools, FieldFill);
    const RECT moved = Moved(value, p.dy);
    RoundRect(p.hdc, moved.left, moved.top, moved.right, moved.bottom, ScaleInt(6), ScaleInt(6));
    value.left += ScaleInt(10);
  }
  // A fixed detail wins over text: the shortcut rows set the first, the rows made by InfoRow the
  // second. Only text is converted from UTF-8 and shortened with an ellipsis.
  if (row.detail) {
    Text(p, row.detail, value, locked ? LockedInk : LabelInk);
  } else {
    Utf8Text(p, row.text, value, locked ? LockedInk : LabelInk, LineFlags | DT_END_ELLIPSIS);
  }
}

// Section returns at once and so never gets a lock note; the other kinds break out of the switch
// to reach the one at the end.
void DrawRow(const Painter& p, const SettingsRow& row, bool firstSection) {
  const bool locked = RowLocked(row);
  switch (row.kind) {
    case RowKind::Section:
      DrawSection(p, row, firstSection);
      return;
    case RowKind::Check:
      DrawCheck(p, row, locked);
      break;
    case RowKind::Choice:
      DrawChoices(p, row, locked);
      break;
    case RowKind::Slider:
      DrawSlider(p, row, locked);
      break;
    case RowKind::Equalizer:
      DrawEqualizer(p, row);
      break;
    case RowKind::Folder:
      DrawFolder(p, row, locked);
      break;
    case RowKind::FolderItem:
      DrawFolderItem(p, row, locked);
      break;
    case RowKind::Button:
      DrawPill(p, ButtonRect(row), row.label, locked);
      // The detail is empty until the service has been heard, and then nothing is drawn beside the
      // button. The song count is added only when row.text is filled.
      if (row.detail && *row.detail) {
        const std::string said =
            std::string(row.detail) + (row.text.empty() ? "" : "，共 " + row.text + " 首歌曲");
        const RECT button = ButtonRect(row);
        Text(p, said.c_str(), {button.right + ScaleInt(16), row.top, p.width, row.top + row.height}, GreyInk);
      }
      break;
    case RowKind::Note:
      // A missing detail becomes an empty string, because the text function needs a real pointer.
      Text(p, row.detail ? row.detail : "", {LabelLeft(), row.top, p.width, row.top + row.height}, GreyInk);
      break;
    case RowKind::Info:
      DrawInfo(p, row, locked);
      break;
  }
  // A note may carry a key and count as locked, as the one for an empty folder list can, but its
  // own text already has the full width.
  if (locked && row.kind != RowKind::Note) Text(p, LockedNote, LockNoteRect(row), GreyInk, 12);
}

}  // namespace

void PaintSettingsPage(HWND page) {
  // Opened before the state is checked: a WM_PAINT whose region isn't validated would be sent
  // again and again.
  ScopedPaint paint(page);
  SettingsPageState* state = PageState(page);
  RECT client;
  GetClientRect(page, &client);
  {
    PaintTools tools{paint.hdc};
    UseNullPen(tools);
    UseBrush(tools, White);
    // The whole window is filled, even without a state, because WM_ERASEBKGND leaves the
    // background alone.
    Rectangle(paint.hdc, 0, 0, client.right + 1, client.bottom + 1);
  }
  if (!state) return;
  SetBkMode(paint.hdc, TRANSPARENT);
  // The scroll turns into a negative shift: with scrollY 120, a row at 300 is drawn at 180. The
  // title goes through Text and so scrolls away with the rows.
  const Painter p{paint.hdc, -state->scrollY, client.right};
  Text(p, "设置", {SectionLeft(), ScaleInt(20), client.right, ScaleInt(52)}, TitleInk, 24, 800);
  bool first = true;
  for (const SettingsRow& row : state->rows) {
    // Rows wholly above or below the view are skipped. With scrollY 500 and a height of 600, a row
    // from 400 to 436 is left out, and so is one starting at 1101.
    if (row.top + row.height < state->scrollY || row.top > state->scrollY + client.bottom) {
      // A section scrolled out of view still counts as the first; otherwise the next one would be
      // taken for it and lose its rule.
      if (row.kind == RowKind::Section) first = false;
      continue;
    }
    DrawRow(p, row, first);
    if (row.kind == RowKind::Section) first = false;
  }
  // Drawn last, so the bar lies over rows that reach the right edge.
  PaintTools tools{paint.hdc};
  PaintScrollBar(tools, client, SettingsContentHeight(state->rows), state->scrollY,
                 state->barHot || state->draggingBar);
}
