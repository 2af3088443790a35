// Internal consistency check that stays active in release builds. A failure
// writes "Assertion failed: <expression>, file <name>, line <n>" (the source
// file's name without folder and extension) and ends the program.
#pragma once

namespace platform {
[[noreturn]] void AssertionFailed(const char* expression, const char* file, int line);
}

#define VQ_ASSERT(expression) \
    ((expression) ? static_cast<void>(0) : ::platform::AssertionFailed(#expression, __FILE__, __LINE__))
