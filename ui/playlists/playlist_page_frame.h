// What the two playlist pages draw alike, in the "我的音乐" pages' style.
#pragma once
#include <string>

#include "platform/win32.h"

enum PlaylistPill { NoPlaylistPill = 0, RedPlaylistPill, WhitePlaylistPill };

int PlaylistPageMargin();
int PlaylistPillBottom();
void PaintPlaylistFace(HDC hdc, const RECT& client);
void DrawPlaylistTitle(HDC hdc, const std::string& title, int pageWidth);
// The red pill (with a play sign when `playSign`) and, when `white`, the white one beside it.
void DrawPlaylistPills(HDC hdc, const char* red, bool playSign, const char* white);
PlaylistPill PlaylistPillAt(int x, int y, bool hasWhite);
void DrawPlaylistText(HDC hdc, const std::string& text, RECT box, COLORREF color, int height, int weight,
                      UINT flags);
