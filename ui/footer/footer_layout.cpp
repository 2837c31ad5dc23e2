#include "ui/footer/footer_layout.h"

#include "base/display_scale.h"
#include "base/window_table.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/window_ids.h"

namespace {

RECT Box(int x, int y, int width, int height) { return {x, y, x + width, y + height}; }

// The play-settings panel is created 53 px above the bottom, but every relayout
// puts it at 55 px, level with the now-playing panel: it rises 2 px at the
// first resize. Users have always seen it so; keep both.
int PlaySettingsLift(FooterPlacement placement) {
  return ScaleInt(placement == FooterPlacement::AtCreation ? 53 : 55);
}

}  // namespace

RECT FooterPanelRect(int panelId, SIZE window, FooterPlacement placement) {
  const int w = window.cx;
  const int h = window.cy;
  switch (panelId) {
    case NowPlayingId:
      return Box(ScaleInt(12), h - ScaleInt(55), ScaleInt(250), ScaleInt(43));
    case PlaySettingsId:
      return Box(w - ScaleInt(250) - ScaleInt(12), h - PlaySettingsLift(placement), ScaleInt(250),
                 ScaleInt(39));
    case ControlStripId:
      return Box((w - ScaleInt(420)) / 2, h - ScaleInt(57), ScaleInt(420), ScaleInt(47));
    case VolumePanelId:
      return Box(w - ScaleInt(126), h - ScaleInt(149), ScaleInt(30), ScaleInt(100));
    default:
      return RECT{};
  }
}

void LayOutFooterPanels(SIZE window) {
  for (int id : {NowPlayingId, PlaySettingsId, ControlStripId, VolumePanelId}) {
    const RECT box = FooterPanelRect(id, window, FooterPlacement::OnResize);
    if (id == ControlStripId)
      PlaceChild(id, box);
    else
      MoveChild(id, {box.left, box.top});
  }
}
