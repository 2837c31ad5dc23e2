/*
 * Computes the rectangles of a settings row's controls, turns pointer positions into slider and
 * band values and back, and finds the control under a point. It keeps no state: results follow
 * from the row passed in and the display scale, so a row needs its top and height set first. Some
 * rectangles build on others, as the lock note does on the folder button and that on its field, so
 * moving one moves those after it. PartAt tests these same rectangles, some widened a little to be
 * easier to hit.
 */
#include "ui/settings/settings_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/display_scale.h"

namespace {

constexpr double BandRangeDb = 12;
// Half steps from -12 to +12 give 49 possible values.
constexpr double BandStepDb = 0.5;

RECT Box(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

int Middle(const SettingsRow& row) { return row.top + row.height / 2; }

// A choice is as wide as its label (ANSI: two bytes a Chinese character) and its dot.
int ChoiceWidth(const char* label) {
  // Counts bytes, not characters: at 96 DPI a label of 4 bytes gives 26 + 4 * 7 = 54.
  return ScaleInt(26) + static_cast<int>(std::strlen(label)) * ScaleInt(7);
}

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Steps are counted from the minimum, not from zero, and step must not be 0. The clamp comes last
// because rounding can pass the end: with 0..10 in steps of 4, 10 rounds to 12 and is brought back
// to 10.
double OnSteps(double value, double step, double minimum, double maximum) {
  const double stepped = minimum + std::round((value - minimum) / step) * step;
  return std::clamp(stepped, minimum, maximum);
}

}  // namespace

int SectionLeft() { return ScaleInt(28); }
int LabelLeft() { return ScaleInt(48); }
int ControlLeft() { return ScaleInt(180); }
int SliderWidth() { return ScaleInt(240); }

RECT CheckBoxRect(const SettingsRow& row) {
  const int side = ScaleInt(14);
  return Box(LabelLeft(), Middle(row) - side / 2, side, side);
}

RECT CheckLineRect(const SettingsRow& row) {
  const int width = ScaleInt(24) + static_cast<int>(std::strlen(row.label)) * ScaleInt(8);
  return Box(LabelLeft(), row.top, width, row.height);
}

RECT ChoiceRect(const SettingsRow& row, int choice) {
  int left = ControlLeft();
  // Each choice starts where the ones before it end, plus a gap. At 96 DPI two labels of 4 bytes
  // lie at 180..234 and 242..296.
  for (int i = 0; i < choice; ++i) left += ChoiceWidth(row.choices[i].label) + ScaleInt(8);
  return Box(left, row.top + ScaleInt(4), ChoiceWidth(row.choices[choice].label), row.height - ScaleInt(8));
}

RECT SliderTrack(const SettingsRow& row) {
  return Box(ControlLeft(), Middle(row) - ScaleInt(8), SliderWidth(), ScaleInt(16));
}

RECT EqualizerColumn(const SettingsRow& row, int band) {
  const int width = ScaleInt(44);
  // The preamp takes the first column and the bands stand 16 further right. At 96 DPI that is
  // 180..224 for -1, 240..284 for band 0 and 636..680 for band 9.
  const int left = ControlLeft() + (band + 1) * width + (band >= 0 ? ScaleInt(16) : 0);
  return Box(left, row.top + ScaleInt(8), width, row.height - ScaleInt(16));
}

RECT EqualizerTravel(const SettingsRow& row, int band) {
  const RECT column = EqualizerColumn(row, band);
  const int centre = (column.left + column.right) / 2;
  // Leaves 28 above and 30 below the travel within the column. With the column's own margins the
  // travel is 74 shorter than the row at 96 DPI, so a row of 194 gives 120, or 5 pixels a dB.
  return {centre - ScaleInt(8), column.top + ScaleInt(28), centre + ScaleInt(8),
          column.bottom - ScaleInt(30)};
}

RECT FolderFieldRect(const SettingsRow& row) {
  return Box(ControlLeft(), Middle(row) - ScaleInt(14), ScaleInt(360), ScaleInt(28));
}

RECT FolderButtonRect(const SettingsRow& row) {
  const RECT field = FolderFieldRect(row);
  return Box(field.right + ScaleInt(10), field.top, ScaleInt(74), field.bottom - field.top);
}

RECT RemoveLinkRect(const SettingsRow& row) {
  return Box(ControlLeft() + ScaleInt(380), row.top, ScaleInt(44), row.height);
}

RECT ButtonRect(const SettingsRow& row) {
  const int width = ScaleInt(36) + static_cast<int>(std::strlen(row.label)) * ScaleInt(7);
  return Box(LabelLeft(), Middle(row) - ScaleInt(15), width, ScaleInt(30));
}

RECT LockNoteRect(const SettingsRow& row) {
  // The place after a slider is the default; the row kinds below replace it with the end of their
  // own control.
  int left = ControlLeft() + SliderWidth() + ScaleInt(90);
  if (row.kind == RowKind::Folder) left = FolderButtonRect(row).right + ScaleInt(16);
  if (row.kind == RowKind::Check) left = CheckLineRect(row).right + ScaleInt(16);
  // A field's note stands after the field.
  if (row.kind == RowKind::Info && row.action != RowAction::None) left = ControlLeft() + ScaleInt(376);
  if (row.kind == RowKind::Choice && !row.choices.empty()) {
    left = ChoiceRect(row, static_cast<int>(row.choices.size()) - 1).right + ScaleInt(16);
  }
  return Box(left, row.top, ScaleInt(160), row.height);
}

double SliderValueAt(const SettingsRow& row, int x) {
  const RECT track = SliderTrack(row);
  // A point beyond the track gives a share below 0 or above 1, which OnSteps clamps, so a drag
  // past the end holds the end value.
  const double share = static_cast<double>(x - track.left) / std::max<LONG>(1, track.right - track.left);
  return OnSteps(row.minimum + share * (row.maximum - row.minimum), row.step, row.minimum, row.maximum);
}

int SliderKnobX(const SettingsRow& row, double value) {
  const RECT track = SliderTrack(row);
  const double share =
      (std::clamp(value, row.minimum, row.maximum) - row.minimum) / (row.maximum - row.minimum);
  return track.left + static_cast<int>(std::lround(share * (track.right - track.left)));
}

double BandValueAt(const SettingsRow& row, int y) {
  // The travel's top and bottom are the same for each band, so band 0 serves for them all.
  const RECT travel = EqualizerTravel(row, 0);
  // Measured up from the bottom, as y grows downwards: 30 pixels up a travel of 120 is a share of
  // 0.25, so -12 + 0.25 * 24 = -6.
  const double share = static_cast<double>(travel.bottom - y) / std::max<LONG>(1, travel.bottom - travel.top);
  return OnSteps(-BandRangeDb + share * 2 * BandRangeDb, BandStepDb, -BandRangeDb, BandRangeDb);
}

int BandKnobY(const SettingsRow& row, double value) {
  const RECT travel = EqualizerTravel(row, 0);
  const double share = (std::clamp(value, -BandRangeDb, BandRangeDb) + BandRangeDb) / (2 * BandRangeDb);
  return travel.bottom - static_cast<int>(std::lround(share * (travel.bottom - travel.top)));
}

RowPart PartAt(const std::vector<SettingsRow>& rows, int x, int y) {
  RowPart part;
  for (size_t i = 0; i < rows.size(); ++i) {
    const SettingsRow& row = rows[i];
    // The row is found by height alone. Its index is returned even when x misses the control, with
    // what left at Nothing.
    if (y < row.top || y >= row.top + row.height) continue;
    part.row = static_cast<int>(i);
    switch (row.kind) {
      case RowKind::Check:
        if (Inside(CheckLineRect(row), x, y)) part.what = RowPart::CheckLine;
        break;
      case RowKind::Choice:
        for (size_t c = 0; c < row.choices.size(); ++c) {
          if (!Inside(ChoiceRect(row, static_cast<int>(c)), x, y)) continue;
          part.what = RowPart::ChoiceItem;
          part.index = static_cast<int>(c);
        }
        break;
      case RowKind::Slider: {
        RECT track = SliderTrack(row);
        // Lets the knob be caught at either end of the track, where half of it may stand outside.
        InflateRect(&track, ScaleInt(8), 0);
        if (Inside(track, x, y)) part.what = RowPart::Slider;
        break;
      }
      case RowKind::Equalizer:
        for (int band = -1; band < EqualizerBands; ++band) {
          RECT travel = EqualizerTravel(row, band);
          // Widened, a travel is 28 across in a column of 44 at 96 DPI, so neighbouring bands
          // don't overlap and at most one matches.
          InflateRect(&travel, ScaleInt(6), ScaleInt(8));
          if (!Inside(travel, x, y)) continue;
          part.what = RowPart::Band;
          part.index = band;
        }
        break;
      case RowKind::Folder:
        if (Inside(FolderButtonRect(row), x, y)) part.what = RowPart::FolderButton;
        break;
      case RowKind::FolderItem:
        if (Inside(RemoveLinkRect(row), x, y)) part.what = RowPart::RemoveLink;
        break;
      case RowKind::Button:
        if (Inside(ButtonRect(row), x, y)) part.what = RowPart::Button;
        break;
      case RowKind::Info:  // a field: the whole line
        // Reported as a button, so ClickPart runs the row's action.
        if (row.action != RowAction::None) part.what = RowPart::Button;
        break;
      default:
        break;
    }
    return part;
  }
  return part;
}
