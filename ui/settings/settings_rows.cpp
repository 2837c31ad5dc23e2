/*
 * Builds the page's list of rows from the settings and the service's last answer, and stacks them
 * from top to bottom. BuildSettingsRows runs the Add functions in screen order and then places all
 * rows in one pass, so the order of the calls is the layout. Check, choice and slider rows carry a
 * key and a fallback, and the drawing reads their value when it paints. Folder paths and service
 * texts are copied into the rows, so the list has to be built again when they change.
 */
#include "ui/settings/settings_rows.h"

#include <cstdlib>

#include "base/display_scale.h"
#include "player/download_names.h"
#include "service/settings.h"
#include "store/settings_file.h"
#include "store/user_store.h"

const char DefaultLoudnessMode[] = "off";

// The value is what the settings store, the label what the page shows. Gains follow the order of
// EqualizerBandNames: "rock" raises the "31" band by 5 and lowers "500" by 1. "custom" holds only
// zeros, which apply when it is chosen but no full set of bands is stored.
const EqualizerPreset EqualizerPresets[9] = {
    {"flat", "平坦", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"pop", "流行", {-1, -1, 0, 2, 4, 4, 2, 0, -1, -1}},
    {"rock", "摇滚", {5, 4, 3, 1, -1, -1, 1, 3, 4, 5}},
    {"classical", "古典", {4, 3, 2, 1, 0, 0, 0, 1, 2, 3}},
    {"jazz", "爵士", {3, 2, 1, 2, -1, -1, 0, 1, 2, 3}},
    {"electronic", "电子", {5, 4, 1, 0, -2, 2, 1, 1, 4, 5}},
    {"vocal", "人声", {-2, -3, -3, 1, 4, 4, 3, 1, 0, -1}},
    {"bass", "低音增强", {7, 6, 5, 3, 1, 0, 0, 0, 0, 0}},
    {"custom", "自定义", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

const char* const EqualizerBandNames[EqualizerBands] = {"31", "62", "125", "250", "500",
                                                        "1k", "2k", "4k",  "8k",  "16k"};

namespace {

// Heights at 96 DPI.
constexpr int TopGap = 50, BottomGap = 40;

// Unscaled heights; BuildSettingsRows scales them. Check, choice, slider and note rows share the
// default.
int HeightOf(RowKind kind) {
  switch (kind) {
    case RowKind::Section:
      return 58;
    case RowKind::Equalizer:
      return 196;
    case RowKind::Folder:
    case RowKind::Button:
      return 42;
    case RowKind::FolderItem:
    case RowKind::Info:
      return 30;
    default:
      return 36;
  }
}

// The row keeps the pointers and no copies, so label and key have to outlive it, as string
// literals do. Without a key a row can never be locked.
SettingsRow Row(RowKind kind, const char* label, const char* key = nullptr) {
  SettingsRow row;
  row.kind = kind;
  row.label = label;
  row.key = key;
  return row;
}

SettingsRow SliderRow(const char* label, const char* key, double minimum, double maximum, double step,
                      double fallback) {
  SettingsRow row = Row(RowKind::Slider, label, key);
  row.minimum = minimum;
  row.maximum = maximum;
  row.step = step;
  row.fallback = fallback;
  return row;
}

SettingsRow InfoRow(const char* label, const std::string& value) {
  SettingsRow row = Row(RowKind::Info, label);
  row.text = value;
  return row;
}

// Cuts at the last slash, so "/a/b/file" gives "/a/b"; a path without a slash comes back whole.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(0, slash);
}

std::string StateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // Only an absolute path counts, as the XDG rules ask; an empty or relative one is passed over
  // for the folder under HOME, or under the current folder when HOME is unset.
  if (state && state[0] == '/') return std::string(state) + "/sonabri";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : ".") + "/.local/state/sonabri";
}

void AddPlayback(std::vector<SettingsRow>& rows) {
  rows.push_back(Row(RowKind::Section, "播放"));
  SettingsRow restore = Row(RowKind::Check, "启动时恢复上次的播放列表和歌曲", "playback.restoreSession");
  restore.fallback = 1;
  rows.push_back(restore);
  SettingsRow doubleClick = Row(RowKind::Choice, "双击歌曲", "playback.doubleClickReplaces");
  // The values have to begin with 1 and 0, because a flag choice is matched by its first
  // character.
  doubleClick.choices = {{"替换播放列表", "1"}, {"添加到播放列表", "0"}};
  doubleClick.flagChoice = true;
  doubleClick.fallback = 1;
  rows.push_back(doubleClick);
  SettingsRow loudness = Row(RowKind::Choice, "音量均衡", "loudness.mode");
  loudness.choices = {{"关闭", "off"}, {"单曲", "track"}, {"专辑", "album"}, {"自动", "auto"}};
  rows.push_back(loudness);
  rows.push_back(SliderRow("前置增益", "loudness.preampDb", -6, 6, 0.5, 0));
  rows.push_back(SliderRow("无增益信息的歌曲", "loudness.fallbackDb", -12, 6, 0.5, 0));
  rows.push_back(Row(RowKind::Check, "开启均衡器", "equalizer.on"));
  SettingsRow presets = Row(RowKind::Choice, "均衡器", "equalizer.preset");
  for (const EqualizerPreset& preset : EqualizerPresets)
    presets.choices.push_back({preset.label, preset.value});
  rows.push_back(presets);
  rows.push_back(Row(RowKind::Equalizer, "", "equalizer.bandsDb"));
}

// Three states: no answer yet, a failed answer, and a count. A 0 is therefore shown only when the
// service answered with it.
std::string SongCountText(const ServiceView& service) {
  if (!service.heard) return "…";
  if (!service.answered) return "-";
  return std::to_string(service.songCount);
}

void AddLibrary(std::vector<SettingsRow>& rows, const ServiceView& service) {
  rows.push_back(Row(RowKind::Section, "音乐库"));
  const std::vector<std::string> folders = SettingTexts("library.folders");
  if (folders.empty()) {
    SettingsRow none = Row(RowKind::Note, "", "library.folders");
    none.detail = "尚未添加文件夹：本地音乐服务使用默认的音乐文件夹";
    rows.push_back(none);
  }
  for (size_t i = 0; i < folders.size(); ++i) {
    SettingsRow item = Row(RowKind::FolderItem, "", "library.folders");
    // The folder's place in library.folders. It stays right because a change of the key rebuilds
    // the rows.
    item.index = static_cast<int>(i);
    item.text = folders[i];
    rows.push_back(item);
  }
  SettingsRow add = Row(RowKind::Button, "添加文件夹…", "library.folders");
  add.action = RowAction::AddLibraryFolder;
  rows.push_back(add);
  SettingsRow rescan = Row(RowKind::Button, "重新扫描");
  rescan.action = RowAction::Rescan;
  // The order of the tests matters: scanning means something only once the service has been heard
  // and has answered.
  rescan.detail = !service.heard      ? ""
                  : !service.answered ? "本地音乐服务没有回答"
                  : service.scanning  ? "正在扫描…"
                                      : "扫描完成";
  // Left empty during a scan or without an answer, and the drawing then leaves out the count.
  rescan.text = service.answered && !service.scanning ? SongCountText(service) : "";
  rows.push_back(rescan);
  SettingsRow note = Row(RowKind::Note, "");
  note.detail = "添加或移除的文件夹在本地音乐服务下次启动时（./run 或菜单启动）生效";
  rows.push_back(note);
}

void AddDownloads(std::vector<SettingsRow>& rows) {
  rows.push_back(Row(RowKind::Section, "下载"));
  SettingsRow folder = Row(RowKind::Folder, "下载文件夹", "download.folder");
  folder.text = DownloadFolder();
  rows.push_back(folder);
  rows.push_back(SliderRow("保留的磁盘空间 (MB)", "download.minFreeMb", 0, 2000, 50, DefaultMinFreeMb));
}

void AddShortcuts(std::vector<SettingsRow>& rows) {
  rows.push_back(Row(RowKind::Section, "快捷键"));
  const struct {
    const char* keys;
    const char* what;
  } shortcuts[] = {
      {"空格", "播放 / 暂停"},
      {"Ctrl+L", "喜欢 / 取消喜欢当前歌曲"},
      {"Ctrl+M", "mini模式"},
      {"Ctrl+,", "设置"},
      {"↑ ↓ PgUp PgDn Home End", "移动列表中的选择"},
      {"Enter", "播放选中的歌曲"},
      {"Delete", "移除选中的歌曲"},
      {"Esc", "关闭歌词页"},
  };
  // These rows have no key and no action, so they are never locked and are drawn as plain text,
  // not as a field.
  for (const auto& shortcut : shortcuts) {
    SettingsRow row = Row(RowKind::Info, shortcut.keys);
    row.detail = shortcut.what;
    rows.push_back(row);
  }
}

void AddAbout(std::vector<SettingsRow>& rows, const ServiceView& service) {
  rows.push_back(Row(RowKind::Section, "关于"));
  rows.push_back(InfoRow("版本", SONABRI_VERSION));
  rows.push_back(InfoRow("本地音乐服务", "http://" + ApiHostSetting()));
  rows.push_back(InfoRow("歌曲数量", SongCountText(service)));
  rows.push_back(InfoRow("设置", DefaultSettingsPath()));
  rows.push_back(InfoRow("播放记录", StateFolder()));
  rows.push_back(InfoRow("我的音乐", FolderOf(DefaultUserStorePath())));
  rows.push_back(InfoRow("下载", DownloadFolder()));
}

}  // namespace

// Stored bands win over the preset, but only as a full set: with 9 values instead of 10 they are
// ignored and the preset decides. An unknown preset name gives all zeros. The result always has
// EqualizerBands values.
std::vector<double> CurrentBands() {
  std::vector<double> bands = SettingNumbers("equalizer.bandsDb");
  if (bands.size() == EqualizerBands) return bands;
  const std::string preset = SettingText("equalizer.preset", "flat");
  for (const EqualizerPreset& p : EqualizerPresets) {
    if (preset == p.value) return std::vector<double>(p.bandsDb, p.bandsDb + EqualizerBands);
  }
  return std::vector<double>(EqualizerBands, 0.0);
}

bool RowLocked(const SettingsRow& row) { return row.key && EnvironmentSetsSetting(row.key); }

std::vector<SettingsRow> BuildSettingsRows(const ServiceView& service) {
  std::vector<SettingsRow> rows;
  AddPlayback(rows);
  AddLibrary(rows, service);
  AddDownloads(rows);
  AddCloudSection(rows);
  AddListensSection(rows);
  AddShortcuts(rows);
  AddAbout(rows, service);
  // At 96 DPI the first section starts at 50 and is 58 high, so the check row after it starts at
  // 108 and the next row at 144. Heights are scaled before they are added, so neighbours meet
  // without gaps from rounding.
  int y = ScaleInt(TopGap);
  for (SettingsRow& row : rows) {
    row.top = y;
    row.height = ScaleInt(HeightOf(row.kind));
    y += row.height;
  }
  return rows;
}

// Relies on the last row being the lowest: one at 1500 with height 30 gives 1570 at 96 DPI.
int SettingsContentHeight(const std::vector<SettingsRow>& rows) {
  return rows.empty() ? 0 : rows.back().top + rows.back().height + ScaleInt(BottomGap);
}
