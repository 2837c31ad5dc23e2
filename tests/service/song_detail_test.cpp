// The song detail reply as a song start reads it.
#include <gtest/gtest.h>

#include <optional>

#include "service/endpoints.h"
#include "service/song_detail.h"

namespace {

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::string DetailReply(const std::string& title, const std::string& picUrl, const std::string& artist) {
  return R"({"songs":[{"name":")" + title + R"(","al":{"picUrl":")" + picUrl + R"("},"ar":[{"name":")" +
         artist + R"("},{"name":"second"}]}]})";
}

TEST(SongDetail, ReadsTitleCoverAndFirstArtist) {
  SongDetail detail =
      ParseSongDetail(DetailReply(Utf8(u8"晴天"), "http://127.0.0.1:9/c.jpg", Utf8(u8"周杰伦")));
  EXPECT_EQ(detail.title, Utf8(u8"晴天"));
  EXPECT_EQ(detail.coverUrl, "http://127.0.0.1:9/c.jpg");
  EXPECT_EQ(detail.artist, Utf8(u8"周杰伦"));
}

// Megabytes of name are cut to what the now-playing panel could ever show,
// between characters; the cover address is not a text to show and stays whole.
TEST(SongDetail, LongTextsAreCutBetweenCharacters) {
  std::string chinese;
  for (size_t i = 0; i < MaxSongTextCharacters + 10; ++i) chinese += Utf8(u8"晴");
  const std::string url = "http://127.0.0.1:9/" + std::string(1000, 'p');
  SongDetail detail = ParseSongDetail(DetailReply(std::string(10 * 1024 * 1024, 't'), url, chinese));
  EXPECT_EQ(detail.title, std::string(MaxSongTextCharacters, 't'));
  EXPECT_EQ(detail.artist, chinese.substr(0, 3 * MaxSongTextCharacters));
  EXPECT_EQ(detail.coverUrl, url);
}

// Gains and peaks as the service gives them; anything unusable is absent.
TEST(SongDetail, ReadsGainsAndPeaksLeavingOutWhatCannotServe) {
  const struct {
    const char* members;
    std::optional<double> trackGain, trackPeak, albumGain, albumPeak;
  } cases[] = {
      {R"("trackGain":-6.5,"trackPeak":0.98,"albumGain":-7,"albumPeak":1.2)", -6.5, 0.98, -7.0, 1.2},
      {R"("trackGain":3)", 3.0, {}, {}, {}},
      {R"("trackGain":"-6.5 dB","albumGain":null)", {}, {}, {}, {}},
      {R"("trackPeak":0,"albumPeak":-1)", {}, {}, {}, {}},
      {R"("trackGain":1e300,"albumGain":-500)", {}, {}, {}, {}},
      {"", {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    const std::string reply = std::string(R"({"songs":[{"name":"t",)") + c.members + (*c.members ? "," : "") +
                              R"("ar":[{"name":"a"}]}]})";
    const SongGains gains = ParseSongDetail(reply).gains;
    EXPECT_EQ(gains.trackGain, c.trackGain) << c.members;
    EXPECT_EQ(gains.trackPeak, c.trackPeak) << c.members;
    EXPECT_EQ(gains.albumGain, c.albumGain) << c.members;
    EXPECT_EQ(gains.albumPeak, c.albumPeak) << c.members;
  }
}

}  // namespace
