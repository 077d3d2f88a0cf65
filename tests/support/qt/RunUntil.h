#pragma once
#include <functional>

// Runs the event loop until the condition holds; false after the limit (generous, so that a
// broken test fails instead of hanging, and a loaded machine does not fail a good one).
bool RunUntil(const std::function<bool()>& condition, int limitMs = 60000);
