// The volume panel (window id 10): a vertical slider above the speaker.
#pragma once
#include <cstdint>
#include "platform/win32.h"
#include "player/player_events.h"

// The level (unclamped) for client y of a panel `panelHeight` high.
int32_t VolumeAtY(int y, int panelHeight);
// Whether the slider reacts to client y.
bool InVolumeBand(int y, int panelHeight);
// Repaints on what the panel shows of the player.
void VolumePanelFollowsPlayer(PlayerEvents events);
LRESULT CALLBACK VolumePanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
