/*
 * Keeps the saved place in PendingResume until the restored song is played: StartRestoredSong
 * opens the song, and PlayStartedSong uses up the point once it has started.
 */
#include "player/resume_point.h"

#include <utility>

#include "player/engine.h"
#include "player/play_queue.h"
#include "player/start_song.h"

ResumePoint PendingResume;

bool StartRestoredSong() {
  if (PendingResume.songId == 0 || PendingResume.songId != Player.songId) return false;
  if (SongStarting()) return true;
  if (PendingResume.missing) {
    PendingResume = ResumePoint{};
    PlayNextSong();
    return true;
  }
  PendingResume.volume = VolumeLevel;
  StartSong(PendingResume.songId, 0);
  return true;
}

void PlayStartedSong() {
  // Emptied before PlayerPlay, whose first step would otherwise match the same point and start the
  // song again.
  const ResumePoint resume = std::exchange(PendingResume, ResumePoint{});
  if (resume.songId == 0 || resume.songId != Player.songId) {
    PlayerPlay();
    return;
  }
  if (resume.volume >= 0) {
    VolumeLevel = resume.volume;
    PlayerSetVolume(resume.volume);
  }
  if (resume.positionMs > 0 && resume.positionMs < Player.lengthMs) {
    PlayerSeek(resume.positionMs);
  } else {
    PlayerPlay();
  }
}
