// The settings file on a real temporary folder: what a later start reads back,
// what a damaged file leaves, and who is told of a change.
#include "store/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the settings functions against a file in a temporary folder. The values live in state
// shared by the whole process, so a test loads a path, changes values through free functions, then
// resets and loads again to act out a new start. The load comes first because the setters take no
// path. Set-up and tear-down both clear the shared state, the folder and the one environment
// variable used, so no test sees another's values.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder.
    folder = fs::temp_directory_path() / ("sonabri-settings-" + std::to_string(getpid()));
    fs::remove_all(folder);
    // The inner folder is not created here, so a first write has to make it.
    path = (folder / "sonabri" / "settings.json").string();
    ResetSettings();
    // A value inherited from the shell would override the one a test puts in the file.
    unsetenv("SONABRI_MIN_FREE_MB");
  }
  void TearDown() override {
    ResetSettings();
    unsetenv("SONABRI_MIN_FREE_MB");
    fs::remove_all(folder);
  }
  void WriteFile(const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // a load follows.
    std::ofstream(path) << text;
  }
  // The folder must exist by now, since the iterator throws on a missing one.
  std::vector<std::string> SetAsideFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
      const std::string name = entry.path().filename().string();
      // A match at position 0 is a prefix test, so settings.json itself is not listed.
      if (name.rfind("settings.json.bad-", 0) == 0) names.push_back(name);
    }
    return names;
  }
  fs::path folder;
  std::string path;
};

TEST_F(SettingsFileTest, EveryKindOfValueComesBackAtTheNextStart) {
  LoadSettings(path);
  ASSERT_TRUE(SetSettingText("loudness.mode", "album"));
  ASSERT_TRUE(SetSettingFlag("equalizer.on", true));
  ASSERT_TRUE(SetSettingNumber("loudness.preampDb", -2.5));
  // The second path holds UTF-8 bytes outside ASCII, which must survive the trip through the file.
  ASSERT_TRUE(SetSettingTexts("library.folders", {"/music/a", "/music/\xe4\xb8\xad\xe6\x96\x87"}));
  ASSERT_TRUE(SetSettingNumbers("equalizer.bandsDb", {1, -2, 3.5}));
  ASSERT_TRUE(SetSettingText("loudness.mode", "track"));  // a change replaces, never duplicates

  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits; what remains must be read and write for the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // With memory emptied, the values read after the next load can only come from the file.
  ResetSettings();
  EXPECT_EQ(SettingText("loudness.mode", "off"), "off");
  LoadSettings(path);
  EXPECT_EQ(SettingText("loudness.mode", "off"), "track");
  EXPECT_TRUE(SettingFlag("equalizer.on", false));
  EXPECT_DOUBLE_EQ(SettingNumber("loudness.preampDb", 0), -2.5);
  EXPECT_EQ(SettingTexts("library.folders"),
            (std::vector<std::string>{"/music/a", "/music/\xe4\xb8\xad\xe6\x96\x87"}));
  EXPECT_EQ(SettingNumbers("equalizer.bandsDb"), (std::vector<double>{1, -2, 3.5}));
}

TEST_F(SettingsFileTest, AMistypedValueReadsAsTheFallback) {
  // A wrong single value gives the caller's fallback, while a list loses only its wrong elements:
  // [1, "x", 2] reads as {1, 2}.
  WriteFile(R"({"equalizer.on": "yes", "loudness.preampDb": "3", "loudness.mode": 2,
               "library.folders": ["/a", 7, "/b"], "equalizer.bandsDb": [1, "x", 2]})");
  LoadSettings(path);
  EXPECT_FALSE(SettingFlag("equalizer.on", false));
  EXPECT_DOUBLE_EQ(SettingNumber("loudness.preampDb", 1), 1);
  EXPECT_EQ(SettingText("loudness.mode", "off"), "off");
  EXPECT_EQ(SettingTexts("library.folders"), (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(SettingNumbers("equalizer.bandsDb"), (std::vector<double>{1, 2}));
  EXPECT_TRUE(SetAsideFiles().empty());
}

TEST_F(SettingsFileTest, ADamagedFileIsSetAsideAndTheNextChangeStartsAfresh) {
  // In turn: an object cut short, valid JSON that is not an object, and an empty file.
  for (const char* damaged : {"{\"loudness.mode\": \"album\"", "[1, 2]", ""}) {
    SCOPED_TRACE(damaged);
    // Without this, files set aside in earlier rounds would add up and break the count of one.
    fs::remove_all(folder);
    WriteFile(damaged);
    testing::internal::CaptureStderr();
    LoadSettings(path);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(SettingText("loudness.mode", "off"), "off");
    ASSERT_EQ(SetAsideFiles().size(), 1u);
    EXPECT_NE(said.find("set aside"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(path));
    ASSERT_TRUE(SetSettingFlag("equalizer.on", true));
    ResetSettings();
    LoadSettings(path);
    EXPECT_TRUE(SettingFlag("equalizer.on", false));
  }
}

TEST_F(SettingsFileTest, TheEnvironmentWinsOverTheFileAndIsNeverWritten) {
  WriteFile(R"({"download.minFreeMb": 500})");
  LoadSettings(path);
  EXPECT_FALSE(EnvironmentSetsSetting("download.minFreeMb"));
  EXPECT_DOUBLE_EQ(SettingNumber("download.minFreeMb", 100), 500);
  // No load follows, so the variable has to be looked up when the setting is read.
  setenv("SONABRI_MIN_FREE_MB", "20", 1);
  EXPECT_TRUE(EnvironmentSetsSetting("download.minFreeMb"));
  EXPECT_STREQ(SettingEnvironmentName("download.minFreeMb"), "SONABRI_MIN_FREE_MB");
  EXPECT_DOUBLE_EQ(SettingNumber("download.minFreeMb", 100), 20);
  // Changing an unrelated setting rewrites the file while the variable is in force; the file must
  // keep 500 and not take up 20.
  ASSERT_TRUE(SetSettingFlag("equalizer.on", true));
  std::ifstream file(path);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("500"), std::string::npos) << text;
  EXPECT_EQ(text.find("20"), std::string::npos) << text;
  EXPECT_EQ(SettingEnvironmentName("equalizer.on"), nullptr);
}

struct Told {
  std::vector<std::string> keys;
  bool leaveWhenTold = false;
};

void Listen(const char* key, void* context) {
  auto* told = static_cast<Told*>(context);
  told->keys.push_back(key);
  // Leaves from inside the callback, so the subscriptions change while they are being told.
  if (told->leaveWhenTold) UnsubscribeSettings(Listen, context);
}

TEST_F(SettingsFileTest, SubscribersAreToldOfEachChangeAndMayLeaveWhileTold) {
  LoadSettings(path);
  Told stays, leaves;
  leaves.leaveWhenTold = true;
  // The one that leaves subscribes first: if its removal shifted the rest during the round, the
  // next subscriber would be skipped.
  SubscribeSettings(Listen, &leaves);
  SubscribeSettings(Listen, &stays);
  SetSettingText("loudness.mode", "auto");
  SetSettingNumbers("equalizer.bandsDb", {0, 0});
  EXPECT_EQ(stays.keys, (std::vector<std::string>{"loudness.mode", "equalizer.bandsDb"}));
  EXPECT_EQ(leaves.keys, (std::vector<std::string>{"loudness.mode"}));
  // Subscriptions point at locals of this test, so each must end before the test returns.
  UnsubscribeSettings(Listen, &stays);
  SetSettingFlag("equalizer.on", true);
  EXPECT_EQ(stays.keys.size(), 2u);
}

TEST_F(SettingsFileTest, AnUnwritableFolderRefusesTheWriteButKeepsTheValueForThisRun) {
  fs::create_directories(folder);
  // A plain file holding the folder's name makes creating the folder fail even for root, whom file
  // modes would not stop.
  std::ofstream(folder / "sonabri") << "a file where the folder should be";
  LoadSettings(path);
  EXPECT_FALSE(SetSettingText("loudness.mode", "album"));
  EXPECT_EQ(SettingText("loudness.mode", "off"), "album");
}

}  // namespace
