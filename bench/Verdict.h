// The verdict line that ends a benchmark for each of its goals: the figure,
// the goal, and "goal met" or by how much it was missed.
#pragma once

#include <cmath>
#include <cstdio>

namespace bench {

// How far a figure above its goal misses it, in tenths of a per cent of the
// goal, rounded up: a figure just above its goal never reads "missed by 0 %".
inline double MissPercent(double measured, double goal) {
    return std::ceil((measured - goal) * 1000.0 / goal) / 10.0;
}

// A goal that the figure must not exceed (a time, a ratio). Returns whether
// it was met. The figure has three decimals, so that one just above its
// goal never reads as the goal itself ("1.10x, goal at most 1.10x").
inline bool PrintVerdict(const char* figure, double measured, double goal, const char* unit) {
    if (measured <= goal) {
        std::printf("verdict: %s: %.3f%s, goal at most %.2f%s: goal met\n", figure, measured, unit, goal, unit);
        return true;
    }
    std::printf("verdict: %s: %.3f%s, goal at most %.2f%s: goal missed by %.1f %%\n", figure, measured, unit, goal,
                unit, MissPercent(measured, goal));
    return false;
}

// A figure for which no goal was set: said, so that no line reads as met.
inline void PrintNoGoal(const char* figure) { std::printf("verdict: %s: no goal set\n", figure); }

}  // namespace bench
