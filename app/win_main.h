// The program's entry point, split so tests can run start-up without the loop.
#pragma once
#include "platform/win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

// Start-up up to the first paint; false when the main window could not be created.
bool StartUp(HINSTANCE instance);

// Runs until the quit message and returns its code; 1 when the display is lost.
int RunMessageLoop();
