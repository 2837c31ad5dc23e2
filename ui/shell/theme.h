// The program's own colours and face, named once for every window: the header's
// red marks what is playing, sung, hearted or downloaded, and all text is in one face.
#pragma once
#include "platform/win32_types.h"

constexpr COLORREF AccentRed = RGB(236, 65, 65);
constexpr COLORREF AccentRedHover = RGB(205, 50, 50);  // a red button or heart under the mouse
constexpr char UiFontFace[] = "Microsoft YaHei";
