// The player tells one listener, on the GUI thread, that its state changed:
// it never calls the media controls or the windows itself.
#pragma once

// `seeked` when the position jumped within the song.
using PlayerListener = void (*)(bool seeked);

// One listener at a time; null for none.
void SetPlayerListener(PlayerListener listener);
void NotifyPlayerChanged(bool seeked = false);
// While a song starts its record is half made: the listener hears nothing
// until the start lets go and tells it once.
void HoldPlayerNotices(bool hold);
