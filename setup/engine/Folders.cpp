#include "setup/engine/Folders.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <vector>

#include "fileutl/WinFileFind.h"

namespace {

constexpr int kPathBufferSize = MAX_PATH;  // 260 characters with the terminator

constexpr FILEOP_FLAGS kCopyFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;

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

}  // namespace

std::string WithBackslash(std::string folder) {
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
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

bool EmptyFolder(const char* dir) {
    if (!dir || !*dir || !IsExistingFolder(dir)) return false;
    const std::string folder = WithBackslash(dir);
    std::vector<std::string> names;
    {
        tessa::WinDirTraverser walker;
        walker.Open(folder.c_str(), false);
        for (; !walker.IsDone(); walker.Next()) {
            const char* name = walker.GetFindData()->cFileName;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) names.push_back(folder + name);
        }
    }
    bool ok = true;
    for (const std::string& path : names) {
        if (IsExistingFolder(path.c_str())) {
            ok = DeleteTree(path, Leftover::Stays) && ok;
        } else {
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ok = DeleteFileA(path.c_str()) && ok;
        }
    }
    return ok;
}
