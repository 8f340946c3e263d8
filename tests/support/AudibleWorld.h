#pragma once
// AudibleWorld lives with TestWorld: one harness, silent or listening.
#include "support/TestWorld.h"
