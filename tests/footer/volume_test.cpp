#include "base/window_table.h"
#include "player/player_commands.h"
#include "player_bar.h"
#include "ui/footer/footer.h"
#include "ui/footer/play_settings.h"
#include "ui/footer/volume_panel.h"
#include "ui/shell/tooltip.h"
#include "ui/shell/window_ids.h"

using namespace platform_testing;

namespace {

constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF TrackGrey = RGB(229, 229, 229);
constexpr COLORREF LevelRed = RGB(236, 65, 65);

// Zones at 96 DPI, in the play-settings panel's client coordinates.
constexpr POINT Speaker{150, 15};
constexpr POINT Playlist{230, 15};
constexpr POINT ListenTogether{190, 15};

// What the open stream plays at.
int32_t DeviceVolume() {
  char reply[32] = {};
  mciSendStringA("status now_mp3 volume", reply, sizeof reply, nullptr);
  return static_cast<int32_t>(ReadReplyNumber(reply));
}

class VolumeTest : public PlayerBarTest {
 protected:
  HWND volume = Panel(VolumePanelId);
  HWND settings = Panel(PlaySettingsId);

  void OpenSlider() {
    MoveTo(settings, Speaker.x, Speaker.y);
    ASSERT_TRUE(IsWindowVisible(volume));
    MoveTo(volume, 15, 60);  // up from the speaker into the slider
  }
  // Ink where the cross goes beside the speaker (x 155 to 160, y 16 to 21 at
  // 96 DPI), leaving out the column of the speaker's own edge.
  bool SpeakerCrossed() {
    int ink = 0;
    for (int x : {155, 156, 157, 159, 160}) {
      for (int y = 16; y <= 21; ++y) ink += WindowPixel(settings, x, y) != White;
    }
    return ink > 3;
  }
};

TEST_F(VolumeTest, ClicksOnTheSliderSetTheLevelAndKeepTheLastAudibleOne) {
  OpenSlider();
  struct Case {
    int y;
    int32_t level;
    int32_t saved;
    const char* command;
  };
  const Case cases[] = {
      {13, 1000, 0, "setaudio now_mp3 volume to 1000"},
      {50, 500, 0, "setaudio now_mp3 volume to 500"},
      {86, 13, 0, "setaudio now_mp3 volume to 13"},
      {12, 1000, 0, "setaudio now_mp3 volume to 1000"},
      {87, 0, 1000, "setaudio now_mp3 volume to 0"},
      {88, 0, 1000, "setaudio now_mp3 volume to 0"},  // already silent: 1000 stays saved
      {11, 0, 1000, nullptr},                         // outside the band: nothing
      {89, 0, 1000, nullptr},
  };
  for (const Case& c : cases) {
    PauseBetweenClicks();
    ClearMciLog();
    ClickAt(volume, 15, c.y);
    EXPECT_EQ(Volume.level, c.level) << "click at y " << c.y;
    EXPECT_EQ(Volume.saved, c.saved) << "click at y " << c.y;
    // The first command sets the level; a repaint of the speaker may ask the volume after it.
    if (c.command) {
      ASSERT_FALSE(MciLog().empty());
      EXPECT_EQ(MciLog()[0], c.command);
    } else {
      EXPECT_TRUE(MciLog().empty()) << CommandsSent();
    }
    EXPECT_TRUE(IsWindowVisible(volume));
  }
}

TEST_F(VolumeTest, LevelBarAtHalfFillsFromFiftyToTheTrackEnd) {
  OpenSlider();
  RestoreVolume(500, false);
  Repaint(volume);
  // Without an outline GDI fills one pixel short of the right and bottom edges.
  EXPECT_EQ(WindowPixel(volume, 15, 13), TrackGrey) << "top of the track";
  EXPECT_EQ(WindowPixel(volume, 15, 45), TrackGrey) << "track above the knob";
  for (int y : {48, 50, 60, 85}) EXPECT_EQ(WindowPixel(volume, 15, y), LevelRed) << "y " << y;
  EXPECT_EQ(WindowPixel(volume, 15, 87), White) << "below the track";
  EXPECT_EQ(WindowPixel(volume, 11, 52), LevelRed) << "the knob is wider than the track";
  EXPECT_EQ(WindowPixel(volume, 11, 62), White) << "beside the track below the knob";
  EXPECT_EQ(WindowPixel(volume, 0, 50), TrackGrey) << "frame";
}

TEST_F(VolumeTest, OnlyADragWithTheLeftButtonAloneMovesTheLevel) {
  OpenSlider();
  ClickAt(volume, 15, 50);
  ASSERT_EQ(Volume.level, 500);
  MoveTo(volume, 15, 30);
  EXPECT_EQ(Volume.level, 500) << "a move without a button";

  POINT down = ScreenPoint(volume, 15, 50);
  MouseDown(down.x, down.y);
  KeyDown(VK_SHIFT);
  PumpMessages();
  ClearMciLog();
  MoveTo(volume, 15, 30);
  EXPECT_EQ(Volume.level, 500) << "Shift held while dragging";
  EXPECT_TRUE(MciLog().empty()) << CommandsSent();
  KeyUp(VK_SHIFT);
  MoveTo(volume, 15, 31);
  EXPECT_EQ(Volume.level, 756) << "(100 - 13 - 31) * 1000 / 74";
  POINT up = ScreenPoint(volume, 15, 31);
  MouseUp(up.x, up.y);
  PumpMessages();
}

TEST_F(VolumeTest, SliderAtTheBottomCrossesTheSpeakerAndDraggingUpClearsIt) {
  OpenTestStream();
  SetVolumeLevel(600);
  OpenSlider();
  ClickAt(volume, 15, 87);
  EXPECT_EQ(Volume.saved, 600);
  EXPECT_EQ(DeviceVolume(), 0);
  EXPECT_TRUE(SpeakerCrossed());

  POINT down = ScreenPoint(volume, 15, 87);
  MouseDown(down.x, down.y);
  MoveTo(volume, 15, 50);
  EXPECT_EQ(Volume.level, 500);
  EXPECT_EQ(DeviceVolume(), 500);
  EXPECT_FALSE(SpeakerCrossed()) << "the speaker is repainted when the level leaves 0";
  POINT up = ScreenPoint(volume, 15, 50);
  MouseUp(up.x, up.y);
  PumpMessages();
  CloseTestStream();
}

TEST_F(VolumeTest, SpeakerMutesAndRestoresTheVolume) {
  OpenTestStream();
  SetVolumeLevel(800);
  Repaint(settings);
  EXPECT_FALSE(SpeakerCrossed());

  MoveTo(settings, Speaker.x, Speaker.y);
  ClearMciLog();
  ClickAt(settings, Speaker.x, Speaker.y);
  EXPECT_EQ(CommandsSent(), "setaudio now_mp3 volume to 0\n");
  EXPECT_EQ(Volume.saved, 800);
  EXPECT_EQ(Volume.level, 0);
  EXPECT_EQ(DeviceVolume(), 0);
  EXPECT_TRUE(SpeakerCrossed());

  PauseBetweenClicks();
  ClearMciLog();
  ClickAt(settings, Speaker.x, Speaker.y);
  EXPECT_EQ(CommandsSent(), "setaudio now_mp3 volume to 800\n");
  EXPECT_EQ(Volume.level, 800);
  EXPECT_EQ(DeviceVolume(), 800);
  EXPECT_FALSE(SpeakerCrossed());
  CloseTestStream();
}

TEST_F(VolumeTest, SliderStaysOpenFromTheSpeakerUpwardAndHidesWhenLeftElsewhere) {
  MoveTo(settings, Speaker.x, Speaker.y);
  EXPECT_TRUE(IsWindowVisible(volume));
  MoveTo(settings, Speaker.x, 2);  // the speaker's zone reaches the top edge
  MoveTo(volume, 15, 98);          // the slider overlaps the panel's top rows
  EXPECT_EQ(SettingsHover[SpeakerIcon], 0) << "the slider took the hover over";
  MoveTo(volume, 15, 50);
  EXPECT_TRUE(IsWindowVisible(volume));
  MoveAway();
  EXPECT_FALSE(IsWindowVisible(volume)) << "left the slider elsewhere";

  // Sideways from the speaker within the settings panel.
  MoveTo(settings, Speaker.x, Speaker.y);
  ASSERT_TRUE(IsWindowVisible(volume));
  MoveTo(settings, Speaker.x + 20, Speaker.y);
  EXPECT_FALSE(IsWindowVisible(volume));
}

TEST_F(VolumeTest, SliderOpensAboveAWindowCreatedAfterIt) {
  // Like the results page, which the first search creates over the slider's place.
  HWND page = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 200, 60, 822, 543,
                              Panel(MainWindowId), nullptr, nullptr, nullptr);
  PumpMessages();
  MoveTo(settings, Speaker.x, Speaker.y);
  ASSERT_TRUE(IsWindowVisible(volume));
  EXPECT_EQ(WindowPixel(volume, 15, 20), TrackGrey) << "the slider is drawn over the page";
  MoveTo(settings, Speaker.x, 2);
  MoveTo(volume, 15, 60);
  EXPECT_EQ(SettingsHover[SpeakerIcon], 0) << "the cursor reached the slider, not the page";
  EXPECT_TRUE(IsWindowVisible(volume));
  DestroyWindow(page);
  PumpMessages();
}

TEST_F(VolumeTest, IconTooltipsAfterHalfASecond) {
  struct Case {
    POINT at;
    const char16_t* text;
  };
  const Case cases[] = {
      {Playlist, u"打开播放列表"},
      {ListenTogether, u"开始一起听"},
      {Speaker, u"恢复音量"},  // no stream: the device answers volume 0
  };
  for (const Case& c : cases) {
    MoveTo(settings, 5, 15);
    TooltipHide();
    PumpMessages();
    MoveTo(settings, c.at.x, c.at.y);
    EXPECT_EQ(CurrentCursor(), LoadCursorA(nullptr, IDC_HAND));
    AdvanceTime(400);
    EXPECT_FALSE(TooltipVisible());
    AdvanceTime(100);
    EXPECT_TRUE(TooltipVisible());
    EXPECT_TRUE(TooltipText == c.text);
    ClickAt(settings, c.at.x, c.at.y);
    EXPECT_FALSE(TooltipVisible()) << "a click hides the tooltip";
  }
  MoveTo(settings, 5, 15);
  EXPECT_EQ(CurrentCursor(), LoadCursorA(nullptr, IDC_ARROW));
}

TEST_F(VolumeTest, EnteringAnIconUnderAVisibleTooltipArmsNoDelay) {
  MoveTo(settings, ListenTogether.x, ListenTogether.y);
  AdvanceTime(500);
  ASSERT_TRUE(TooltipVisible());
  // The playlist (icon 0) is entered while the tooltip is still up, before the
  // listen-together icon (1) is left and hides it: no delay is armed.
  MoveTo(settings, Playlist.x, Playlist.y);
  EXPECT_FALSE(TooltipVisible());
  AdvanceTime(1000);
  EXPECT_FALSE(TooltipVisible());
}

// Straight off the panel from an icon: nothing stays hovered, no tooltip stays up.
TEST_F(VolumeTest, LeavingThePanelFromAnIconHidesItsTooltip) {
  for (POINT at : {Playlist, ListenTogether}) {
    MoveTo(settings, at.x, at.y);
    AdvanceTime(500);
    ASSERT_TRUE(TooltipVisible());
    MoveAway();
    EXPECT_FALSE(TooltipVisible()) << "icon at " << at.x;
    EXPECT_EQ(SettingsHoverIndex, -1);
    for (int flag : SettingsHover) EXPECT_EQ(flag, 0);
  }
  MoveTo(settings, Playlist.x, Playlist.y);
  MoveAway();
  AdvanceTime(1000);
  EXPECT_FALSE(TooltipVisible()) << "the delay of an icon left shows nothing";
}

// A jump from the speaker straight onto the playlist icon: the click opens the list.
TEST_F(VolumeTest, AClickActsOnTheIconUnderItAfterAJump) {
  HWND queue = Panel(QueuePanelId);
  const bool wasOpen = queue && IsWindowVisible(queue);
  MoveTo(settings, Speaker.x, Speaker.y);
  PauseBetweenClicks();
  ClickAt(settings, Playlist.x, Playlist.y);
  queue = Panel(QueuePanelId);
  ASSERT_NE(queue, nullptr) << "the click reached no icon";
  EXPECT_NE(bool(IsWindowVisible(queue)), wasOpen) << "the playlist did not toggle";
  PauseBetweenClicks();
  ClickAt(settings, Playlist.x, Playlist.y);
  EXPECT_EQ(bool(IsWindowVisible(queue)), wasOpen);
}

TEST_F(VolumeTest, VolumeAtYFollowsTheTrack) {
  EXPECT_EQ(VolumeAtY(13, 100), 1000);
  EXPECT_EQ(VolumeAtY(50, 100), 500);
  EXPECT_EQ(VolumeAtY(86, 100), 13);
  EXPECT_EQ(VolumeAtY(12, 100), 1013);
  EXPECT_EQ(VolumeAtY(88, 100), -13);
  EXPECT_FALSE(InVolumeBand(11, 100));
  EXPECT_TRUE(InVolumeBand(12, 100));
  EXPECT_TRUE(InVolumeBand(88, 100));
  EXPECT_FALSE(InVolumeBand(89, 100));
}

}  // namespace
