// The one header the player's code includes for the platform: the Win32 subset
// Sonabri uses, provided on Linux by this folder.
#pragma once
#include "platform/win32_types.h"
#include "platform/user/user.h"
#include "platform/gdi/gdi.h"
#include "platform/codepage/codepage.h"
#include "platform/mci/mci.h"
