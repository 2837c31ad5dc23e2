// The play-settings panel (window id 8): playlist, listen-together and speaker
// icons; the speaker mutes and restores, and hovering it opens the volume panel.
#pragma once
#include <cstdint>
#include "platform/win32.h"
#include "player/player_events.h"

extern int32_t
    SettingsHover[3];  // 1 while the cursor is in icon i's zone (0 playlist, 1 listen together, 2 speaker)
extern int32_t SettingsHoverIndex;  // icon entered last, -1 after it was left

constexpr int SpeakerIcon = 2;

// Repaints on what the panel shows of the player.
void PlaySettingsFollowsPlayer(PlayerEvents events);
LRESULT CALLBACK PlaySettingsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
