// What the "我的音乐" pages draw alike, in the results page's style: the
// title, the pill buttons, the column titles above the shared list.
#pragma once
#include <string>
#include "platform/win32.h"

enum PagePill { NoPill = 0, PlayAllPill, WhitePill };

// The page's white face, under everything it draws.
void PaintPageFace(HDC hdc, const RECT& client);
void DrawPageTitle(HDC hdc, const std::string& title, int pageWidth);
void DrawPlayAllPill(HDC hdc, bool hovered);
// The white pill right of "播放全部" with its label.
void DrawWhitePill(HDC hdc, const char* label, bool hovered);
void DrawColumnTitles(HDC hdc, const char* lastTitle, int pageWidth);
// The pill under a page point.
PagePill PillAt(int x, int y, bool hasWhitePill);
// Where the list lies on a page of this size.
RECT ListPlace(int pageWidth, int pageHeight);
// Paints the page's white face and its frame; `lastTitle` heads the last column.
void PaintPageFrame(HWND hwnd, const std::string& title, const char* whitePill, PagePill hovered,
                    const char* lastTitle);
// The list below the column titles, sized with the page.
void PlacePageList(HWND page, HWND list);
// "播放全部": the songs listed in `list` become the queue from the first.
void PlayWholeList(HWND list);
// Follows the pill under the pointer, repainting when it changed.
void TrackPillHover(HWND page, PagePill* hovered, PagePill now);
