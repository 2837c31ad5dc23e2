/*
 * Fills in one WNDCLASSEXA for each kind of window and registers it, tying a class name to the
 * procedure that serves it. MakeClass sets the shared fields and the result goes to
 * RegisterClassChecked, directly except for the main and mini player classes, which first get
 * icons. Windows are created by these names, so registration has to come before the first
 * CreateWindowEx that uses one. A failed registration does not stop the sequence: the remaining
 * classes are still tried, and the quit request waits for a message loop.
 */
#include "app/window_classes.h"
#include "base/app_identity.h"
#include "base/picture_path.h"
#include "ui/desklyrics/desk_lyrics.h"
#include "ui/footer/footer.h"
#include "ui/lyrics/lyrics_page.h"
#include "ui/menu/left_menu.h"
#include "ui/mini/mini_player.h"
#include "ui/mymusic/my_music_pages.h"
#include "ui/playlists/playlist_pages.h"
#include "ui/podcasts/podcasts_page.h"
#include "ui/queue/queue_panel.h"
#include "ui/shell/page_note.h"
#include "ui/shell/song_list.h"
#include "ui/results/results_page.h"
#include "ui/settings/settings_page.h"
#include "ui/shell/header.h"
#include "app/main_window.h"
#include "ui/shell/theme.h"

static const char ProgramIconPath[] = "./res/ico/sonabri_logoS.ico";
// Sizes 0, 0 without LR_DEFAULTSIZE keep the icon's own size. The string from PicturePath is a
// temporary that lives until LoadImageA returns. A file that can't be loaded gives null, and the
// class then falls back to the system's default icon.
static HICON LoadProgramIcon() {
  return static_cast<HICON>(
      LoadImageA(nullptr, PicturePath(ProgramIconPath).c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
}

// A class with the common fields; `background` < 0 means no background brush.
static WNDCLASSEXA MakeClass(HINSTANCE instance, const char* name, WNDPROC proc, UINT style,
                             long background) {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof(WNDCLASSEXA);
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // A COLORREF is 0x00BBGGRR, so no RGB colour is negative and -1 is free to mean none: RGB(49,
  // 193, 228) is 0xE4C131, or 14991665. Each call makes a new brush, which belongs to the class
  // once it is registered. With a null brush the default erase paints nothing.
  wc.hbrBackground = background < 0 ? nullptr : CreateSolidBrush(static_cast<COLORREF>(background));
  wc.lpszClassName = name;
  return wc;
}

void RegisterWindowClasses(HINSTANCE instance) {
  WNDCLASSEXA mainClass = MakeClass(instance, "Mainwin", MainWindowProc,
                                    CS_HREDRAW | CS_VREDRAW | CS_PARENTDC, RGB(255, 255, 255));
  mainClass.hIcon = LoadProgramIcon();
  mainClass.hIconSm = LoadProgramIcon();
  RegisterClassChecked(mainClass);
  // CS_DBLCLKS is what makes a window receive WM_LBUTTONDBLCLK; without it a quick second click is
  // just another button-down.
  RegisterClassChecked(MakeClass(instance, "myhead", HeaderProc, CS_DBLCLKS, AccentRed));
  RegisterClassChecked(MakeClass(instance, "myfoot", FooterProc, 0, RGB(49, 193, 228)));
  RegisterClassChecked(MakeClass(instance, "Lmenu", LeftMenuProc, 0, RGB(255, 255, 255)));
  RegisterClassChecked(MakeClass(instance, "MainIndex_Btn", MainIndexButtonProc, 0, RGB(255, 255, 255)));
  RegisterClassChecked(MakeClass(instance, "myMusicItem_Btn", MyMusicButtonProc, 0, RGB(255, 255, 255)));
  RegisterClassChecked(MakeClass(instance, "LMENU_scroll", DefWindowProcA, 0, -1));
  RegisterClassChecked(MakeClass(instance, "Edit_out_class", SearchFrameProc, 0, RGB(227, 62, 62)));
  RegisterClassChecked(MakeClass(instance, "myOP_Btn_Class", ButtonGroupProc, 0, AccentRed));
  RegisterClassChecked(MakeClass(instance, "WhiteBackgroundClass", ResultsPageProc, 0, RGB(255, 255, 255)));
  RegisterClassChecked(MakeClass(instance, "HeartsPage", HeartsPageProc, 0, -1));
  RegisterClassChecked(MakeClass(instance, "RecentPage", RecentPageProc, 0, -1));
  RegisterClassChecked(MakeClass(instance, "FmPage", FmPageProc, 0, -1));
  RegisterClassChecked(MakeClass(instance, "NotOfferedPage", NotOfferedPageProc, 0, -1));
  RegisterClassChecked(MakeClass(instance, "DownloadsPage", DownloadsPageProc, 0, -1));
  RegisterClassChecked(MakeClass(instance, SettingsPageClass, SettingsPageProc, 0, -1));
  RegisterClassChecked(MakeClass(instance, FolderChooserClass, FolderChooserProc, 0, -1));
  RegisterClassChecked(MakeClass(instance, "CollectionPage", CollectionPageProc, CS_DBLCLKS, -1));
  RegisterClassChecked(MakeClass(instance, "PlaylistPage", PlaylistPageProc, 0, -1));
  RegisterClassChecked(MakeClass(instance, "PodcastsPage", PodcastsPageProc, CS_DBLCLKS, -1));
  RegisterClassChecked(MakeClass(instance, "SongList", SongListProc, CS_DBLCLKS, -1));
  RegisterClassChecked(MakeClass(instance, "QueuePanel", QueuePanelProc, 0, -1));
  RegisterClassChecked(MakeClass(instance, "PageNote", PageNoteProc, 0, -1));
  RegisterClassChecked(MakeClass(instance, LyricsPageClass, LyricsPageProc, 0, -1));
  WNDCLASSEXA miniClass = MakeClass(instance, MiniPlayerClass, MiniPlayerProc, CS_DBLCLKS, -1);
  // Both classes share the main class's icon handles, so those must be loaded before this point
  // and not destroyed while either class is in use.
  miniClass.hIcon = mainClass.hIcon;
  miniClass.hIconSm = mainClass.hIconSm;
  RegisterClassChecked(miniClass);
  RegisterClassChecked(MakeClass(instance, DeskLyricsClass, DeskLyricsProc, 0, DeskLyricsKey));
}
