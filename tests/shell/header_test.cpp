/*
 * Tests the header of the main window: which parts drag it, how a double click maximises it, how
 * the search frame and logo are drawn, and what Enter in the search box sends. The drawing tests
 * sample single pixels at fixed places in the header. The search tests run against a loopback
 * service that records the decoded keywords, so they can compare the bytes in the box, the stored
 * keyword and the text that arrived. Requests run off the main thread, so PressEnter pumps
 * messages until no search is in flight before a test looks at the results.
 */
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "service/http.h"
#include "service/loopback_server.h"
#include "service/search.h"
#include "shell_fixture.h"
#include "ui/shell/header.h"
#include "ui/shell/search_box.h"
#include "ui/results/run_search.h"
#include "ui/shell/window_ids.h"

namespace shell_test {
namespace {

// Records the main window's WM_SYSCOMMANDs on their way to its own procedure.
std::vector<WPARAM> SysCommands;
// The window's own procedure, kept when the recorder is put in its place; the recorder passes its
// messages on to it.
WNDPROC MainProc = nullptr;

// Records the command before forwarding, and forwards everything, so the window behaves as it does
// without the recorder.
LRESULT CALLBACK RecordSysCommand(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SYSCOMMAND) SysCommands.push_back(wParam);
  return CallWindowProcA(MainProc, hwnd, msg, wParam, lParam);
}

TEST_F(Started, HeaderAndTheGroupsFreePartsAskToDragTheWindow) {
  MainProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordSysCommand)));
  struct Case {
    const char* what;
    POINT at;
    bool drags;
  };
  // The points are in the main window's client area. The close button is expected to ask for a
  // drag like the bare header, unlike the other three buttons.
  const Case cases[] = {
      {"bare header", {700, 30}, true},
      {"group's free part", {837, 20}, true},
      {"close button", {990, 30}, true},
      {"maximise button", {950, 30}, false},
      {"minimise button", {915, 30}, false},
      {"mini-mode button", {880, 30}, false},
      {"logo", {60, 30}, false},
      {"search frame", {300, 20}, false},
      {"search edit", {360, 28}, false},
  };
  for (const Case& c : cases) {
    HWND window = WindowAt(main, c.at.x, c.at.y);
    SysCommands.clear();  // finding the window hit-tests it too
    POINT screen = ScreenPoint(main, c.at.x, c.at.y);
    // WM_NCHITTEST carries screen coordinates, hence the conversion above.
    LRESULT hit = SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    // The answer is HTCLIENT even where the window drags: the drag is asked for by a WM_SYSCOMMAND
    // sent during the hit test, not by the returned code.
    EXPECT_EQ(hit, HTCLIENT) << c.what;
    if (c.drags) {
      // Comparing the whole vector also demands that one hit test sends exactly one command.
      EXPECT_EQ(SysCommands, std::vector<WPARAM>{0xF012}) << c.what;
    } else {
      EXPECT_TRUE(SysCommands.empty()) << c.what << " must not drag the window";
    }
  }
}

void DragBy(HWND main, POINT from, int dx, int dy) {
  // Converted once, before the press: the client origin moves with the window, so a later
  // conversion would add the drag's own distance. A drag of (120, 90) passes through (60, 45) on
  // its way.
  POINT start = ScreenPoint(main, from.x, from.y);
  platform_testing::MouseMove(start.x, start.y);
  platform_testing::MouseDown(start.x, start.y);
  platform_testing::MouseMove(start.x + dx / 2, start.y + dy / 2);
  platform_testing::MouseMove(start.x + dx, start.y + dy);
  platform_testing::MouseUp(start.x + dx, start.y + dy);
  platform_testing::PumpMessages();
}

TEST_F(Started, DraggingTheHeaderMovesTheWindowButTheLogoDoesNot) {
  RECT before;
  GetWindowRect(main, &before);
  DragBy(main, {700, 30}, 120, 90);
  RECT after;
  GetWindowRect(main, &after);
  EXPECT_EQ(after.left - before.left, 120);
  EXPECT_EQ(after.top - before.top, 90);
  EXPECT_EQ(SizeOf(main).cx, 1022);

  DragBy(main, {60, 30}, 20, 10);  // stays on the logo
  RECT still;
  GetWindowRect(main, &still);
  // Compared with the place after the first drag, not the original one.
  EXPECT_TRUE(EqualRect(&still, &after)) << "dragging on the logo moved the window";
}

// As on a desktop's title bar: a double click on the bare header maximises, another restores.
TEST_F(Started, DoubleClickOnTheHeaderMaximisesAndRestores) {
  RECT normal = {};
  GetWindowRect(main, &normal);
  POINT bare = ScreenPoint(header, 700, 30);
  // A click and a second press at the same point, with no time passed between them, make the
  // double click. The release is held back to show that the press alone maximises.
  platform_testing::Click(bare.x, bare.y);
  platform_testing::MouseDown(bare.x, bare.y);
  platform_testing::PumpMessages();
  ASSERT_TRUE(IsZoomed(main));
  EXPECT_TRUE(platform_testing::DesktopMaximized(main));
  EXPECT_EQ(SizeOf(main).cx, 1920);
  // The second press began a drag of the window; maximised, the pointer moves it no more.
  platform_testing::MouseMove(bare.x + 30, bare.y + 20);
  platform_testing::MouseUp(bare.x + 30, bare.y + 20);
  platform_testing::PumpMessages();
  RECT zoomed = {};
  GetWindowRect(main, &zoomed);
  EXPECT_EQ(zoomed.left, 0);
  EXPECT_EQ(zoomed.top, 0);

  // Lets the double-click time run out, so the next press is not paired with the earlier ones.
  platform_testing::AdvanceTime(600);
  // The window now sits at the screen's corner, so the same header point has new screen
  // coordinates.
  bare = ScreenPoint(header, 700, 30);
  platform_testing::DoubleClick(bare.x, bare.y);
  platform_testing::PumpMessages();
  EXPECT_FALSE(IsZoomed(main));
  EXPECT_FALSE(platform_testing::DesktopMaximized(main));
  RECT back = {};
  GetWindowRect(main, &back);
  EXPECT_TRUE(EqualRect(&back, &normal));
}

TEST_F(Started, SearchFrameIsARedPillWithRoundEnds) {
  using platform_testing::WindowPixel;
  const COLORREF frameRed = 0x003E3EE3, headerRed = 0x004141EC;
  // The pill spans x 296 to 459 and y 12 to 45 of the header.
  EXPECT_EQ(WindowPixel(header, 296 + 80, 12 + 2), frameRed) << "top edge, middle";
  EXPECT_EQ(WindowPixel(header, 296 + 158, 12 + 16), frameRed) << "right end, middle height";
  EXPECT_EQ(WindowPixel(header, 296 + 2, 12 + 16), frameRed) << "left end, middle height";
  // The pill is 34 high, so its ends are curves of radius about 17. The point (1, 1) lies some 22
  // from the curve's centre at (17, 17) and is outside, while the mid-height points are inside.
  EXPECT_EQ(WindowPixel(header, 296 + 1, 12 + 1), headerRed) << "outside the rounded top-left corner";
  EXPECT_EQ(WindowPixel(header, 296 + 161, 12 + 1), headerRed) << "outside the rounded top-right corner";
  EXPECT_EQ(WindowPixel(header, 296 + 1, 12 + 31), headerRed) << "outside the rounded bottom-left corner";
  EXPECT_EQ(WindowPixel(header, 296 + 170, 12 + 16), headerRed) << "the frame window's hidden right part";
  EXPECT_EQ(WindowPixel(header, 296 + 100, 12 + 20), frameRed) << "the empty edit shows the frame's red";
  // Magnifier: the lens's left side at x 5 of the magnifier, which sits at (6, 4) in the frame.
  EXPECT_EQ(WindowPixel(header, 296 + 6 + 5, 12 + 4 + 11), 0x00D9D9FBu) << "magnifier lens";
}

TEST_F(Started, LogoShowsAWhiteDiscAndTheProductNameInWhite) {
  using platform_testing::WindowPixel;
  EXPECT_EQ(WindowPixel(header, 15 + 8, 15 + 16), 0x00FFFFFFu) << "logo disc";
  EXPECT_EQ(WindowPixel(header, 15 + 2, 15 + 16), 0x004141ECu) << "header red beside the disc";
  // The bounds start at opposite extremes so that the first white pixel sets both.
  int white = 0, left = 15 + 133, right = 0;
  for (int y = 15; y < 48; ++y) {
    for (int x = 15 + 31; x < 15 + 133; ++x) {  // right of the disc
      // Only pure white counts; the blended pixels at the edges of the letters are passed over,
      // which is one reason for the tolerance below.
      if (WindowPixel(header, x, y) != 0x00FFFFFFu) continue;
      ++white;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  // Below, the margins are measured from x 43 and to x 147. Text from 50 to 140 would give 7 on
  // both sides, a difference of 0.
  EXPECT_GT(white, 40) << "the product name is missing";
  // Centred between x 28 of the logo and its right edge: equal margins give or take a few pixels.
  EXPECT_NEAR((left - (15 + 28)) - (15 + 133 - 1 - right), 0, 4)
      << "text spans x " << left << " to " << right;
}

// Changes only the pointer's type; the bytes stay UTF-8. It is needed because the plain literals
// in this file are compared with GBK text.
const char* U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// --- Enter in the search box, against a real service on loopback.

struct SearchService {
  LoopbackServer http;
  // Guards keywords, which the server's thread appends to while the test thread reads.
  std::mutex lock;
  std::vector<std::string> keywords;  // UTF-8, as the service decoded them

  SearchService() {
    http.server.Get("/search", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard<std::mutex> hold(lock);
      keywords.push_back(request.get_param_value("keywords"));
      response.set_content(R"({"result":{"songs":[]}})", "application/json");
    });
    // Redirects the program's requests here, so the service must exist before a search is made.
    ApiBase = http.Host();
  }
  // Returns a copy taken under the lock, so the caller can compare it while the server goes on.
  std::vector<std::string> Seen() {
    std::lock_guard<std::mutex> hold(lock);
    return keywords;
  }
};

class SearchBox : public Started {
 protected:
  void SetUp() override {
    // Created before the shell starts, so that ApiBase already points at it.
    service = std::make_unique<SearchService>();
    Started::SetUp();
    if (IsSkipped()) return;
    edit = WindowAt(header, 296 + 60, 12 + 16);
    // Makes sure the point hit the edit itself and not the frame around it; the click below then
    // gives it the focus that typed keys need.
    ASSERT_EQ(GetDlgCtrlID(edit), SearchEditId);
    ClickAt(edit, 10, 10);
  }
  // Returns the box's bytes in its own encoding. Text beyond 1023 bytes would be cut, far above
  // the 260 used here.
  std::string BoxText() {
    char text[1024] = {};
    GetWindowTextA(edit, text, sizeof text);
    return text;
  }
  // Enter, then the message loop until the search's reply (if any) is in:
  // the request runs on a work item.
  static void PressEnter() {
    platform_testing::PressKey(VK_RETURN);
    // The Enter must be handled first: until then no search is in flight, and the wait below would
    // end at once.
    platform_testing::PumpMessages();
    ASSERT_TRUE(platform_testing::PumpUntil([] { return !SearchInFlight(); }, 20000));
  }
  std::unique_ptr<SearchService> service;
  HWND edit = nullptr;
};

TEST_F(SearchBox, EnterInAnEmptyBoxStartsNoSearch) {
  PressEnter();
  EXPECT_TRUE(service->Seen().empty());
  // The results page must not even be created, which is more than being hidden.
  EXPECT_EQ(LookupWindow(ResultsPageId), nullptr);
}

TEST_F(SearchBox, EnterSearchesOnceWithTheTextAsTypedAndKeepsIt) {
  platform_testing::TypeText(U8(u8" 周杰伦 love "));
  platform_testing::PumpMessages();
  EXPECT_TRUE(service->Seen().empty()) << "typing alone must not search";
  PressEnter();
  EXPECT_EQ(service->Seen(), std::vector<std::string>{U8(u8" 周杰伦 love ")}) << "one search, spaces kept";
  EXPECT_EQ(SearchKeyword, " 周杰伦 love ") << "the keyword is the box's GBK bytes";
  EXPECT_EQ(BoxText(), " 周杰伦 love ") << "the text stays in the box, without the Enter";
}

TEST_F(SearchBox, EditingKeysStillReachTheEdit) {
  platform_testing::TypeText("abc");
  platform_testing::PressKey(VK_BACK);
  platform_testing::PressKey(VK_HOME);
  platform_testing::TypeText("x");
  platform_testing::PumpMessages();
  // Backspace leaves ab, Home goes to the front and x is put there, so both keys must have reached
  // the edit.
  EXPECT_EQ(BoxText(), "xab");
  EXPECT_TRUE(service->Seen().empty());
}

TEST_F(SearchBox, ALongTextSearchesWithItsFirst255BytesOfWholeCharacters) {
  std::string typed;
  for (int i = 0; i < 130; ++i) typed += U8(u8"歌");  // 260 GBK bytes
  platform_testing::TypeText(typed.c_str());
  PressEnter();
  ASSERT_EQ(service->Seen().size(), 1u);
  // 255 bytes hold 127 two-byte characters, 254 bytes in all; the last byte would be half a
  // character.
  EXPECT_EQ(SearchKeyword.size(), 254u) << "127 whole characters; half a character is never sent";
  EXPECT_EQ(BoxText().size(), 260u) << "the box keeps the whole text";
}

TEST(KeywordFromBoxText, CutsAt255BytesOnACharacterBoundary) {
  struct Case {
    std::string text;
    size_t length;
  };
  // With 254 letters the two-byte character would need 256 and is dropped whole; with 253 it ends
  // exactly at 255 and only the x is lost.
  const Case cases[] = {
      {"", 0},
      {std::string(255, 'a'), 255},
      {std::string(300, 'a'), 255},
      {std::string(254, 'a') + "歌", 254},  // the double-byte character would end at byte 256
      {std::string(253, 'a') + "歌x", 255},
      {"a" + std::string(19, '\x81'), 20},  // a short text passes unchanged, even a broken one
  };
  for (const Case& c : cases) {
    std::string keyword = KeywordFromBoxText(c.text);
    EXPECT_EQ(keyword.size(), c.length) << "from " << c.text.size() << " bytes";
    // Whatever the cut, the keyword must be an unchanged beginning of the text.
    EXPECT_EQ(keyword, c.text.substr(0, keyword.size()));
  }
}

}  // namespace
}  // namespace shell_test
