/*
 * Closes the suite's running programs before a run, places a lock file in the suite's data folder
 * with its deletion scheduled for restart, and writes the two install records to the suite's
 * registry key. CloseRunningSuite first sends each listed window its own close message, pausing
 * after each, then scans every process through ListProcessIds and ProcessModuleName. The folder
 * functions all derive from CacheFolderPath, and CreateLockFile must be handed the folder the
 * run's preparation returned.
 */
#include "setup/engine/RunSteps.h"

#include <psapi.h>
#include <shlwapi.h>

#include <cstdio>

#include "platform/Handles.h"
#include "platform/Seams.h"
#include "setup/engine/CacheFolder.h"
#include "setup/engine/SetupManager.h"
#include "setup/engine/Suite.h"
#include "system/WinRegistry.h"

namespace {

// Pause after each answered close message, before the next window or the process scan.
const DWORD kSuiteWindowPauseMs = 3000;
// How long the main program's process may take to end during the process scan; still running
// afterwards fails the close.
const DWORD kMainProgramWaitMs = 10000;
// Device code passed unchanged to the library's status function.
const DWORD kWmiDeviceCode = 0xA0000000;

using ScopedHandle = platform::KernelHandle;

// The suite's programs, asked to close in this order.
struct SuiteWindow {
    const char* className;
    const char* title;
    UINT message;
};
const SuiteWindow kSuiteWindows[] = {
    {"TMainForm", "KorvaneIIITarsel", WM_USER + 1},
    {"TMainForm", "EcorShortCut", WM_USER + 1001},
    {"TMainForm", "Splash", WM_USER + 1000},
};

}  // namespace

// ---- closing the suite's programs -----------------------------------------

bool CloseRunningSuite(DWORD messageTimeoutMs) {
    for (const SuiteWindow& row : kSuiteWindows) {
        const HWND window = FindWindowA(row.className, row.title);
        // Windows are matched by both class name and title; a window not found is skipped, not a
        // failure.
        if (window == nullptr) continue;
        // The first window that fails to close ends the run at once; later rows are not tried.
        if (!AskSuiteWindowToClose(window, row.message, messageTimeoutMs)) return false;
        platform::Pause(kSuiteWindowPauseMs);
    }

    std::vector<DWORD> ids;
    if (!ListProcessIds(ids)) return false;
    for (const DWORD id : ids) {
        // Id 0 is the System Idle Process, which cannot be opened.
        if (id == 0) continue;
        ScopedHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, id));
        // Processes this run may not open are skipped.
        if (!process) continue;
        const std::wstring name = ProcessModuleName(process.get());
        if (name == suite::kCoreProgramFileW) {
            if (platform::WaitForObject(process.get(), kMainProgramWaitMs) != WAIT_OBJECT_0) return false;
        } else if (name == L"EcorShortcut.exe") {
            // This program is not waited for: finding it running fails at once.
            return false;
        }
    }
    return true;
}

bool AskSuiteWindowToClose(HWND window, UINT message, DWORD timeoutMs) {
    DWORD_PTR answer = 0;
    // A program that does not answer would hold the run for good.
    if (SendMessageTimeoutA(window, message, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &answer)) return true;
    const DWORD error = GetLastError();
    // SMTO_ABORTIFHUNG fails fast on a hung program; a timeout, or a failure while the window
    // still exists, reports the program as not closed.
    return error != ERROR_TIMEOUT && !IsWindow(window);
}

bool ListProcessIds(std::vector<DWORD>& ids, size_t initialCount) {
    // A zero count would give a zero-size buffer, so at least one slot is used.
    ids.assign(initialCount == 0 ? 1 : initialCount, 0);
    for (;;) {
        DWORD bytes = 0;
        const DWORD size = static_cast<DWORD>(ids.size() * sizeof(DWORD));
        if (!EnumProcesses(ids.data(), size, &bytes)) return false;
        // A full buffer may have cut the list: ask again with more room.
        if (bytes < size) {
            // Trims to the ids actually written: 300 ids returned in 1024 slots leave a vector of
            // 300.
            ids.resize(bytes / sizeof(DWORD));
            return true;
        }
        // Doubles and clears the buffer, 1024 to 2048 to 4096, until a call leaves spare room.
        ids.assign(ids.size() * 2, 0);
    }
}

// ---- data folder and lock file --------------------------------------------

std::string GetSuiteDataFolder() { return CacheFolderPath(); }

std::string GetLockFilePath() {
    const std::string folder = GetSuiteDataFolder();
    return folder.empty() ? std::string() : folder + kLockFileName;
}

bool LockFileExists() {
    const std::string path = GetLockFilePath();
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateLockFile(const std::string& preparedFolder) {
    // Only into the folder the run's preparation vouched for: a restart
    // deletion written into a folder a user can change could be led anywhere.
    if (preparedFolder.empty() || preparedFolder != GetSuiteDataFolder()) return false;
    // An existing lock file keeps its earlier scheduling and counts as success.
    if (LockFileExists()) return true;
    const std::string path = GetLockFilePath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    std::fclose(file);
    // A null target with MOVEFILE_DELAY_UNTIL_REBOOT records the deletion for the next restart;
    // the empty file stays until then.
    return MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

// ---- registry records of an install ---------------------------------------

void WriteRootPath(std::string root) {
    tessa::RegAccessor suiteKey;
    if (!suiteKey.Open(HKEY_LOCAL_MACHINE, suite::kRegistryKey, true)) return;
    suiteKey.WriteString("RootPath", root);
    suiteKey.Flush();
}

void WriteModelTypeWmi() { WriteModelTypeWmiFrom(suite::ProgramFolder() + L"DrvResource\\BoardWmi.dll"); }

void WriteModelTypeWmiFrom(const std::wstring& libraryPath) {
    using OpenFunction = BYTE(WINAPI*)();
    using StatusFunction = BYTE(WINAPI*)(DWORD device, DWORD* status);
    using CloseFunction = void(WINAPI*)();

    if (libraryPath.empty() || PathIsRelativeW(libraryPath.c_str())) return;
    const HMODULE library = LoadLibraryW(libraryPath.c_str());
    if (library == nullptr) return;
    const auto open = reinterpret_cast<OpenFunction>(reinterpret_cast<void*>(GetProcAddress(library, "ZnWMI_Open")));
    const auto close =
        reinterpret_cast<CloseFunction>(reinterpret_cast<void*>(GetProcAddress(library, "ZnWMI_Close")));
    const auto readStatus = reinterpret_cast<StatusFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "ZnWMI_GetDeviceStatus")));
    // close is called only after open returned 1; the library itself is never freed.
    if (open == nullptr || open() != 1) return;
    DWORD status = 0;
    // Only a status call returning 1 writes the value; otherwise the record is left as it was.
    if (readStatus != nullptr && readStatus(kWmiDeviceCode, &status) == 1) {
        tessa::RegAccessor suiteKey;
        if (suiteKey.Open(HKEY_LOCAL_MACHINE, suite::kRegistryKey, true)) {
            suiteKey.WriteDword("Model Type WMI", status);
            suiteKey.Flush();
        }
    }
    if (close != nullptr) close();
}
