// Songs without gains measured in the background: EBU R128 loudness of tones
// whose loudness is known, stored for the file as it is, measured again once
// the file changes, and tagged songs left alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <cstdio>
#include <fstream>

#include "library/catalog_store.h"
#include "library/loudness_meter.h"
#include "library_fixture.h"

namespace library_test {
namespace {

// A stereo 1 kHz sine of peak `dbfs` in both channels: BS.1770 gives it a
// loudness of `dbfs` LUFS (K-weighting is flat there; two channels add 3 dB
// to a sine's -3 dB).
void MakeTone(const fs::path& path, double dbfs, double seconds = 4) {
  // The samples go to a file named after the target plus ".wav", so "loud.mp3" is made by way of
  // "loud.mp3.wav" and even a .wav target differs from its intermediate.
  const std::string wav = path.string() + ".wav";
  std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(seconds) +
                     " sine 1000 gain " + std::to_string(dbfs);
  // Chained with && so that a failing sox or lame gives a non-zero status, and the intermediate is
  // gone once the song is made.
  make += path.extension() == ".mp3"
              ? " && lame --quiet -b 192 '" + wav + "' '" + path.string() + "' && rm '" + wav + "'"
              : " && mv '" + wav + "' '" + path.string() + "'";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
}

// Polls on the calling thread every 20 ms and gives up after 60 seconds. The condition is tried
// before the clock, so one that already holds returns at once.
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(MeasureLoudness, TonesOfKnownLoudness) {
  TempDir folder;
  // Each level is tried uncompressed and through a lossy encoder; 20 dB between the levels keeps a
  // constant answer from passing.
  const struct {
    const char* name;
    double dbfs;
  } cases[] = {{"loud.wav", -6}, {"quiet.wav", -26}, {"loud.mp3", -6}, {"quiet.mp3", -26}};
  for (const auto& c : cases) {
    MakeTone(folder.path() / c.name, c.dbfs);
    std::optional<library::Loudness> measured = library::MeasureLoudness(folder.path() / c.name);
    ASSERT_TRUE(measured) << c.name;
    std::printf("%s: %.2f LUFS, true peak %.3f\n", c.name, measured->lufs, measured->peak);
    EXPECT_NEAR(measured->lufs, c.dbfs, 0.5) << c.name;
    // The peak is a linear amplitude, about 0.501 for -6 dBFS and 0.050 for -26, so it is turned
    // back into decibels to compare.
    EXPECT_NEAR(20 * std::log10(measured->peak), c.dbfs, 0.5) << c.name;
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // measured.
  std::ofstream(folder.path() / "noise.mp3") << "not a song at all";
  EXPECT_FALSE(library::MeasureLoudness(folder.path() / "noise.mp3"));
  EXPECT_FALSE(library::MeasureLoudness(folder.path() / "missing.wav"));
}

class LoudnessMeterTest : public testing::Test {
 protected:
  void SetUp() override {
    store_ = library::CatalogStore::Open(catalogDir_.path() / "catalog.sqlite", warn_);
    ASSERT_TRUE(store_);
  }
  // Hands the scan what the store already holds and applies the differences it returns. A failed
  // scan stops here, before the empty optional is dereferenced.
  void Rescan() {
    std::string error;
    std::optional<library::FolderChanges> changes =
        library::ScanFolderChanges(folder_.path(), warn_, error, store_->Files());
    ASSERT_TRUE(changes) << error;
    ASSERT_TRUE(store_->Apply(*changes, warn_));
  }
  // Empty both for an unknown path and for a song without a gain, so it can be polled while the
  // meter works.
  std::optional<double> TrackGainOf(const std::string& relativePath) {
    for (const auto& [path, file] : store_->Files()) {
      if (path != relativePath) continue;
      std::optional<library::Song> song = store_->Find(file.id);
      return song ? song->gains.trackGain : std::nullopt;
    }
    return std::nullopt;
  }
  // Members are destroyed in reverse order: the store goes first, then the folder that holds its
  // database.
  TempDir folder_, catalogDir_;
  library::WarningSink warn_ = [](const std::string&) {};
  std::unique_ptr<library::CatalogStore> store_;
};

TEST_F(LoudnessMeterTest, UntaggedSongsGetAGainAndAChangedFileIsMeasuredAgain) {
  MakeTone(folder_.path() / "loud.mp3", -6);
  MakeTone(folder_.path() / "quiet.mp3", -26);
  MakeSong(folder_.path() / "tagged.mp3", {"tagged", {"A"}, "B"});
  {
    // The block closes the file before the rescan reads it. The tag takes ownership of the frame,
    // hence no delete.
    TagLib::MPEG::File file((folder_.path() / "tagged.mp3").c_str());
    auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
    frame->setDescription("REPLAYGAIN_TRACK_GAIN");
    frame->setText("-3.00 dB");
    file.ID3v2Tag(true)->addFrame(frame);
    file.save(TagLib::MPEG::File::ID3v2);
  }
  Rescan();
  // No meter exists yet, so this cannot race with a measurement.
  EXPECT_FALSE(TrackGainOf("loud.mp3")) << "a gain before any measure";
  library::LoudnessMeter meter(*store_);
  meter.Start();
  ASSERT_TRUE(WaitFor([&] { return TrackGainOf("loud.mp3") && TrackGainOf("quiet.mp3"); }))
      << "the songs were never measured";
  const double loud = *TrackGainOf("loud.mp3"), quiet = *TrackGainOf("quiet.mp3");
  std::printf("gains: loud %.2f dB, quiet %.2f dB\n", loud, quiet);
  EXPECT_NEAR(loud, library::ReplayGainOf(-6), 0.5);
  EXPECT_NEAR(quiet, library::ReplayGainOf(-26), 0.5);
  // A gain can be visible before the meter has finished its round; the count is read once it is
  // idle.
  ASSERT_TRUE(WaitFor([&] { return meter.idle(); }));
  EXPECT_EQ(meter.measured(), 2) << "a tagged song was measured, or one twice";
  EXPECT_NEAR(*TrackGainOf("tagged.mp3"), -3.0, 1e-9) << "the tag's gain gave way to a measure";

  // The quiet song made loud: measured again once the rescan stored it.
  MakeTone(folder_.path() / "quiet.mp3", -16, 5);
  // The new tone lasts 5 seconds instead of 4, so the file differs in length as well as in level.
  Rescan();
  meter.Wake();
  // A gain alone proves nothing here, since the old one may still be stored; the value must match
  // the tone that is now 10 dB louder.
  ASSERT_TRUE(WaitFor([&] {
    std::optional<double> gain = TrackGainOf("quiet.mp3");
    return gain && std::fabs(*gain - library::ReplayGainOf(-16)) < 0.5;
  })) << "a changed file kept its old measure";
  meter.Stop();
}

}  // namespace
}  // namespace library_test
