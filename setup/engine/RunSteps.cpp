#include "setup/engine/RunSteps.h"

#include <psapi.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>

#include "fileutl/WinFileFind.h"
#include "platform/Handles.h"
#include "platform/Seams.h"
#include "setup/engine/RegUnInstall.h"
#include "setup/engine/SetupManager.h"
#include "setup/engine/Suite.h"
#include "system/WinRegistry.h"

namespace {

const DWORD kSuiteWindowPauseMs = 3000;
const DWORD kMainProgramWaitMs = 10000;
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

bool StartsWithFolder(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() >= folder.size() &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(), static_cast<int>(folder.size()),
                          folder.c_str(), static_cast<int>(folder.size())) == CSTR_EQUAL;
}

std::string WithBackslash(std::string folder) {
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

// Deletes the path now, or schedules its deletion at the next restart.
bool DeleteNowOrAtRestart(const std::string& path, bool folder) {
    if (folder ? RemoveDirectoryA(path.c_str()) : DeleteFileA(path.c_str())) return true;
    return MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

struct TreeEntry {
    std::string path;
    bool folder;
    bool link;  // a junction or symbolic link: its target lies elsewhere
};

// Contents first, then the folder itself: the restart carries the scheduled
// deletions out in the order they were recorded. A link is removed (or
// scheduled) as itself and never entered: the delete runs with
// administrator rights and must not reach what the link points to.
bool DeleteTree(const std::string& folder) {
    bool ok = true;
    std::vector<TreeEntry> entries;
    {
        tessa::WinDirTraverser walker;
        walker.Open(folder.c_str(), false);
        for (; !walker.IsDone(); walker.Next()) {
            const WIN32_FIND_DATAA& entry = *walker.GetFindData();
            if (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0) continue;
            entries.push_back({folder + entry.cFileName, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                               (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
        }
    }  // the search is closed: an open one keeps the folder from going
    for (const TreeEntry& entry : entries) {
        if (entry.link) {
            ok = DeleteNowOrAtRestart(entry.path, entry.folder) && ok;
        } else if (entry.folder) {
            ok = DeleteTree(entry.path + "\\") && ok;
        } else {
            SetFileAttributesA(entry.path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ok = DeleteNowOrAtRestart(entry.path, false) && ok;
        }
    }
    std::string self = folder;
    if (!self.empty() && self.back() == '\\') self.pop_back();
    return DeleteNowOrAtRestart(self, true) && ok;
}

}  // namespace

// ---- closing the suite's programs -----------------------------------------

bool CloseRunningSuite(DWORD messageTimeoutMs) {
    for (const SuiteWindow& row : kSuiteWindows) {
        const HWND window = FindWindowA(row.className, row.title);
        if (window == nullptr) continue;
        if (!AskSuiteWindowToClose(window, row.message, messageTimeoutMs)) return false;
        platform::Pause(kSuiteWindowPauseMs);
    }

    std::vector<DWORD> ids;
    if (!ListProcessIds(ids)) return false;
    for (const DWORD id : ids) {
        if (id == 0) continue;
        ScopedHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, id));
        if (!process) continue;
        const std::wstring name = ProcessModuleName(process.get());
        if (name == suite::kCoreProgramFileW) {
            if (platform::WaitForObject(process.get(), kMainProgramWaitMs) != WAIT_OBJECT_0) return false;
        } else if (name == L"EcorShortcut.exe") {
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
    return error != ERROR_TIMEOUT && !IsWindow(window);
}

bool ListProcessIds(std::vector<DWORD>& ids, size_t initialCount) {
    ids.assign(initialCount == 0 ? 1 : initialCount, 0);
    for (;;) {
        DWORD bytes = 0;
        const DWORD size = static_cast<DWORD>(ids.size() * sizeof(DWORD));
        if (!EnumProcesses(ids.data(), size, &bytes)) return false;
        // A full buffer may have cut the list: ask again with more room.
        if (bytes < size) {
            ids.resize(bytes / sizeof(DWORD));
            return true;
        }
        ids.assign(ids.size() * 2, 0);
    }
}

// ---- data folder and lock file --------------------------------------------

std::string GetSuiteDataFolder() { return CRegUnInstall().GetSuiteDataFolder(); }

std::string GetLockFilePath() {
    const std::string folder = GetSuiteDataFolder();
    return folder.empty() ? std::string() : folder + "lock";
}

bool LockFileExists() {
    const std::string path = GetLockFilePath();
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateLockFile() {
    if (LockFileExists()) return true;
    const std::string path = GetLockFilePath();
    if (path.empty()) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    std::fclose(file);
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
    if (open == nullptr || open() != 1) return;
    DWORD status = 0;
    if (readStatus != nullptr && readStatus(kWmiDeviceCode, &status) == 1) {
        tessa::RegAccessor suiteKey;
        if (suiteKey.Open(HKEY_LOCAL_MACHINE, suite::kRegistryKey, true)) {
            suiteKey.WriteDword("Model Type WMI", status);
            suiteKey.Flush();
        }
    }
    if (close != nullptr) close();
}

// ---- letting the cache folder go ------------------------------------------

void LeaveFolder(const std::string& folder) {
    if (folder.empty()) return;
    char current[MAX_PATH * 2] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH * 2, current);
    if (length == 0 || length >= MAX_PATH * 2) return;
    if (!StartsWithFolder(WithBackslash(current), folder)) return;
    char system[MAX_PATH] = {};
    if (GetSystemDirectoryA(system, MAX_PATH) != 0) SetCurrentDirectoryA(system);
}

bool ScheduleTreeDeletionAtRestart(const std::string& folder) {
    if (folder.empty() || !PathIsDirectoryA(folder.c_str())) return true;
    std::string self = folder;
    if (self.back() == '\\') self.pop_back();
    const DWORD attributes = GetFileAttributesA(self.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return DeleteNowOrAtRestart(self, true);
    }
    return DeleteTree(WithBackslash(folder));
}
