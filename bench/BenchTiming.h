// Timing of the benchmarks: the median of repeated draws, in milliseconds.
#pragma once

#include <windows.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

// One draw first to warm up (kernel cache, font handles, first window
// messages), then the median of `repeats` timed draws.
inline double MedianMilliseconds(int repeats, const std::function<void()>& draw) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    draw();
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        LARGE_INTEGER start;
        LARGE_INTEGER end;
        QueryPerformanceCounter(&start);
        draw();
        QueryPerformanceCounter(&end);
        times.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                        static_cast<double>(frequency.QuadPart));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace bench
