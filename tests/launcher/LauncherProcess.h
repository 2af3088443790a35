// Running the launcher for real in a test: under a small debugger loop (so
// its debugger texts can be read without any help from the child), finding
// its windows, and looking at the screen.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace launchertest {

constexpr wchar_t kMutexName[] = L"ZN_SKYLET_SERVER_EXECUTE_ONCE";

// A program started with DEBUG_ONLY_THIS_PROCESS; a thread of its own runs
// the debug loop (the only thread allowed to) and collects the debugger
// texts. Ended by force if it still runs when the object goes. It runs in a
// job of its own, which every process it starts joins: the job's count of
// processes proves whether it started any.
class DebuggedProcess {
public:
    DebuggedProcess(const std::string& program, const std::string& workingFolder);
    ~DebuggedProcess();
    DebuggedProcess(const DebuggedProcess&) = delete;
    DebuggedProcess& operator=(const DebuggedProcess&) = delete;

    bool started() const { return processId_ != 0; }
    DWORD processId() const { return processId_; }
    // True when the process ended within the time.
    bool WaitForExit(DWORD milliseconds);
    DWORD exitCode() const { return exitCode_; }
    std::vector<std::string> texts() const;
    // Processes the job has seen: 1 for the program alone; 0 when unknown.
    DWORD processesInJob() const;

private:
    void DebugLoop(std::string program, std::string workingFolder);

    std::thread thread_;
    HANDLE startedEvent_;
    HANDLE exitedEvent_;
    HANDLE job_;
    std::atomic<DWORD> processId_{0};
    std::atomic<DWORD> exitCode_{STILL_ACTIVE};
    std::atomic<bool> stop_{false};
    mutable std::mutex textsLock_;
    std::vector<std::string> texts_;
};

struct WindowInfo {
    HWND window;
    std::string className;
    std::string title;
    bool visible;
};

// Top-level windows of a process.
std::vector<WindowInfo> ProcessWindows(DWORD processId);
// Polls until the process has a top-level window with this class and title;
// null when none came within the time.
HWND WaitForWindow(DWORD processId, const std::string& className, const std::string& title,
                   DWORD milliseconds);

// The screen's pixels inside `area` (0x00RRGGBB, rows top-down).
std::vector<DWORD> CaptureScreen(const RECT& area);

// The screen inside `area` once it has stopped changing (two shots 100 ms
// apart alike), so that a window of another program that is just opening or
// closing does not count; the last shot when it never settles.
std::vector<DWORD> CaptureSettledScreen(const RECT& area, DWORD milliseconds);

// Lines of the server double's run file, each a run; waits up to
// `milliseconds` for at least `atLeast` complete lines.
std::vector<std::string> ServerRuns(const std::string& folder, size_t atLeast, DWORD milliseconds);
// The value of `key` in one run line ("pid=..|show=..|...").
std::string RunField(const std::string& run, const std::string& key);

bool MutexExists();

}  // namespace launchertest
