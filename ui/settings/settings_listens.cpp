// 听歌记录: where listens are sent (listenbrainz.* keys). Not set up yet.
#include "ui/settings/settings_rows.h"

void AddListensSection(std::vector<SettingsRow>& rows) {
  SettingsRow title;
  title.kind = RowKind::Section;
  title.label = "听歌记录";
  rows.push_back(title);
  SettingsRow note;
  note.kind = RowKind::Note;
  note.detail = "尚未配置";
  rows.push_back(note);
}
