// What tests reach of the headless display beyond the driver table.
#pragma once
#include "platform/backend/backend.h"

namespace backend::headless {

void Inject(Event event);
void AdvanceClock(DWORD ms);
DWORD Clock();
int Sleeps();  // how many times the program waited for events
void SetDpi(int dpi);
void SetDisplaySize(int width, int height);
Cursor CurrentCursor();
bool Maximized(NativeWindow window);  // as the driver last told the window manager
void Reset();

}  // namespace backend::headless
