// 我的音乐云盘: the listener's own server (subsonic.* keys). Not set up yet.
#include "ui/settings/settings_rows.h"

void AddCloudSection(std::vector<SettingsRow>& rows) {
  SettingsRow title;
  title.kind = RowKind::Section;
  title.label = "我的音乐云盘";
  rows.push_back(title);
  SettingsRow note;
  note.kind = RowKind::Note;
  note.detail = "尚未配置";
  rows.push_back(note);
}
