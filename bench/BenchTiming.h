// Timing of the benchmarks: the median of repeated draws, in milliseconds.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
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

// The medians of two draws timed in turn, so that both see the same load of
// the machine and their ratio holds when it changes; one draw of each first.
// `untimed`, when given, runs before each draw of `first` without being timed.
inline std::pair<double, double> PairedMedianMilliseconds(int repeats, const std::function<void()>& first,
                                                          const std::function<void()>& second,
                                                          const std::function<void()>& untimed = {}) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    if (untimed) untimed();
    first();
    second();
    const auto time = [&frequency](const std::function<void()>& draw) {
        LARGE_INTEGER start;
        LARGE_INTEGER end;
        QueryPerformanceCounter(&start);
        draw();
        QueryPerformanceCounter(&end);
        return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
               static_cast<double>(frequency.QuadPart);
    };
    std::vector<double> firstTimes;
    std::vector<double> secondTimes;
    for (int i = 0; i < repeats; ++i) {
        if (untimed) untimed();
        firstTimes.push_back(time(first));
        secondTimes.push_back(time(second));
    }
    std::sort(firstTimes.begin(), firstTimes.end());
    std::sort(secondTimes.begin(), secondTimes.end());
    return {firstTimes[firstTimes.size() / 2], secondTimes[secondTimes.size() / 2]};
}

}  // namespace bench
