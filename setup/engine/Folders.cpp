#include "setup/engine/Folders.h"

#include <windows.h>
#include <shellapi.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "setup/engine/EntryOpen.h"
#include "system/IniAccess.h"

namespace {

constexpr int kPathBufferSize = MAX_PATH;  // 260 characters with the terminator

constexpr FILEOP_FLAGS kCopyFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;

FolderListedHook folderListedHook = nullptr;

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

// ---- the tree delete

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring FullPath(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return std::wstring();
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
    if (length == 0 || length >= size) return std::wstring();
    full.resize(length);
    return full;
}

// The folder a caller named, absolute, with "." and ".." resolved and
// without trailing backslashes; empty when the path is refused: relative
// ones (also "\x" and "C:x", which depend on the current folder), drive and
// share roots, and device or "\\?\" paths, which no caller passes.
std::wstring TreeRoot(const char* dir) {
    if (!dir || !*dir) return std::wstring();
    const std::wstring given = vq::AnsiToWide(dir);
    const bool onDrive = given.size() >= 3 && given[1] == L':' && IsSeparator(given[2]);
    const bool onShare = given.size() >= 2 && IsSeparator(given[0]) && IsSeparator(given[1]);
    if (!onDrive && !onShare) return std::wstring();
    if (onShare && given.size() >= 3 && (given[2] == L'?' || given[2] == L'.')) return std::wstring();
    // Stripped once resolved: resolving makes "C:\" of "C:\x\.." and a
    // backslash of a trailing "/".
    std::wstring root = FullPath(given);
    while (!root.empty() && root.back() == L'\\') root.pop_back();
    if (onDrive) return root.size() > 2 ? root : std::wstring();
    // "\\server\share\folder": a third name past the two leading backslashes.
    const size_t share = root.find(L'\\', 2);
    const size_t folder = share == std::wstring::npos ? share : root.find(L'\\', share + 1);
    return folder != std::wstring::npos && folder + 1 < root.size() ? root : std::wstring();
}

// What becomes of an entry of a tree that cannot be deleted now.
enum class Leftover { Stays, GoesAtRestart };

// The restart carries scheduled deletions out in the order they were
// recorded: contents are always recorded before their folder.
bool LeaveBehind(const std::wstring& path, Leftover leftover) {
    return leftover == Leftover::GoesAtRestart &&
           MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

bool MarkForDeletion(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

// Windows 10 1809 and later delete a read-only entry without touching its
// attribute; the headers of our Windows 7 target do not declare the call.
bool MarkForDeletionIgnoringReadOnly(HANDLE handle) {
    constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
    constexpr DWORD kDelete = 0x1;
    constexpr DWORD kIgnoreReadOnlyAttribute = 0x10;
    struct {
        DWORD Flags;
    } disposition = {kDelete | kIgnoreReadOnlyAttribute};
    return SetFileInformationByHandle(handle, kFileDispositionInfoEx, &disposition, sizeof(disposition)) != FALSE;
}

bool SetAttributes(HANDLE handle, DWORD attributes) {
    constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO basic = {};  // times of zero are left as they are
    basic.FileAttributes = attributes & kSettable;
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof(basic)) != FALSE;
}

// The read-only attribute belongs to the file, not to the name: another hard
// link of it keeps the attribute. Where the system cannot ignore it, it is
// cleared for the mark and put back through the same handle before the
// handle closes.
bool MarkReadOnlyForDeletion(HANDLE handle, DWORD attributes) {
    if (MarkForDeletionIgnoringReadOnly(handle)) return true;
    if (!SetAttributes(handle, attributes & ~FILE_ATTRIBUTE_READONLY)) return false;
    const bool marked = MarkForDeletion(handle);
    SetAttributes(handle, attributes);
    return marked;
}

// Deletes what the handle holds (it goes when the last handle to it closes).
// Only ever called with the entry itself, so no link's target has its
// attributes changed.
bool DeleteThroughHandle(const OpenedEntry& entry) {
    if (!entry.deletable) return false;
    if (MarkForDeletion(entry.handle.get())) return true;
    if (!(entry.attributes & FILE_ATTRIBUTE_READONLY) || GetLastError() != ERROR_ACCESS_DENIED) return false;
    return MarkReadOnlyForDeletion(entry.handle.get(), entry.attributes);
}

bool RemoveOpened(OpenedEntry& entry, const std::wstring& path, Leftover leftover) {
    const bool deleted = DeleteThroughHandle(entry);
    entry.handle.reset();
    return deleted || LeaveBehind(path, leftover);
}

// The names in the folder the handle holds, from its start, "." and ".."
// left out; false when the folder cannot be read to its end. A name marked
// for deletion is listed until the last handle to it closes.
bool ListFolder(HANDLE folder, std::vector<std::wstring>& names) {
    constexpr size_t kListingBytes = 16384;
    std::vector<ULONGLONG> buffer(kListingBytes / sizeof(ULONGLONG));  // aligned as the entries need
    const BYTE* const bytes = reinterpret_cast<const BYTE*>(buffer.data());
    constexpr size_t kNameOffset = offsetof(FILE_ID_BOTH_DIR_INFO, FileName);
    for (FILE_INFO_BY_HANDLE_CLASS part = FileIdBothDirectoryRestartInfo;; part = FileIdBothDirectoryInfo) {
        if (!GetFileInformationByHandleEx(folder, part, buffer.data(), kListingBytes)) {
            return GetLastError() == ERROR_NO_MORE_FILES;
        }
        for (size_t offset = 0;;) {
            if (offset + kNameOffset > kListingBytes) return false;
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + offset);
            if (offset + kNameOffset + entry->FileNameLength > kListingBytes) return false;
            std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") names.push_back(std::move(name));
            if (entry->NextEntryOffset == 0) break;
            offset += entry->NextEntryOffset;
        }
    }
}

bool IsEmptyFolder(HANDLE folder) {
    std::vector<std::wstring> names;
    return ListFolder(folder, names) && names.empty();
}

bool RemoveEntry(const std::wstring& path, const std::wstring& expectedFinalPath, Leftover leftover);

// Removes everything in the folder that entry holds open. A listing that
// fails is a failure, never an empty folder.
bool RemoveContents(const OpenedEntry& folder, const std::wstring& path, Leftover leftover) {
    std::vector<std::wstring> names;
    if (!ListFolder(folder.handle.get(), names)) return false;
    if (folderListedHook) folderListedHook(path);
    bool ok = true;
    for (const std::wstring& name : names) {
        ok = RemoveEntry(path + L"\\" + name, folder.finalPath + L"\\" + name, leftover) && ok;
    }
    return ok;
}

// An entry that the listing of its folder named; the folder is held open,
// so the entry's path leads where the listing saw it.
bool RemoveEntry(const std::wstring& path, const std::wstring& expectedFinalPath, Leftover leftover) {
    OpenedEntry entry = OpenEntryItself(path);
    switch (KindOfEntry(entry, expectedFinalPath)) {
        case EntryKind::Gone:
            return true;
        case EntryKind::Unopened:
        case EntryKind::Elsewhere:
            entry.handle.reset();
            return LeaveBehind(path, leftover);
        case EntryKind::Link:
        case EntryKind::File:
            return RemoveOpened(entry, path, leftover);
        case EntryKind::Directory: {
            const bool contentsGone = RemoveContents(entry, path, leftover);
            return RemoveOpened(entry, path, leftover) && contentsGone;
        }
    }
    return false;
}

// False also for a name marked for deletion: it stays until every program
// that holds it open (sharing delete) has closed it.
bool NothingAt(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

enum class Outcome { Refused, Missing, NotAFolder, Done, Failed };

// The one tree delete of the engine; keepRoot leaves the named folder
// itself (and refuses one that is a link).
Outcome DeleteTree(const char* dir, Leftover leftover, bool keepRoot) {
    const std::wstring root = TreeRoot(dir);
    if (root.empty()) return Outcome::Refused;
    // Wine shows a link as a reparse point here, though it follows it on
    // every open.
    const DWORD seen = GetFileAttributesW(root.c_str());
    if (seen == INVALID_FILE_ATTRIBUTES) return NothingAt(root) ? Outcome::Missing : Outcome::Failed;
    if (!(seen & FILE_ATTRIBUTE_DIRECTORY)) return Outcome::NotAFolder;
    OpenedEntry entry = OpenEntryItself(root);
    const EntryKind kind = KindOfEntry(entry, (seen & FILE_ATTRIBUTE_REPARSE_POINT) ? std::wstring() : entry.finalPath);
    if (kind == EntryKind::Gone) return Outcome::Missing;
    if (kind == EntryKind::File) return Outcome::NotAFolder;
    if (kind == EntryKind::Unopened || (keepRoot && kind != EntryKind::Directory)) return Outcome::Failed;
    if (kind == EntryKind::Elsewhere) {
        entry.handle.reset();
        return LeaveBehind(root, leftover) ? Outcome::Done : Outcome::Failed;
    }
    if (kind == EntryKind::Link) return RemoveOpened(entry, root, leftover) ? Outcome::Done : Outcome::Failed;
    const bool contentsGone = RemoveContents(entry, root, leftover);
    // Listed again: an entry marked for deletion that another program holds
    // open is still inside.
    if (keepRoot) return contentsGone && IsEmptyFolder(entry.handle.get()) ? Outcome::Done : Outcome::Failed;
    return RemoveOpened(entry, root, leftover) && contentsGone ? Outcome::Done : Outcome::Failed;
}

}  // namespace

std::string WithBackslash(std::string folder) {
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

bool DeleteFolder(const char* dir) {
    // A folder marked for deletion stays while another program holds it open.
    return DeleteTree(dir, Leftover::Stays, false) == Outcome::Done && NothingAt(TreeRoot(dir));
}

bool EmptyFolder(const char* dir) { return DeleteTree(dir, Leftover::Stays, true) == Outcome::Done; }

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
    if (folder.empty()) return true;
    const Outcome outcome = DeleteTree(folder.c_str(), Leftover::GoesAtRestart, false);
    return outcome == Outcome::Done || outcome == Outcome::Missing || outcome == Outcome::NotAFolder;
}

ScopedFolderListedHook::ScopedFolderListedHook(FolderListedHook hook) : previous_(folderListedHook) {
    folderListedHook = hook;
}

ScopedFolderListedHook::~ScopedFolderListedHook() { folderListedHook = previous_; }
