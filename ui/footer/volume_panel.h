// The volume panel (window id 10): a vertical slider above the speaker.
#pragma once
#include <cstdint>
#include "platform/win32.h"

// The level (unclamped) for client y of a panel `panelHeight` high.
int32_t VolumeAtY(int y, int panelHeight);
// Whether the slider reacts to client y.
bool InVolumeBand(int y, int panelHeight);
// A level chosen on the slider (or by the desktop): the device, both panels and the mute memory follow.
void ApplyVolumeLevel(int32_t level);
LRESULT CALLBACK VolumePanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
