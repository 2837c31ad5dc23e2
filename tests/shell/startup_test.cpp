/*
 * Checks what start-up builds at several DPIs, how the program ends, and what happens when
 * start-up or a file write fails. Normal cases use the `Started` fixture; failure cases call
 * `StartUp` or `WinMain` themselves, since a window class must be taken before start-up tries to
 * register it. Exit codes are read either from the pending quit after pumping messages or from the
 * return of `RunMessageLoop` or `WinMain`. The write-limit case runs in a forked child, so its
 * changes to the process stay there.
 */
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include "app/session_file.h"
#include "app/window_classes.h"
#include "base/app_identity.h"
#include "shell_fixture.h"
#include "ui/shell/tooltip.h"
#include "ui/shell/window_ids.h"

namespace shell_test {
namespace {

// One row of expected results. Header is relative to the main window, search frame, button group
// and logo to the header, the close button to the group and the edit to the search frame.
struct Geometry {
  int dpi;
  SIZE main;
  RECT header, searchFrame, buttonGroup, closeButton, logo, searchEdit;  // in their parents
};

// Expected sizes at each DPI, from the 96-DPI layout truncated after scaling.
const Geometry Geometries[] = {
    {96,
     {1022, 670},
     {0, 0, 1022, 60},
     {296, 12, 496, 45},
     {832, 15, 1005, 52},
     {140, 0, 177, 37},
     {15, 15, 148, 48},
     {30, 8, 150, 31}},
    {120,
     {1277, 837},
     {0, 0, 1277, 75},
     {370, 15, 620, 56},
     {1040, 18, 1256, 64},
     {175, 0, 221, 46},
     {18, 18, 184, 59},
     {38, 10, 188, 38}},
    {144,
     {1533, 1005},
     {0, 0, 1533, 90},
     {444, 18, 744, 67},
     {1248, 22, 1507, 77},
     {210, 0, 265, 55},
     {22, 22, 221, 71},
     {45, 12, 225, 46}},
};

class StartUpGeometry : public Started, public ::testing::WithParamInterface<Geometry> {
 protected:
  // Replaces the fixture's start at 96 DPI. Calling both would skip the test, because start-up
  // runs once per process.
  void SetUp() override { StartAt(GetParam().dpi); }
};

void ExpectRect(const RECT& got, const RECT& want, const char* what) {
  EXPECT_TRUE(EqualRect(&got, &want))
      << what << " is (" << got.left << "," << got.top << ")-(" << got.right << "," << got.bottom
      << "), expected (" << want.left << "," << want.top << ")-(" << want.right << "," << want.bottom << ")";
}

TEST_P(StartUpGeometry, CreatesTheShellWindowsScaledForTheDisplay) {
  const Geometry& g = GetParam();
  SIZE size = SizeOf(main);
  EXPECT_EQ(size.cx, g.main.cx);
  EXPECT_EQ(size.cy, g.main.cy);
  RECT client;
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, g.main.cx) << "the whole window is client area";
  EXPECT_EQ(client.bottom, g.main.cy);
  EXPECT_TRUE(IsWindowVisible(main));
  // Masks first, so style bits outside this value may be set or clear.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(main, GWL_STYLE)) & 0x12CF0000u, 0x12CF0000u);

  ASSERT_NE(header, nullptr);
  ASSERT_NE(group, nullptr);
  ExpectRect(RectIn(header, main), g.header, "header");
  ExpectRect(RectIn(group, header), g.buttonGroup, "button group");
  // `WindowAt` finds the topmost window at a point, so the probe must miss the frame's children: 3
  // pixels down lies above the edit, which starts at 8 or lower.
  HWND frame = WindowAt(header, g.searchFrame.left + 40, g.searchFrame.top + 3);
  ASSERT_NE(frame, header) << "no search frame in the header";
  ExpectRect(RectIn(frame, header), g.searchFrame, "search frame");
  HWND edit = WindowAt(frame, g.searchEdit.left + 5, g.searchEdit.top + 5);
  ExpectRect(RectIn(edit, frame), g.searchEdit, "search edit");
  EXPECT_EQ(GetDlgCtrlID(edit), 23);
  HWND logo = WindowAt(header, g.logo.left + 1, g.logo.top + 1);
  ExpectRect(RectIn(logo, header), g.logo, "logo");
  HWND close = WindowAt(group, g.closeButton.left + 5, 5);
  ExpectRect(RectIn(close, group), g.closeButton, "close button");

  HWND tooltip = LookupWindow(TooltipId);
  ASSERT_NE(tooltip, nullptr);
  EXPECT_FALSE(IsWindowVisible(tooltip)) << "the tooltip starts hidden";
  EXPECT_EQ(SizeOf(tooltip).cx, 0);
  EXPECT_EQ(LookupWindow(ResultsPageId), nullptr) << "no results page before the first search";
}

// Each DPI becomes a test of its own, named by the number, so each can get the fresh process that
// start-up needs.
INSTANTIATE_TEST_SUITE_P(Dpi, StartUpGeometry, ::testing::ValuesIn(Geometries),
                         [](const auto& info) { return std::to_string(info.param.dpi); });

TEST_F(Started, MainWindowCarriesTheProductName) {
  char caption[32] = {};
  GetWindowTextA(main, caption, sizeof caption);
  EXPECT_STREQ(caption, "Sonabri");
  EXPECT_STREQ(AppTitle, "Sonabri");
  EXPECT_TRUE(platform_testing::MessageBoxes().empty()) << "a clean start shows no box";
  int code;
  EXPECT_FALSE(QuitRequested(&code));
}

TEST_F(Started, ClosingTheMainWindowEndsWithExitCodeZero) {
  PostMessageA(main, WM_CLOSE, 0, 0);
  platform_testing::PumpMessages();
  // Starts at -1 so that the 0 checked below can only come from the quit request.
  int code = -1;
  ASSERT_TRUE(QuitRequested(&code)) << "destroying the main window must end the loop";
  EXPECT_EQ(code, 0);
}

// SIGTERM, SIGINT and SIGHUP reach the loop as the session's quit request.
TEST_F(Started, SessionQuitEndsTheLoopWithExitCodeZero) {
  // The request has to be pending before the loop starts; with nothing pending the loop returns 1,
  // as the next test shows.
  platform_testing::RequestQuit();
  EXPECT_EQ(RunMessageLoop(), 0);
}

// The headless display with nothing pending can deliver nothing more, as a lost display.
TEST_F(Started, LostDisplayEndsTheLoopWithExitCodeOne) { EXPECT_EQ(RunMessageLoop(), 1); }

TEST_F(Started, AltF4EndsWithExitCodeZero) {
  // Alt is held down across the F4 press, as the pair closes the window only when they overlap.
  platform_testing::KeyDown(VK_MENU);
  platform_testing::PressKey(VK_F4);
  platform_testing::KeyUp(VK_MENU);
  platform_testing::PumpMessages();
  int code = -1;
  ASSERT_TRUE(QuitRequested(&code));
  EXPECT_EQ(code, 0);
}

LRESULT CALLBACK RefuseCreation(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Returning FALSE for WM_NCCREATE makes CreateWindowEx give up and return null, which is how a
  // test forces the window to fail.
  if (msg == WM_NCCREATE) return FALSE;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void RegisterFirst(const char* className, WNDPROC proc) {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  // The same instance handle that start-up is given, so that the two registrations of the name
  // collide.
  wc.hInstance = TestInstance();
  wc.lpszClassName = className;
  ASSERT_NE(RegisterClassExA(&wc), 0);
}

// A class taken before start-up cannot be registered again: one box, start-up
// goes on, and the pending quit ends the program with code 0 at the first message.
TEST(StartUpFailure, ClassRegistrationFailureShowsOneBoxAndEndsAfterStartUp) {
  RegisterFirst("LMENU_scroll", DefWindowProcA);
  ASSERT_TRUE(StartUp(TestInstance()));
  EXPECT_NE(LookupWindow(HeaderId), nullptr) << "start-up completes after the box";
  const auto& boxes = platform_testing::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "窗口类注册失败!");
  EXPECT_EQ(boxes[0].caption, "错误!");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONWARNING));
  // A loop with nothing pending would return 1; 0 shows that the quit was already waiting.
  EXPECT_EQ(RunMessageLoop(), 0);
}

TEST(StartUpFailure, MainWindowFailureShowsBothBoxesAndBuildsNothing) {
  // WinMain reads the session file: a private state folder, never the user's.
  char state[] = "/tmp/sonabri-state-XXXXXX";
  ASSERT_NE(mkdtemp(state), nullptr);
  setenv("XDG_STATE_HOME", state, 1);
  // One step causes both failures: the name is taken, so registering fails, and creating the
  // window then uses this class, whose procedure refuses.
  RegisterFirst("Mainwin", RefuseCreation);
  EXPECT_EQ(WinMain(TestInstance(), nullptr, nullptr, 0), 0);
  const auto& boxes = platform_testing::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "窗口类注册失败!");
  EXPECT_EQ(boxes[1].text, "窗口创建失败!");
  EXPECT_EQ(boxes[1].caption, "错误!");
  EXPECT_EQ(LookupWindow(MainWindowId), nullptr);
  EXPECT_EQ(LookupWindow(HeaderId), nullptr);
  EXPECT_EQ(LookupWindow(TooltipId), nullptr);
  rmdir(state);
}

// Past `ulimit -f` a write fails and the program goes on: the session's
// write here, as the store's and GStreamer's registry's would.
TEST(StartUpFailure, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram) {
  char state[] = "/tmp/sonabri-state-XXXXXX";
  ASSERT_NE(mkdtemp(state), nullptr);
  // Forked because the file size limit cannot be raised again once its hard value is lowered,
  // unless the process is privileged, and because a fatal signal should end only the child.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("XDG_STATE_HOME", state, 1);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    RegisterFirst("Mainwin", RefuseCreation);
    // Runs before the write, since SIGXFSZ ends a process by default: the program's own start has
    // to have changed that for the write to fail with an error instead. The refused window makes
    // it return at once.
    WinMain(TestInstance(), nullptr, nullptr, 0);
    SessionRecord big;
    Song song;
    song.id = 1;
    song.title = std::string(100, 'x');
    // The titles alone come to 200 * 100 = 20,000 characters, well past the limit of 4096 bytes.
    big.queue.resize(200, song);
    big.current = 0;
    // `_exit` leaves without running the exit handlers copied from the parent. The code is 0 when
    // the write failed, as wanted, and 2 when it succeeded.
    _exit(WriteSessionFile(SessionPath(), big) ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Checked apart from the exit code, so a death by signal is told from a write that went through.
  EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write past the limit did not fail";
  std::filesystem::remove_all(state);
}

}  // namespace
}  // namespace shell_test
