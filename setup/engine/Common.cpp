#include "setup/engine/Common.h"

#include <shellapi.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fileutl/WinFileFind.h"
#include "platform/Handles.h"
#include "platform/Seams.h"
#include "setup/engine/Suite.h"
#include "system/DMI.h"
#include "system/Iohelp.h"

namespace {

constexpr unsigned char kBaseBoardInformation = 2;
constexpr int kManufacturerOffset = 4;
const char kMakerName[] = "ZENTRA";

constexpr int kPathBufferSize = MAX_PATH;  // 260 characters with the terminator

constexpr FILEOP_FLAGS kCopyFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;

using ScopedHandle = platform::KernelHandle;

// Converts into a 260-character ANSI buffer; false when the text does not fit
// (a cut path would name another program or folder).
bool ToAnsiPathBuffer(const UnicodeString& text, char (&buffer)[kPathBufferSize]) {
    if (text.empty()) {
        buffer[0] = '\0';
        return true;
    }
    return WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, kPathBufferSize, nullptr, nullptr) != 0;
}

// The part of a path up to and including its last backslash or colon.
UnicodeString FolderPart(const UnicodeString& path) {
    const size_t last = path.find_last_of(L"\\:");
    return last == UnicodeString::npos ? UnicodeString() : path.substr(0, last + 1);
}

void ShowStartFailure(DWORD errorCode) {
    char text[64];
    std::snprintf(text, sizeof(text), "CreateProcess failed (%d).\n", static_cast<int>(errorCode));
    platform::ShowMessageBoxA(nullptr, text, "Error", MB_OK);
}

bool IsExistingFolder(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The shell's file operations take lists of paths ended by an empty entry.
bool RunShellFileOperation(UINT function, const char* from, const char* to, FILEOP_FLAGS flags) {
    SHFILEOPSTRUCTA operation = {};
    operation.hwnd = nullptr;
    operation.wFunc = function;
    operation.pFrom = from;
    operation.pTo = to;
    operation.fFlags = flags;
    operation.lpszProgressTitle = nullptr;
    const int result = SHFileOperationA(&operation);
    return result == 0 && !operation.fAnyOperationsAborted;
}

bool StartsWithFolder(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() >= folder.size() &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(), static_cast<int>(folder.size()),
                          folder.c_str(), static_cast<int>(folder.size())) == CSTR_EQUAL;
}

std::string WithBackslash(std::string folder) {
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

// What becomes of an entry of a tree that cannot be deleted now.
enum class Leftover { Stays, GoesAtRestart };

bool RemoveEntry(const std::string& path, bool folder, Leftover leftover) {
    if (folder ? RemoveDirectoryA(path.c_str()) : DeleteFileA(path.c_str())) return true;
    return leftover == Leftover::GoesAtRestart &&
           MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

struct TreeEntry {
    std::string path;
    bool folder;
    bool link;  // a junction or symbolic link: its target lies elsewhere
};

// The contents of folder (ending with a backslash) first, then the folder
// itself: the restart carries scheduled deletions out in the order they were
// recorded. A link is removed as itself and never entered: the delete runs
// with administrator rights and must not reach what the link points to.
bool DeleteContentsAndFolder(const std::string& folder, Leftover leftover) {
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
            ok = RemoveEntry(entry.path, entry.folder, leftover) && ok;
        } else if (entry.folder) {
            ok = DeleteContentsAndFolder(entry.path + "\\", leftover) && ok;
        } else {
            SetFileAttributesA(entry.path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ok = RemoveEntry(entry.path, false, leftover) && ok;
        }
    }
    std::string self = folder;
    self.pop_back();
    return RemoveEntry(self, true, leftover) && ok;
}

// The one tree delete of the engine, for an existing folder with or without
// a trailing backslash; a folder that is itself a link loses only the link.
bool DeleteTree(const std::string& folder, Leftover leftover) {
    std::string self = folder;
    if (!self.empty() && self.back() == '\\') self.pop_back();
    const DWORD attributes = GetFileAttributesA(self.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return RemoveEntry(self, true, leftover);
    }
    return DeleteContentsAndFolder(self + "\\", leftover);
}

void RunDriverInstaller(const wchar_t* relativePath) {
    RunProcess(suite::ProgramFolder() + relativePath, UnicodeString(), true, false);
}

}  // namespace

int RunProcess(UnicodeString exe, UnicodeString params, bool wait, bool show) {
    char commandLine[kPathBufferSize];
    char workingFolder[kPathBufferSize];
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

void* MapPhysMemThunk(DWORD physicalAddress, DWORD length) {
    return ZNIO_MapMem ? ZNIO_MapMem(physicalAddress, length) : nullptr;
}

void UnmapPhysMemThunk(void* mapping) {
    if (ZNIO_UnmapMem) ZNIO_UnmapMem(mapping, 0);
}

std::string GetBoardVendor() {
    vq::DmiReader reader(MapPhysMemThunk, UnmapPhysMemThunk);
    if (!reader.Open()) return std::string();
    for (; !reader.IsDone(); reader.Next()) {
        if (reader.GetType() != kBaseBoardInformation) continue;
        // The formatted part may be too short to hold the manufacturer's
        // number, and the table may end inside it.
        const unsigned char* data = reader.GetData();
        if (reader.GetAvailableLength() <= kManufacturerOffset) return std::string();
        if (data[1] <= kManufacturerOffset) return std::string();
        return reader.GetString(data[kManufacturerOffset]);
    }
    return std::string();
}

bool IsVendorBoard() { return ToUpper(GetBoardVendor().c_str()).find(kMakerName) != std::string::npos; }

std::string ToUpper(const char* text) {
    std::string result = text ? text : "";
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

bool DeleteFolder(const char* dir) {
    if (!dir || !*dir || !IsExistingFolder(dir)) return false;
    return DeleteTree(dir, Leftover::Stays);
}

bool CopyFolder(const char* src, const char* dst) {
    if (!src || !*src || !dst) return false;
    if (!IsExistingFolder(dst)) CreateDirectoryA(dst, nullptr);

    // "<full path>\*" with two terminators must fit the 260-character buffer.
    char pattern[kPathBufferSize] = {};
    const DWORD srcLength = GetFullPathNameA(src, kPathBufferSize, pattern, nullptr);
    if (srcLength == 0 || srcLength > 256) return false;
    std::memcpy(pattern + srcLength, "\\*\0", 4);

    char target[kPathBufferSize] = {};
    const DWORD dstLength = GetFullPathNameA(dst, kPathBufferSize, target, nullptr);
    if (dstLength == 0 || dstLength > 258) return false;
    target[dstLength + 1] = '\0';

    // The shell reports success for a destination it could not create.
    return RunShellFileOperation(FO_COPY, pattern, target, kCopyFlags) && IsExistingFolder(target);
}

void LeaveFolder(const std::string& folder) {
    if (folder.empty()) return;
    char current[MAX_PATH * 2] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH * 2, current);
    if (length == 0 || length >= MAX_PATH * 2) return;
    if (!StartsWithFolder(WithBackslash(current), WithBackslash(folder))) return;
    char system[MAX_PATH] = {};
    if (GetSystemDirectoryA(system, MAX_PATH) != 0) SetCurrentDirectoryA(system);
}

bool ScheduleTreeDeletionAtRestart(const std::string& folder) {
    if (folder.empty() || !IsExistingFolder(folder.c_str())) return true;
    return DeleteTree(folder, Leftover::GoesAtRestart);
}
