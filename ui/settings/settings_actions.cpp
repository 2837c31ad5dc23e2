// What the page's controls write. Each writes its key through the settings
// file, which tells its subscribers (the page itself, the sound, the player).
#include <cmath>
#include <cstdlib>

#include "service/library_status.h"
#include "store/settings_file.h"
#include "ui/settings/settings_page.h"

namespace {

// Slider and band values come out of floating-point steps, so an exact comparison could take the
// same setting for a new one and write it again.
bool SameValue(double a, double b) { return std::fabs(a - b) < 1e-9; }

void WriteChoice(const SettingsRow& row, int choice) {
  const char* value = row.choices[choice].value;
  if (row.flagChoice) {
    // A choice that stands for a flag is on when its value begins with '1'.
    SetSettingFlag(row.key, value[0] == '1');
    return;
  }
  if (std::string(row.key) == "equalizer.preset") {
    for (const EqualizerPreset& preset : EqualizerPresets) {
      if (std::string(preset.value) != value) continue;
      // The custom preset keeps the bands as they are.
      if (std::string(value) != "custom") {
        // The bands are written before the preset's name, the same order as in WriteBand.
        SetSettingNumbers("equalizer.bandsDb",
                          std::vector<double>(preset.bandsDb, preset.bandsDb + EqualizerBands));
      }
    }
  }
  SetSettingText(row.key, value);
}

void WriteSlider(const SettingsRow& row, int x) {
  const double value = SliderValueAt(row, x);
  // A drag calls this on each move; moves within one step write nothing and so wake no subscriber.
  if (!SameValue(value, SettingNumber(row.key, row.fallback))) SetSettingNumber(row.key, value);
}

// Moving a band makes the preset the listener's own.
void WriteBand(const SettingsRow& row, int band, int y) {
  const double value = BandValueAt(row, y);
  // Band -1 is the preamp. It belongs to no preset, so the preset stays as it is.
  if (band < 0) {
    if (!SameValue(value, SettingNumber("equalizer.preampDb", 0)))
      SetSettingNumber("equalizer.preampDb", value);
    return;
  }
  std::vector<double> bands = CurrentBands();
  // Skipped only if the preset is custom already. The same value under "flat" still goes on, and
  // turns the preset to "custom".
  if (SameValue(bands[band], value) && SettingText("equalizer.preset", "flat") == "custom") return;
  bands[band] = value;
  SetSettingNumbers("equalizer.bandsDb", bands);
  if (SettingText("equalizer.preset", "flat") != "custom") SetSettingText("equalizer.preset", "custom");
}

void RemoveFolder(const SettingsRow& row) {
  std::vector<std::string> folders = SettingTexts(row.key);
  // row.index is the folder's place when the rows were built. If the list has since become
  // shorter, nothing is erased.
  if (row.index < static_cast<int>(folders.size())) folders.erase(folders.begin() + row.index);
  SetSettingTexts(row.key, folders);
}

// Falls back to the root when HOME is unset or empty.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/";
}

}  // namespace

void ClickPart(HWND page, const RowPart& part, int x, int y) {
  SettingsPageState* state = PageState(page);
  if (!state || part.row < 0 || part.what == RowPart::Nothing) return;
  const SettingsRow row = state->rows[part.row];  // a write rebuilds the rows
  if (RowLocked(row)) return;
  switch (part.what) {
    case RowPart::CheckLine:
      SetSettingFlag(row.key, !SettingFlag(row.key, row.fallback != 0));
      break;
    case RowPart::ChoiceItem:
      WriteChoice(row, part.index);
      break;
    case RowPart::Slider:
    case RowPart::Band:
      // Remembers the held part and captures the mouse, so the drag goes on outside the page.
      // DragPart then applies the press itself, and a click without a move sets the value too.
      state->held = part;
      SetCapture(page);
      DragPart(page, part, x, y);
      break;
    case RowPart::FolderButton:
      OpenFolderChooser(page, row.key, row.text.empty() ? HomeFolder() : row.text);
      break;
    case RowPart::RemoveLink:
      RemoveFolder(row);
      break;
    case RowPart::Button:
      if (row.action == RowAction::AddLibraryFolder) OpenFolderChooser(page, row.key, HomeFolder());
      if (row.action == RowAction::Rescan) AskService(page, LibraryRescanPath);
      ListensAction(page, row.action);
      // Called for each button; ListensAction returns at once on the library's actions, which are
      // handled above.
      break;
    default:
      break;
  }
}

void DragPart(HWND page, const RowPart& part, int x, int y) {
  SettingsPageState* state = PageState(page);
  // Rows may have been rebuilt since the press, by the drag's own writes among others, so the held
  // index is checked again.
  if (!state || part.row < 0 || part.row >= static_cast<int>(state->rows.size())) return;
  const SettingsRow row = state->rows[part.row];
  if (RowLocked(row)) return;
  if (part.what == RowPart::Slider) WriteSlider(row, x);
  if (part.what == RowPart::Band) WriteBand(row, part.index, y);
}

void FolderChosen(HWND, const char* key, const std::string& folder) {
  // Asked again here, as the chooser may have stood open for a while since the click.
  if (EnvironmentSetsSetting(key)) return;
  // "library.folders" holds a list that grows; any other key holds one folder, which is replaced.
  if (std::string(key) != "library.folders") {
    SetSettingText(key, folder);
    return;
  }
  std::vector<std::string> folders = SettingTexts(key);
  for (const std::string& f : folders) {
    // Compared as text. The chooser gives its paths normalised and without a trailing slash, so
    // the same path chosen twice matches.
    if (f == folder) return;
  }
  folders.push_back(folder);
  SetSettingTexts(key, folders);
}
