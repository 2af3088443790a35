/*
 * Makes the ANSI command line and working folder from a wide exe path, makes that folder the
 * process's current folder, and starts the program with CreateProcessA, waiting for it to end when
 * asked. A path that does not fit, or a start that fails, shows the error code in a message box
 * and returns 1. Each installer entry point joins a fixed relative path to the suite's program
 * folder and runs it hidden, waiting for it.
 */
#include "setup/engine/DriverInstallers.h"

#include <windows.h>

#include <cstdio>

#include "platform/Handles.h"
#include "platform/Seams.h"
#include "setup/engine/Suite.h"

namespace {

constexpr int kPathBufferSize = MAX_PATH;  // 260 characters with the terminator

using ScopedHandle = platform::KernelHandle;

// Converts into a 260-character ANSI buffer; false when the text does not fit
// (a cut path would name another program or folder).
bool ToAnsiPathBuffer(const UnicodeString& text, char (&buffer)[kPathBufferSize]) {
    // Empty text gives an empty buffer and counts as fitting. With a length of -1 the terminator
    // is converted too, and a buffer that is too small makes the call return 0.
    if (text.empty()) {
        buffer[0] = '\0';
        return true;
    }
    return WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, kPathBufferSize, nullptr, nullptr) != 0;
}

// The part of a path up to and including its last backslash or colon.
UnicodeString FolderPart(const UnicodeString& path) {
    const size_t last = path.find_last_of(L"\\:");
    // "C:\a\b.exe" gives "C:\a\"; a bare name without a separator gives an empty folder.
    return last == UnicodeString::npos ? UnicodeString() : path.substr(0, last + 1);
}

void ShowStartFailure(DWORD errorCode) {
    char text[64];
    std::snprintf(text, sizeof(text), "CreateProcess failed (%d).\n", static_cast<int>(errorCode));
    platform::ShowMessageBoxA(nullptr, text, "Error", MB_OK);
}

void RunDriverInstaller(const wchar_t* relativePath) {
    RunProcess(suite::ProgramFolder() + relativePath, UnicodeString(), true, false);
}

}  // namespace

int RunProcess(UnicodeString exe, UnicodeString params, bool wait, bool show) {
    char commandLine[kPathBufferSize];
    char workingFolder[kPathBufferSize];
    // The params are appended straight after the closing quote, so a caller puts in its own
    // leading space; the whole line must fit 260 characters.
    if (!ToAnsiPathBuffer(L"\"" + exe + L"\"" + params, commandLine) ||
        !ToAnsiPathBuffer(FolderPart(exe), workingFolder)) {
        ShowStartFailure(ERROR_FILENAME_EXCED_RANGE);
        return 1;
    }

    SetCurrentDirectoryA(workingFolder);

    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show ? SW_SHOWNORMAL : SW_HIDE);
    PROCESS_INFORMATION process = {};
    // CreateProcessA may write into the command line, which is why it is a local array and not a
    // constant.
    if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ShowStartFailure(GetLastError());
        return 1;
    }
    const ScopedHandle processHandle(process.hProcess);
    const ScopedHandle threadHandle(process.hThread);

    platform::Pause(200);
    if (wait) {
        WaitForSingleObject(processHandle.get(), INFINITE);
        DWORD exitCode = 0;
        GetExitCodeProcess(processHandle.get(), &exitCode);
    }
    return 0;
}

void InstallIoDriver() { RunDriverInstaller(L"DrvResource\\Io\\ZnIoIns.exe"); }

void InstallBoardDriver() { RunDriverInstaller(L"DrvResource\\QDRV\\qdIns.exe"); }
