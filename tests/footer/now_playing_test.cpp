/*
 * Checks the now-playing panel by giving it covers, titles and artists and reading back the pixels
 * it paints. Covers are made in memory as PNG or JPEG files with known red and blue parts, pass
 * through DecodeCover into PlayerRecord and are drawn on a repaint. Texts are judged only by
 * whether their rectangles hold any ink, so the tests don't depend on exact glyph shapes. The last
 * test repaints all four footer panels many times and compares the number of live GDI objects.
 */
#include <stb/stb_image_write.h>
#include <cstring>
#include <vector>
#include "base/display_scale.h"
#include "base/window_table.h"
#include "player/cover_image.h"
#include "player/player_commands.h"
#include "player/player_events.h"
#include "player_bar.h"
#include "ui/footer/footer.h"
#include "ui/footer/now_playing.h"
#include "player/player_record.h"
#include "ui/shell/window_ids.h"

using namespace platform_testing;

namespace {

constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Blue = RGB(0, 0, 255);

// An RGB picture, `width` x `height`, red in its left `redColumns` columns and blue elsewhere.
std::vector<unsigned char> SplitPicture(int width, int height, int redColumns) {
  std::vector<unsigned char> rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool red = x < redColumns;
      rgb.insert(rgb.end(),
                 {static_cast<unsigned char>(red ? 255 : 0), 0, static_cast<unsigned char>(red ? 0 : 255)});
    }
  }
  return rgb;
}

// The image writer may hand over a file in several pieces, so each is added to the string passed
// as context.
void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
}

std::string Png(int width, int height, int redColumns) {
  std::string file;
  std::vector<unsigned char> rgb = SplitPicture(width, height, redColumns);
  // The last argument is the length of a row in bytes: three per pixel, with no padding.
  stbi_write_png_to_func(Append, &file, width, height, 3, rgb.data(), width * 3);
  return file;
}

std::string Jpeg(int width, int height, int redColumns) {
  std::string file;
  std::vector<unsigned char> rgb = SplitPicture(width, height, redColumns);
  // Quality 100 keeps the colours close, but JPEG is still lossy, so its pixels are compared with
  // a tolerance.
  stbi_write_jpg_to_func(Append, &file, width, height, 3, rgb.data(), 100);
  return file;
}

// Each channel is compared by itself; a difference of the whole colour values would weigh blue far
// more than red.
bool Near(COLORREF color, COLORREF expected, int tolerance) {
  return std::abs(GetRValue(color) - GetRValue(expected)) <= tolerance &&
         std::abs(GetGValue(color) - GetGValue(expected)) <= tolerance &&
         std::abs(GetBValue(color) - GetBValue(expected)) <= tolerance;
}

// Pixels in the rectangle that are not white.
int InkIn(HWND window, int left, int top, int right, int bottom) {
  // The right and bottom edges are left out, so rectangles that share an edge, such as rows 3 to
  // 21 and 21 to 23, count no pixel twice.
  int ink = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) ink += WindowPixel(window, x, y) != White;
  }
  return ink;
}

class NowPlayingTest : public PlayerBarTest {
 protected:
  HWND panel = Panel(NowPlayingId);

  // Decodes the cover to the size at which it is drawn, 43 pixels at 96 DPI, and repaints. No
  // player event is announced, so the panel shows just what the record holds.
  void ShowSong(std::string cover, std::string title = "Song", std::string artist = "Artist") {
    PlayerRecord.title = std::move(title);
    PlayerRecord.artist = std::move(artist);
    PlayerRecord.cover = DecodeCover(cover, ScaleInt(CoverSide));
    Repaint(panel);
  }
};

TEST(CoverBitmap, PixelsBecomeBlueGreenRedAlphaAndTheInputStays) {
  // The length 4 is needed because the pixel contains zero bytes, at which a plain C string would
  // end. Red and blue change places: FF 00 00 FF becomes 00 00 FF FF.
  PixelImage image{1, 1, std::string("\xFF\x00\x00\xFF", 4)};
  HBITMAP bitmap = CoverBitmapFromPixels(image);
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  ASSERT_NE(GetObjectA(bitmap, sizeof(info), &info), 0);
  EXPECT_EQ(info.bmWidth, 1);
  EXPECT_EQ(info.bmHeight, 1);
  EXPECT_EQ(info.bmBitsPixel, 32);
  // Only a bitmap with directly readable memory reports its bits here; the comparison below reads
  // them.
  ASSERT_NE(info.bmBits, nullptr);
  EXPECT_EQ(std::memcmp(info.bmBits, "\x00\x00\xFF\xFF", 4), 0);
  EXPECT_EQ(image.pixels, std::string("\xFF\x00\x00\xFF", 4));
  DeleteObject(bitmap);
}

TEST_F(NowPlayingTest, CoverFillsTheSquareWhateverItsFormatAndShape) {
  struct Case {
    const char* what;
    std::string file;
    int tolerance;
  };
  const Case cases[] = {
      {"1 x 1 red PNG", Png(1, 1, 1), 0},
      {"8 x 8 red JPEG (three channels in the file)", Jpeg(8, 8, 8), 8},
  };
  for (const Case& c : cases) {
    ShowSong(c.file);
    // Three corners and the centre of the 43 x 43 square. Coordinates run from 0 to 42, so x 43 is
    // the first column outside.
    for (POINT p : {POINT{0, 0}, POINT{21, 21}, POINT{42, 42}, POINT{42, 0}}) {
      EXPECT_TRUE(Near(WindowPixel(panel, p.x, p.y), Red, c.tolerance))
          << c.what << " at " << p.x << "," << p.y << ": " << std::hex << WindowPixel(panel, p.x, p.y);
    }
    EXPECT_EQ(WindowPixel(panel, 43, 21), White) << c.what << ": the square ends at 43";
  }
}

TEST_F(NowPlayingTest, WideCoverIsSqueezedNotCroppedOrLetterboxed) {
  // 600 x 300, the left sixth red: squeezed, the red band is about 7 of 43 columns.
  ShowSong(Png(600, 300, 100));
  // 100 of 600 columns become 43 / 6, about 7, so x 2 is red and x 12 blue. A centred crop would
  // keep columns 150 to 449, all blue. Fitting the whole picture without distortion would make it
  // about 21 rows high and leave rows 1 and 41 empty.
  EXPECT_TRUE(Near(WindowPixel(panel, 2, 21), Red, 10)) << "cropping would lose the red band";
  EXPECT_TRUE(Near(WindowPixel(panel, 12, 21), Blue, 10));
  EXPECT_TRUE(Near(WindowPixel(panel, 21, 1), Blue, 10)) << "no band above";
  EXPECT_TRUE(Near(WindowPixel(panel, 21, 41), Blue, 10)) << "no band below";
}

TEST_F(NowPlayingTest, UndecodableCoverKeepsTheFrameAndTheTexts) {
  // One cover has no data and the other has data that is no picture. Both must end in the same
  // empty frame without holding back the texts.
  for (const std::string& cover : {std::string(), std::string("<html>not a picture</html>")}) {
    ShowSong(cover, "Title", "Artist");
    EXPECT_EQ(WindowPixel(panel, 0, 21), RGB(0, 0, 0)) << "the frame's left edge";
    EXPECT_EQ(WindowPixel(panel, 21, 21), White) << "an empty square";
    EXPECT_GT(InkIn(panel, 49, 3, 201, 21), 0) << "title";
    EXPECT_GT(InkIn(panel, 49, 23, 201, 38), 0) << "artist";
  }
}

// A picture too large to decode cheaply is refused before decoding and shows
// the empty frame; one at the limit still shows.
TEST_F(NowPlayingTest, OversizedCoverIsRefusedAndShowsTheEmptyFrame) {
  // The refused pictures are only 2 pixels on their other side, so it is the length of a side that
  // counts and not the number of pixels.
  const struct {
    const char* what;
    int width, height;
    bool shown;
  } cases[] = {
      {"wider than 4096", MaxCoverSide + 1, 2, false},
      {"taller than 4096", 2, MaxCoverSide + 1, false},
      {"4096 wide", MaxCoverSide, 2, true},
  };
  for (const auto& c : cases) {
    // Red over the full width, so a cover that is shown gives red at the edge and in the middle
    // alike.
    ShowSong(Png(c.width, c.height, c.width), "Title", "Artist");
    EXPECT_EQ(WindowPixel(panel, 0, 21), c.shown ? Red : RGB(0, 0, 0)) << c.what << ": the frame's left edge";
    EXPECT_EQ(WindowPixel(panel, 21, 21), c.shown ? Red : White) << c.what;
    EXPECT_GT(InkIn(panel, 49, 3, 201, 21), 0) << c.what << ": title";
  }
  // Four bytes per pixel at the drawn size: 4 * 43 * 43 = 7396 at 96 DPI, against 4 * 4096 * 2 =
  // 32768 for the source.
  EXPECT_EQ(DecodeCover(Png(MaxCoverSide, 2, 1), ScaleInt(CoverSide)).pixels.size(),
            size_t(4 * ScaleInt(CoverSide) * ScaleInt(CoverSide)))
      << "only the scaled picture is kept";
}

TEST_F(NowPlayingTest, LongTitleIsCutAtItsRectangleWithoutEllipsis) {
  // Sixty wide letters need far more than the 152 pixels between x 49 and 201, so the text is sure
  // to be cut.
  ShowSong(Png(1, 1, 1), std::string(60, 'W'), "");
  EXPECT_EQ(InkIn(panel, 201, 0, 250, 43), 0) << "nothing right of the text rectangles";
  EXPECT_GT(InkIn(panel, 192, 4, 201, 10), 0)
      << "full-height letters up to the edge: an ellipsis would only mark the baseline";
  EXPECT_EQ(InkIn(panel, 49, 23, 201, 38), 0) << "an empty artist draws nothing";
}

TEST_F(NowPlayingTest, ChineseTitleAndArtistAreDrawnInTheirLines) {
  ShowSong(Png(1, 1, 1), "晴天", "周杰伦");
  int title = InkIn(panel, 49, 3, 201, 21);
  int artist = InkIn(panel, 49, 23, 201, 38);
  EXPECT_GT(title, 20);
  EXPECT_GT(artist, 20);
  // Rows 21 and 22 lie between the two text rectangles; ink there would mean that one line runs
  // into the other.
  EXPECT_EQ(InkIn(panel, 49, 21, 201, 23), 0) << "the lines stay apart";
}

// The listening server's refusal of the token is told once in the artist's place, with a song
// shown or none, and goes after its while.
TEST_F(NowPlayingTest, ARefusedListenTokenIsToldInTheArtistLineForAWhile) {
  // Both rounds keep the artist empty, so ink in its line can only be the notice. The first notice
  // must be gone before the second round starts, or its opening check fails.
  for (const bool withSong : {true, false}) {
    SCOPED_TRACE(withSong ? "with a song" : "no song");
    if (withSong) {
      ShowSong(Png(1, 1, 1), "Title", "");
    } else {
      PlayerRecord.title.clear();
      Repaint(panel);
    }
    EXPECT_EQ(InkIn(panel, 49, 23, 201, 38), 0) << "nothing in the artist line before";
    AnnouncePlayer(EventListenTokenRefused);
    PumpMessages();
    EXPECT_GT(InkIn(panel, 49, 23, 201, 38), 20) << "the refusal is not told";
    AdvanceTime(7000);
    PumpMessages();
    EXPECT_EQ(InkIn(panel, 49, 23, 201, 38), 0) << "the notice stays";
  }
}

}  // namespace

namespace {

TEST_F(NowPlayingTest, RepaintingThePlayerBarLeavesNoGdiObjectBehind) {
  ShowSong(Png(64, 64, 32), "Title", "Artist");
  PlayerRecord.totalText = "03:20";
  PlayerRecord.lengthMs = 200000;
  PlayerRecord.positionMs = 50000;
  PlayerRecord.playing = 1;
  RestoreVolume(300, false);
  // A hidden window gets no paint messages, so the volume panel has to be open for its painting to
  // be measured.
  ShowVolumePanel();
  // Paints everything once before counting, so objects that are created on first use and then kept
  // are not taken for a leak.
  PumpMessages();
  const int before = LiveGdiObjects();
  for (int round = 0; round < 200; ++round) {
    for (int id : {NowPlayingId, PlaySettingsId, ControlStripId, VolumePanelId}) {
      InvalidateRect(Panel(id), nullptr, TRUE);
    }
    // Delivered in every round, because pending invalidations of a window merge into a single
    // paint. This way 200 rounds repaint each panel 200 times, and even one object lost per paint
    // shows clearly.
    PumpMessages();
  }
  EXPECT_EQ(LiveGdiObjects(), before);
  PlayerRecord.playing = 0;
}

}  // namespace
