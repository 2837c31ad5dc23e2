// Moved: the hooks are in platform/testing/testing.h (the platform_testing library).
#pragma once
#include "platform/testing/testing.h"
