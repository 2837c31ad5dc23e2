#include "ui/shell/heart_glyph.h"

#include <algorithm>

#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "base/picture_path.h"
#include "player/my_music.h"
#include "player/queue_edit.h"
#include "ui/shell/download_glyph.h"

namespace {

constexpr char OutlinePicture[] = "./res/emf/heart_grey.emf";

// Two lobes and a point, filled: the outline picture's shape.
void FillHeart(HDC hdc, const RECT& box) {
  const int w = box.right - box.left, h = box.bottom - box.top;
  const int side = std::min(w, h);
  const int x = box.left + (w - side) / 2, y = box.top + (h - side) / 2;
  PaintTools tools{hdc};
  UseNullPen(tools);
  UseBrush(tools, HeartRed);
  const int lobe = side / 2 + 1;
  Ellipse(hdc, x, y + side / 10, x + lobe + 1, y + side / 10 + lobe);
  Ellipse(hdc, x + side - lobe - 1, y + side / 10, x + side, y + side / 10 + lobe);
  const POINT point[3] = {{x, y + side / 10 + lobe / 2},
                          {x + side, y + side / 10 + lobe / 2},
                          {x + side / 2, y + side - side / 10}};
  SetPolyFillMode(hdc, WINDING);
  Polygon(hdc, point, 3);
}

}  // namespace

void DrawHeartGlyph(HDC hdc, const RECT& box, bool hearted) {
  if (hearted) {
    FillHeart(hdc, box);
    return;
  }
  HENHMETAFILE outline = GetEnhMetaFileA(PicturePath(OutlinePicture).c_str());
  if (outline == nullptr) return;
  PlayEnhMetaFile(hdc, outline, &box);
  DeleteEnhMetaFile(outline);
}

int RunSongMenu(HWND owner, const Song& song, bool removable) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, SongMenuPlay, "播放");
  AppendMenuA(menu, MF_STRING, SongMenuPlayNext, "下一首播放");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, SongMenuHeart, SongHearted(song) ? "取消喜欢" : "喜欢");
  AppendMenuA(menu, MF_STRING, SongMenuDownload, "下载");
  if (removable) AppendMenuA(menu, MF_STRING, SongMenuRemove, "从列表中删除");
  POINT at;
  GetCursorPos(&at);
  const int command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr);
  DestroyMenu(menu);
  if (command == SongMenuPlayNext) QueueAfterCurrent(song);
  if (command == SongMenuHeart) ToggleSongHeart(song);
  if (command == SongMenuDownload) DownloadFromRow(song);
  return command;
}
