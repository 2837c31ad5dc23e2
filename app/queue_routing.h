// The queue panel over the content area: opened and closed from the
// play-settings panel's playlist icon, Escape and clicks elsewhere.
#pragma once
#include "platform/win32.h"
#include "player/player_events.h"

// WM_TOGGLE_QUEUE_PANEL.
void ToggleQueuePanel();
bool QueuePanelOpen();
void HideQueuePanel();
// A press at a point of the main window's client area: outside the panel and
// its icon it closes the panel.
void QueuePanelSeesPress(POINT at);
// The panel's keys while it is open; false for a key it leaves alone.
bool RouteQueueKey(WPARAM key);
// The queue or the song playing changed.
void QueueChanged(PlayerEvents events = EventPlayback);
void LayoutQueuePanel();
