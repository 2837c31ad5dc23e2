// The window classes registered at start-up.
#pragma once
#include "platform/win32.h"

// Registers the ten classes in order; a failure shows its box and start-up goes on.
void RegisterWindowClasses(HINSTANCE instance);
