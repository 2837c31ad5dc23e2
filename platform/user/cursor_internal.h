/*
 * Lets the test hooks read and clear the handle SetCursor stores.
 */
#pragma once
#include "platform/win32_types.h"

namespace user {

HCURSOR CurrentCursor();
void ResetCursor();

}  // namespace user
