// GET /personal_fm on a real service: songs in the search reply's shape,
// picked at random, none given again until the catalog has run through.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "library/personal_fm.h"
#include "library_fixture.h"

namespace {

using namespace library_test;

TEST(PersonalFm, AnswersFreshSongsInTheSearchShapeUntilTheCatalogRunsThrough) {
  TempDir folder;
  constexpr int Songs = 9;
  for (int i = 0; i < Songs; ++i) {
    MakeSong(folder.path() / ("s" + std::to_string(i) + ".mp3"),
             {"Song " + std::to_string(i), {"Artist"}, "Album"});
  }
  RunningService service(folder.path());
  std::set<uint64_t> given;
  for (int answer = 0; answer < Songs / int(library::kFmBatch); ++answer) {
    httplib::Result res = service.Client().Get("/personal_fm");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    rapidjson::Document json = ParseJson(res->body);
    ASSERT_TRUE(json.IsObject() && json.HasMember("data") && json["data"].IsArray()) << res->body;
    ASSERT_EQ(json["data"].Size(), library::kFmBatch) << res->body;
    for (const auto& song : json["data"].GetArray()) {
      ASSERT_TRUE(song["id"].IsUint64() && song["name"].IsString() && song["artists"].IsArray() &&
                  song["album"]["name"].IsString() && song["duration"].IsInt64())
          << res->body;
      EXPECT_TRUE(given.insert(song["id"].GetUint64()).second) << "given twice: " << song["name"].GetString();
    }
  }
  EXPECT_EQ(given.size(), size_t(Songs));
  // Run through, it goes on with the oldest rather than answer nothing.
  httplib::Result more = service.Client().Get("/personal_fm");
  ASSERT_TRUE(more);
  EXPECT_EQ(ParseJson(more->body)["data"].Size(), library::kFmBatch);
}

// A Range header changes nothing of the answer, and a request refused before
// its answer gives nobody its songs: three whole answers still run through nine.
TEST(PersonalFm, RangedAndRefusedRequestsKeepTheRunThroughTheCatalog) {
  TempDir folder;
  constexpr int Songs = 9;
  for (int i = 0; i < Songs; ++i)
    MakeSong(folder.path() / ("s" + std::to_string(i) + ".mp3"), {"Song " + std::to_string(i), {"A"}, "B"});
  RunningService service(folder.path());
  const httplib::Headers requests[] = {
      {{"Range", "bytes=0-10"}},
      {{"Range", "bytes=100000000-"}},
      {{"Host", "elsewhere.example"}},
      {{"Range", "bytes=0-5,10-20"}},
  };
  std::set<uint64_t> given;
  for (const httplib::Headers& headers : requests) {
    httplib::Result res = service.Client().Get("/personal_fm", headers);
    ASSERT_TRUE(res);
    SCOPED_TRACE(headers.begin()->second);
    if (headers.begin()->first == "Host") {
      EXPECT_EQ(res->status, 421);
      continue;
    }
    ASSERT_EQ(res->status, 200);
    rapidjson::Document json = ParseJson(res->body);
    ASSERT_TRUE(json.IsObject() && json["data"].IsArray()) << res->body.substr(0, 80);
    for (const auto& song : json["data"].GetArray()) given.insert(song["id"].GetUint64());
  }
  EXPECT_EQ(given.size(), size_t(Songs));
}

}  // namespace
