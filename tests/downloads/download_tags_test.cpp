// Downloads tag their files on threads of their own, two or more at once:
// every file still gets its own tags (run under ThreadSanitizer too).
#include "player/download_tags.h"

#include <gtest/gtest.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/downloads/download_server.h"

namespace fs = std::filesystem;

// Each file starts as the same tone and gets its index in the title, second artist and lyrics, so
// a value that strayed from another thread shows up as a wrong number.
TEST(DownloadTagsTest, FilesTaggedOnManyThreadsAtOnceEachKeepTheirOwnTags) {
  char pattern[] = "/tmp/sonabri-tags-XXXXXX";
  // mkdtemp fills in the X's in place, so the pattern must be a writable array.
  const std::string folder = mkdtemp(pattern);
  const std::string tone = download_test::Tone();
  constexpr int kThreads = 8;
  for (int i = 0; i < kThreads; ++i) std::ofstream(folder + "/" + std::to_string(i) + ".mp3") << tone;

  // Released together, so the first uses of TagLib's tables overlap.
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  // Threads write neighbouring elements without a lock; vector<bool> would pack them into shared
  // bytes and race.
  std::vector<char> saved(kThreads, 0);
  for (int i = 0; i < kThreads; ++i) {
    // i is copied because the loop goes on changing it; the rest outlives the threads, which are
    // joined below.
    threads.emplace_back([&, i] {
      DownloadTags tags{"Title " + std::to_string(i),
                        {"Artist", "Guest " + std::to_string(i)},
                        "Album",
                        test_fixture::RedPixelPng(),
                        "image/png",
                        "[00:01.00]line " + std::to_string(i)};
      // Counts down only once the tags are built; the eighth thread takes 1 to 0 and frees all.
      for (--waiting; waiting > 0;) std::this_thread::yield();
      saved[i] = WriteDownloadTags(folder + "/" + std::to_string(i) + ".mp3", "mp3", tags);
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (int i = 0; i < kThreads; ++i) {
    const std::string path = folder + "/" + std::to_string(i) + ".mp3";
    ASSERT_TRUE(saved[i]) << path;
    TagLib::MPEG::File file(path.c_str());
    const TagLib::PropertyMap properties = file.properties();
    EXPECT_EQ(properties["TITLE"].toString().to8Bit(true), "Title " + std::to_string(i));
    // Joins the separate artist values, giving "Artist;Guest 3" for file 3.
    EXPECT_EQ(properties["ARTIST"].toString(";").to8Bit(true), "Artist;Guest " + std::to_string(i));
    EXPECT_EQ(properties["LYRICS"].toString().to8Bit(true), "[00:01.00]line " + std::to_string(i));
    EXPECT_EQ(ReadCoverPicture(path), test_fixture::RedPixelPng());
  }
  fs::remove_all(folder);
}
