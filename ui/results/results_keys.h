// The results page's list keys.
#pragma once
#include "platform/win32.h"

void OnResultsKey(WPARAM key);
// The 0-based selected row, -1 for none.
int SelectedResult();
