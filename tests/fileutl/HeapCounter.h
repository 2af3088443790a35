// Counts the bytes held through operator new in this test program, so tests
// can tell what a piece of code keeps alive while it runs.
#pragma once

#include <cstddef>

namespace heapcount {

std::size_t LiveBytes();
// Highest LiveBytes() since the last ResetPeak().
std::size_t PeakBytes();
void ResetPeak();

}  // namespace heapcount
