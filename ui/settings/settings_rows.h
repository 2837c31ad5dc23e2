// What the settings page shows: sections of rows, each row one control over
// one key of the settings file (store/settings_file.h). The rows are made
// again whenever a key changes, so a row never holds a stale value.
#pragma once
#include <string>
#include <vector>

#include "platform/win32.h"

enum class RowKind {
  Section,     // a section's title; `label` is it
  Check,       // a box and its label; a flag key
  Choice,      // radio choices in one line; a text key, or a flag key with "1"/"0" values
  Slider,      // a horizontal slider over a number key
  Equalizer,   // the preamp and the ten bands, with the curve they make
  Folder,      // a folder field and "选择…"; a text key
  FolderItem,  // one folder of a list key, with "移除"; `index` is its place
  Button,      // a white pill; `action` says what it does
  Note,        // one grey line
  Info,        // a label and a value
};

enum class RowAction {
  None,
  AddLibraryFolder,
  Rescan,
  TypeListenToken,   // an Info row that takes the typed token
  EditListenServer,  // an Info row whose click asks for the server's address
  SaveListenToken,
  CheckListenToken,
};

struct Choice {
  const char* label;  // ANSI
  const char* value;
};

struct SettingsRow {
  RowKind kind = RowKind::Note;
  const char* label = "";  // ANSI
  const char* key = nullptr;
  std::vector<Choice> choices;
  bool flagChoice = false;  // a Choice row over a flag key
  double minimum = 0, maximum = 0, step = 1, fallback = 0;
  int index = 0;
  RowAction action = RowAction::None;
  const char* detail = nullptr;  // ANSI: a Note's line, an Info's value
  std::string text;              // UTF-8: a folder, an Info value
  int top = 0, height = 0;       // laid out, in page pixels before the scroll
};

// What the page last heard of the local music service.
struct ServiceView {
  bool heard = false;     // a reply came (answered or not)
  bool answered = false;  // the service told its state
  bool scanning = false;
  long long songCount = 0;
};

// The rows of the page as the settings stand now, laid out from the top.
std::vector<SettingsRow> BuildSettingsRows(const ServiceView& service);
int SettingsContentHeight(const std::vector<SettingsRow>& rows);
// The sections of the listener's own server and of the listens, each in a file of its own.
void AddCloudSection(std::vector<SettingsRow>& rows);    // settings_cloud.cpp
void AddListensSection(std::vector<SettingsRow>& rows);  // settings_listens.cpp
// True when an environment variable holds the row's key: shown greyed, not editable.
bool RowLocked(const SettingsRow& row);

// The equalizer's presets, in the order the page offers them.
struct EqualizerPreset {
  const char* value;  // as equalizer.preset stores it
  const char* label;  // ANSI
  double bandsDb[10];
};
extern const EqualizerPreset EqualizerPresets[9];
constexpr int EqualizerBands = 10;
extern const char* const EqualizerBandNames[EqualizerBands];
// The ten bands as stored, or the preset's when the file holds none.
std::vector<double> CurrentBands();

// The values the page shows while the file holds none.
constexpr double DefaultMinFreeMb = 100;
extern const char DefaultLoudnessMode[];
