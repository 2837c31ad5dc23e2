// Code-page conversion: CP_ACP is GBK (CP936), as on a Chinese Windows system.
#pragma once
#include "platform/win32_types.h"

// A first byte of a two-byte GBK character (the ANSI code page).
BOOL IsDBCSLeadByte(BYTE byte);

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR target,
                        int targetLength);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR target,
                        int targetLength, LPCSTR defaultChar, LPBOOL usedDefault);
