// Start-up time of the installer window against two yardsticks: from the
// start of the process to its main window shown and painted, all under the
// same warm wineserver, taking turns so that all see the same machine. The
// yardsticks are a plain Win32 popup with a list view, and the floor
// program, which takes only the steps the installer window must take before
// it shows. With the window shown, the peak working set of each process is
// read as well. tools/bench-startup stages the demo suite and runs this.
//
//   StartupBench RUNS PLAIN_PROGRAM FLOOR_PROGRAM SETUP_PROGRAM
//
// SETUP_PROGRAM is started with -i (never without an argument: that is the
// silent uninstall). Prints the median and the fastest of RUNS starts each,
// after one start of each that is not counted, the ratios of the medians and
// a verdict on each goal.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/Verdict.h"
#include "bench/WindowWatch.h"

namespace {

struct Start {
    double ms = -1;         // to the window shown; negative when the program failed
    double peakMb = 0;      // the peak working set with the window shown
};

Start TimeStart(const std::wstring& commandLine, std::wstring* error) {
    Start result;
    const double start = bench::NowMs();
    bench::StartedProgram program = bench::StartProgram(commandLine);
    if (!program.process) {
        *error = program.error;
        return result;
    }
    const bench::ShownWindow shown = bench::WaitForMainWindow(program, bench::WindowWait());
    const double ms = bench::NowMs() - start;
    if (shown.window == nullptr) {
        *error = shown.error;
        TerminateProcess(program.process.get(), 1);
        WaitForSingleObject(program.process.get(), 5000);
        return result;
    }
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(program.process.get(), &counters, sizeof(counters))) {
        result.peakMb = static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
    }
    if (!bench::CloseWindowAndWait(shown.window, 10000, error)) {
        return result;
    }
    result.ms = ms;
    return result;
}

struct Series {
    const wchar_t* what;
    std::wstring commandLine;
    std::vector<double> times;
    std::vector<double> peaks;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The verdict on a ratio that must stay at most `goal`, worded as
// bench/Verdict.h words it (this program writes wide text only).
void PrintVerdict(const wchar_t* what, double ratio, double goal) {
    if (ratio <= goal) {
        std::wprintf(L"verdict: %ls: %.3fx, goal at most %.2fx: goal met\n", what, ratio, goal);
    } else {
        std::wprintf(L"verdict: %ls: %.3fx, goal at most %.2fx: goal missed by %.1f %%\n", what, ratio, goal,
                     bench::MissPercent(ratio, goal));
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) {
        std::fwprintf(stderr, L"usage: StartupBench RUNS PLAIN_PROGRAM FLOOR_PROGRAM SETUP_PROGRAM\n");
        return 2;
    }
    const int runs = std::max(1, _wtoi(argv[1]));
    Series series[] = {
        {L"plain popup 745 x 545 with a list view, start to window shown", L"\"" + std::wstring(argv[2]) + L"\"", {}, {}},
        {L"floor program of the prescribed steps, start to window shown", L"\"" + std::wstring(argv[3]) + L"\"", {}, {}},
        {L"Setup.exe -i on the demo suite, start to main window shown", L"\"" + std::wstring(argv[4]) + L"\" -i", {}, {}},
    };
    for (int round = 0; round <= runs; ++round) {
        for (Series& s : series) {
            std::wstring error;
            const Start start = TimeStart(s.commandLine, &error);
            if (start.ms < 0) {
                std::fwprintf(stderr, L"StartupBench: %ls: %ls\n", s.commandLine.c_str(), error.c_str());
                return 1;
            }
            if (round > 0) {  // the first round only warms the caches
                s.times.push_back(start.ms);
                s.peaks.push_back(start.peakMb);
            }
        }
    }
    for (const Series& s : series) {
        std::wprintf(L"%ls: median %.1f ms, fastest %.1f ms\n", s.what, Median(s.times),
                     *std::min_element(s.times.begin(), s.times.end()));
    }
    const wchar_t* names[] = {L"plain popup", L"floor program", L"Setup.exe -i"};
    for (int i = 0; i < 3; ++i) {
        std::wprintf(L"peak working set of the %ls, window shown: median %.1f MB\n", names[i], Median(series[i].peaks));
    }
    const double setup = Median(series[2].times);
    PrintVerdict(L"Setup.exe -i / floor program, median start", setup / Median(series[1].times), 1.10);
    PrintVerdict(L"Setup.exe -i / plain program, median start", setup / Median(series[0].times), 1.50);
    PrintVerdict(L"Setup.exe -i / floor program, median peak working set",
                 Median(series[2].peaks) / Median(series[1].peaks), 1.05);
    return 0;
}
