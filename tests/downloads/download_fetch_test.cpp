// One download against a real HTTP service on loopback: the file, its name and
// its tags; every fault ends with its reason and leaves no file behind; a
// partial file is resumed with a byte range, or started over when the stream changed.
#include "player/download_fetch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "player/download_names.h"
#include "tests/downloads/download_server.h"

namespace fs = std::filesystem;
using namespace download_test;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class DownloadFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sonabri-dl-XXXXXX";
    folder = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::unique_ptr<DownloadJob> Job(int64_t id) {
    auto job = std::make_unique<DownloadJob>();
    job->key = 7;
    job->song = Song{id, server.Host(), "Listed", {"Artist", "Second"}, "Album", 10000, "", ""};
    job->folder = folder;
    job->detailUrl = server.Url("/song/detail?ids=" + std::to_string(id));
    job->lyricsUrl = server.Url("/lyric?id=" + std::to_string(id));
    job->streamUrl = server.StreamUrl(id);
    job->stallSeconds = 1;
    job->minFreeBytes = 0;
    return job;
  }

  DownloadOutcome Run(DownloadJob& job) {
    return RunDownload(job, [this](const DownloadProgress& p) { progress.push_back(p); });
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  DownloadServer server;
  std::string folder;
  std::vector<DownloadProgress> progress;
};

TEST_F(DownloadFetchTest, AWholeStreamBecomesATaggedFileUnderItsName) {
  auto job = Job(Whole);
  const DownloadOutcome outcome = Run(*job);
  ASSERT_EQ(outcome.fault, DownloadFault::None);
  EXPECT_EQ(outcome.path, folder + "/Artist - Title 1.mp3");
  EXPECT_EQ(Files(), std::vector<std::string>{"Artist - Title 1.mp3"});
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().bytes, static_cast<int64_t>(Tone().size()));
  EXPECT_EQ(progress.back().total, static_cast<int64_t>(Tone().size()));
  EXPECT_EQ(progress.back().etag, Etag);

  TagLib::MPEG::File file(outcome.path.c_str());
  ASSERT_TRUE(file.isValid());
  const TagLib::PropertyMap tags = file.properties();
  EXPECT_EQ(tags["TITLE"].toString().to8Bit(true), "Title 1");
  EXPECT_EQ(tags["ARTIST"].toString(";").to8Bit(true), "Artist;Second");
  EXPECT_EQ(tags["ALBUM"].toString().to8Bit(true), "Album");
  EXPECT_EQ(tags["LYRICS"].toString().to8Bit(true), "[00:01.00]first line");
  const auto pictures = file.ID3v2Tag()->frameList("APIC");
  ASSERT_EQ(pictures.size(), 1u);
  const auto* picture = static_cast<TagLib::ID3v2::AttachedPictureFrame*>(pictures.front());
  EXPECT_EQ(picture->mimeType().to8Bit(), "image/png");
  EXPECT_EQ(picture->picture().size(), test_fixture::RedPixelPng().size());
  EXPECT_NEAR(file.audioProperties()->lengthInMilliseconds(), 10000, 200);
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(outcome.path)), outcome.size);
}

TEST_F(DownloadFetchTest, ATakenNameGetsANumberAndNothingIsReplaced) {
  std::ofstream(folder + "/Artist - Title 1.mp3") << "mine";
  std::ofstream(folder + "/Artist - Title 1 (2).mp3") << "mine too";
  auto job = Job(Whole);
  const DownloadOutcome outcome = Run(*job);
  ASSERT_EQ(outcome.fault, DownloadFault::None);
  EXPECT_EQ(outcome.path, folder + "/Artist - Title 1 (3).mp3");
  EXPECT_EQ(fs::file_size(folder + "/Artist - Title 1.mp3"), 4u);
  EXPECT_EQ(fs::file_size(folder + "/Artist - Title 1 (2).mp3"), 8u);
}

// Each fault has its reason and leaves the folder as it was.
TEST_F(DownloadFetchTest, FaultsLeaveNothingBehind) {
  const struct {
    int64_t id;
    int64_t minFreeBytes;
    DownloadFault fault;
  } cases[] = {
      {Stalled, 0, DownloadFault::Network},
      {Cut, 0, DownloadFault::Incomplete},
      {Lying, 0, DownloadFault::Incomplete},
      {NotAudio, 0, DownloadFault::NotAudio},
      {TooLarge, 0, DownloadFault::TooLarge},
      {Whole, int64_t(1) << 60, DownloadFault::DiskFull},  // less free than the least allowed
  };
  for (const auto& c : cases) {
    auto job = Job(c.id);
    job->minFreeBytes = c.minFreeBytes;
    EXPECT_EQ(Run(*job).fault, c.fault) << c.id;
    EXPECT_TRUE(Files().empty()) << c.id;
  }
}

TEST_F(DownloadFetchTest, AFolderThatCannotBeMadeIsUnwritable) {
  std::ofstream(folder + "/file") << "x";
  auto job = Job(Whole);
  job->folder = folder + "/file/Sonabri";
  EXPECT_EQ(Run(*job).fault, DownloadFault::FolderUnwritable);
  EXPECT_EQ(Files(), std::vector<std::string>{"file"});
}

// A file-size limit makes the write fail as a full disk does; what was written goes.
TEST_F(DownloadFetchTest, AFileSizeLimitIsAFullDisk) {
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 40000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto job = Job(Whole);
  const DownloadFault fault = Run(*job).fault;
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(fault, DownloadFault::DiskFull);
  EXPECT_TRUE(Files().empty());
}

TEST_F(DownloadFetchTest, ACancelEndsAStalledTransferAndRemovesItsPart) {
  auto job = Job(Stalled);
  job->stallSeconds = 30;
  DownloadJob* shared = job.get();
  std::atomic<bool> receiving{false};
  // Another thread cancels, as the GUI thread does, once bytes have come.
  std::thread canceller([shared, &receiving] {
    for (int i = 0; i < 1000 && !receiving.load(); ++i) usleep(10000);
    shared->cancel = true;
  });
  const DownloadOutcome outcome = RunDownload(*job, [&receiving](const DownloadProgress& p) {
    if (p.bytes > 0) receiving = true;
  });
  canceller.join();
  EXPECT_EQ(outcome.fault, DownloadFault::Canceled);
  EXPECT_TRUE(Files().empty());
}

// A partial file of the same stream is continued from its end; one of a stream
// that changed since is started over when the service answers with the whole.
TEST_F(DownloadFetchTest, APartialFileIsResumedOrStartedOver) {
  const std::string tone = Tone();
  const size_t half = tone.size() / 2;
  const struct {
    const char* etag;
    bool resumed;
  } cases[] = {{Etag, true}, {"\"old\"", false}};
  for (const auto& c : cases) {
    auto job = Job(Whole);
    job->etag = c.etag;
    const std::string part = folder + "/" + PartFileName("Artist", "Listed", Whole);
    std::ofstream(part, std::ios::binary) << tone.substr(0, half);
    const DownloadOutcome outcome = Run(*job);
    ASSERT_EQ(outcome.fault, DownloadFault::None) << c.etag;
    EXPECT_EQ(server.LastRange(), "bytes=" + std::to_string(half) + "-");
    EXPECT_EQ(server.LastIfRange(), c.etag);
    EXPECT_EQ(progress.back().bytes, static_cast<int64_t>(tone.size())) << c.etag;
    // The audio is the stream once: resumed bytes follow the kept ones, a restart replaces them.
    const std::string written = ReadAll(outcome.path);
    EXPECT_NE(written.find(tone), std::string::npos) << c.etag;
    EXPECT_LT(written.size(), tone.size() + 4096) << c.etag;  // the tags, and no second copy of anything
    EXPECT_FALSE(fs::exists(part));
    fs::remove(outcome.path);
  }
}

// Another player downloading the same song holds its partial file locked: a fresh download and a
// resume of it both end with that reason and leave the other's bytes alone; once it lets go, the
// song downloads.
TEST_F(DownloadFetchTest, APartAnotherDownloadHoldsIsLeftAlone) {
  const std::string name = PartFileName("Artist", "Listed", Whole);
  const std::string part = folder + "/" + name;
  const std::string theirs = "the other player's first bytes";
  const int held = open(part.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(write(held, theirs.data(), theirs.size()), static_cast<ssize_t>(theirs.size()));
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  for (const char* etag : {"", Etag}) {
    auto job = Job(Whole);
    job->etag = etag;
    EXPECT_EQ(Run(*job).fault, DownloadFault::PartBusy) << etag;
    EXPECT_EQ(ReadAll(part), theirs) << etag;
    EXPECT_EQ(Files(), std::vector<std::string>{name}) << etag;
  }
  close(held);
  auto job = Job(Whole);
  const DownloadOutcome outcome = Run(*job);
  ASSERT_EQ(outcome.fault, DownloadFault::None);
  EXPECT_EQ(ReadAll(outcome.path).find(theirs), std::string::npos) << "a fresh download starts over";
  EXPECT_FALSE(fs::exists(part));
}

}  // namespace
