// A song brought back from the last session: shown paused with its saved
// position, no stream open. The first play opens it and resumes there, at the
// volume the slider shows; a song the service no longer has moves the queue on.
#pragma once
#include <cstdint>

struct ResumePoint {
  int64_t songId = 0;  // 0: nothing to resume
  int64_t positionMs = 0;
  int32_t volume = -1;   // taken when play is pressed; the new stream is set to it
  bool missing = false;  // the service no longer has the song
};

extern ResumePoint PendingResume;

// PlayerPlay's first step: true when the play was the restored song's (its
// start is on the way, or the queue moved on from a missing song).
bool StartRestoredSong();
// The song start's last step: play, from the resume point when the started
// song is the restored one.
void PlayStartedSong();
