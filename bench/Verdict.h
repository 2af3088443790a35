// The verdict line that ends a benchmark for each of its goals: the figure,
// the goal, and "goal met" or by how much it was missed.
#pragma once

#include <cmath>
#include <cstdio>

namespace bench {

// A goal that the figure must not exceed (a time, a ratio). Returns whether
// it was met; a miss is given in whole per cent of the goal, rounded up, so
// that a figure just above its goal never reads "missed by 0 %".
inline bool PrintVerdict(const char* figure, double measured, double goal, const char* unit) {
    if (measured <= goal) {
        std::printf("verdict: %s: %.2f%s, goal at most %.2f%s: goal met\n", figure, measured, unit, goal, unit);
        return true;
    }
    const double percent = std::ceil((measured - goal) * 100.0 / goal);
    std::printf("verdict: %s: %.2f%s, goal at most %.2f%s: goal missed by %.0f %%\n", figure, measured, unit, goal,
                unit, percent);
    return false;
}

// A figure for which no goal was set: said, so that no line reads as met.
inline void PrintNoGoal(const char* figure) { std::printf("verdict: %s: no goal set\n", figure); }

}  // namespace bench
