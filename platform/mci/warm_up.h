// Loading the sound device ahead of the first song, off the GUI thread.
#pragma once

// Starts loading once, on a worker thread; returns at once. An open that comes
// before it is done waits for it. The worker is joined when the program ends.
void WarmUpSoundDevice();
