// Start-up time of the installer window against a plain Win32 program:
// from the start of the process to its main window shown and painted, both
// under the same warm wineserver, taking turns so that both see the same
// machine. tools/bench-startup stages the demo suite and runs this.
//
//   StartupBench RUNS PLAIN_PROGRAM SETUP_PROGRAM
//
// SETUP_PROGRAM is started with -i (never without an argument: that is the
// silent uninstall). Prints the median and the fastest of RUNS starts each,
// after one start of each that is not counted.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/WindowWatch.h"

namespace {

// One start to the window shown; negative when the program failed.
double TimeStart(const std::wstring& commandLine, std::wstring* error) {
    const double start = bench::NowMs();
    bench::StartedProgram program = bench::StartProgram(commandLine);
    if (!program.process) {
        *error = program.error;
        return -1;
    }
    const bench::ShownWindow shown = bench::WaitForMainWindow(program, bench::WindowWait());
    const double ms = bench::NowMs() - start;
    if (shown.window == nullptr) {
        *error = shown.error;
        TerminateProcess(program.process.get(), 1);
        WaitForSingleObject(program.process.get(), 5000);
        return -1;
    }
    if (!bench::CloseWindowAndWait(shown.window, 10000, error)) {
        return -1;
    }
    return ms;
}

struct Series {
    const wchar_t* what;
    std::wstring commandLine;
    std::vector<double> times;
};

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fwprintf(stderr, L"usage: StartupBench RUNS PLAIN_PROGRAM SETUP_PROGRAM\n");
        return 2;
    }
    const int runs = std::max(1, _wtoi(argv[1]));
    Series series[] = {
        {L"plain popup 745 x 545 with a list view, start to window shown", L"\"" + std::wstring(argv[2]) + L"\"", {}},
        {L"Setup.exe -i on the demo suite, start to main window shown", L"\"" + std::wstring(argv[3]) + L"\" -i", {}},
    };
    for (int round = 0; round <= runs; ++round) {
        for (Series& s : series) {
            std::wstring error;
            const double ms = TimeStart(s.commandLine, &error);
            if (ms < 0) {
                std::fwprintf(stderr, L"StartupBench: %ls: %ls\n", s.commandLine.c_str(), error.c_str());
                return 1;
            }
            if (round > 0) {  // the first round only warms the caches
                s.times.push_back(ms);
            }
        }
    }
    for (const Series& s : series) {
        std::wprintf(L"%ls: median %.1f ms, fastest %.1f ms\n", s.what, Median(s.times),
                     *std::min_element(s.times.begin(), s.times.end()));
    }
    std::wprintf(L"Setup.exe -i / plain program, medians: %.2f (goal: at most 1.50)\n",
                 Median(series[1].times) / Median(series[0].times));
    return 0;
}
