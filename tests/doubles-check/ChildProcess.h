// A program started by a test and ended by its handle when the test is over.
#pragma once

#include <windows.h>

#include <string>

namespace doublestest {

class ChildProcess {
public:
    // Starts the command line; started() tells whether it runs.
    explicit ChildProcess(const std::string& commandLine) {
        std::string line = commandLine;
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            CloseHandle(info.hThread);
            process_ = info.hProcess;
            pid_ = info.dwProcessId;
        } else {
            error_ = GetLastError();
            commandLine_ = commandLine;
        }
    }
    ~ChildProcess() {
        if (!process_) return;
        if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_, 99);
            WaitForSingleObject(process_, 5000);
        }
        CloseHandle(process_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return process_ != nullptr; }
    // Why it did not start, for a failure message ("" when it started).
    std::string StartFailure() const {
        if (started()) return std::string();
        return "CreateProcess of " + commandLine_ + " failed with error " + std::to_string(error_);
    }
    DWORD pid() const { return pid_; }
    HANDLE handle() const { return process_; }
    // True when it ended within waitMs.
    bool WaitForEnd(DWORD waitMs) const { return WaitForSingleObject(process_, waitMs) == WAIT_OBJECT_0; }
    DWORD ExitCode() const {
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process_, &code);
        return code;
    }

private:
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
    DWORD error_ = 0;
    std::string commandLine_;
};

}  // namespace doublestest
