// The settings page: the listener's choices, written to the settings file as
// they are made. One page window ("SettingsPage") that draws and answers its
// rows itself, and the folder chooser it opens ("FolderChooser").
#pragma once
#include <string>
#include <vector>

#include "platform/win32.h"
#include "ui/settings/settings_geometry.h"
#include "ui/settings/settings_rows.h"

constexpr char SettingsPageClass[] = "SettingsPage";
constexpr char FolderChooserClass[] = "FolderChooser";
constexpr char LockedNote[] = "由环境变量设置";

// While the service scans, the page asks again this often.
constexpr UINT_PTR ServiceStatusTimer = 58;
constexpr UINT ServiceStatusPeriodMs = 500;

struct SettingsPageState {
  std::vector<SettingsRow> rows;
  ServiceView service;
  WPARAM serviceTicket = 0;  // a reply of an older request is dropped
  int scrollY = 0;
  int targetY = 0;  // where the smooth scroll is heading
  bool barHot = false;
  bool draggingBar = false;
  int grabY = 0;
  RowPart held;  // a slider or band under the held button
  int hoverRow = -1;
};

SettingsPageState* PageState(HWND page);

// A click on a part: the key it stands for is written (nothing for a locked row).
void ClickPart(HWND page, const RowPart& part, int x, int y);
// The held slider or band follows the pointer (page coordinates).
void DragPart(HWND page, const RowPart& part, int x, int y);
// The chooser picked `folder` (UTF-8) for the row's key.
void FolderChosen(HWND page, const char* key, const std::string& folder);

void PaintSettingsPage(HWND page);
// Asks the local music service `path` (/library/status or /library/rescan) for the page.
void AskService(HWND page, const char* path);
// WM_LIBRARY_STATUS: what the service said.
void ServiceAnswered(HWND page, WPARAM ticket, LPARAM reply);

// The folder chooser over the page: starts at `start` (UTF-8) and tells the page
// FolderChosen for `key` when the listener picks one. Null when it is already open.
HWND OpenFolderChooser(HWND page, const char* key, const std::string& start);
// The chooser open now, or null.
HWND OpenedFolderChooser();
// The folder the chooser shows now (UTF-8), for tests; empty without one.
std::string ChooserFolder(HWND chooser);

// The listens' section (settings_listens.cpp) follows the listens' events while the page lives.
constexpr UINT_PTR ListensPlaceTimer = 59;  // posted when the secret store's place is known
void WatchListens(HWND page);
void UnwatchListens(HWND page);
// A pill or field of the section was clicked (None: show again).
void ListensAction(HWND page, RowAction action);
// WM_CHAR while the token field takes keys; false when it does not.
bool ListensTyped(HWND page, WPARAM ch);

LRESULT CALLBACK SettingsPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK FolderChooserProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
