/*
 * Opens one file-system entry as itself, never through a link, and records its attributes and, for
 * anything but a link, its final path. DELETE is asked for first and dropped on a sharing
 * violation. KindOfEntry then sorts the opened entry by comparing that final path with where the
 * caller expected it. FinalPathOf strips the "\\?\" prefix so its result compares with plain DOS
 * paths through SamePath. ReadFileId and ReadFileIdOf read the volume serial and file index that
 * identify an object.
 */
#include "setup/engine/EntryOpen.h"

namespace {

// Any other open error makes the entry Unopened, not Gone.
bool IsGone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

HANDLE OpenItself(const std::wstring& path, DWORD access) {
    // Backup semantics are needed to open a folder, and the reparse flag opens a link itself.
    // Leaving out FILE_SHARE_DELETE keeps others from renaming or deleting the entry while it is
    // held.
    constexpr DWORD kFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, kFlags,
                       nullptr);
}

}  // namespace

OpenedEntry OpenEntryItself(const std::wstring& path, DWORD extraAccess) {
    const DWORD access =
        FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE | extraAccess;
    OpenedEntry entry;
    entry.deletable = true;
    entry.handle.reset(OpenItself(path, access | DELETE));
    if (!entry.handle && GetLastError() == ERROR_SHARING_VIOLATION) {
        // Another program holds it without sharing delete (a folder that is
        // its current folder): its contents can still go now.
        entry.deletable = false;
        entry.handle.reset(OpenItself(path, access));
    }
    if (!entry.handle) {
        entry.error = GetLastError();
        return entry;
    }
    BY_HANDLE_FILE_INFORMATION information = {};
    // information starts zeroed, so a failed call leaves the attributes at 0.
    const bool known = GetFileInformationByHandle(entry.handle.get(), &information) != FALSE;
    entry.attributes = information.dwFileAttributes;
    // A link is known by its attributes; anything else also by where it lies.
    const bool link = known && (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (known && !link) entry.finalPath = FinalPathOf(entry.handle.get());
    // Dropping the handle makes KindOfEntry report Unopened, because ERROR_GEN_FAILURE is not a
    // "gone" error.
    if (!known || (!link && entry.finalPath.empty())) {
        entry.error = ERROR_GEN_FAILURE;
        entry.handle.reset();
    }
    return entry;
}

EntryKind KindOfEntry(const OpenedEntry& entry, const std::wstring& expectedFinalPath) {
    if (!entry.handle) return IsGone(entry.error) ? EntryKind::Gone : EntryKind::Unopened;
    if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Link;
    // Opening C:\x\a that lands on D:\y\a through a linked folder gives a differing final path and
    // so Elsewhere.
    if (!SamePath(entry.finalPath, expectedFinalPath)) return EntryKind::Elsewhere;
    return (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Directory : EntryKind::File;
}

std::wstring FinalPathOf(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
    // The call returns the length without the terminator on success, the size needed with it when
    // the buffer is short, and 0 on failure, which resizes to an empty string.
    if (length >= path.size()) {  // too small: the size needed, terminator included
        path.assign(length, L'\0');
        length = GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
        if (length >= path.size()) return std::wstring();
    }
    path.resize(length);
    // "\\?\UNC\srv\sh" keeps "\srv\sh" from index 7, and the added backslash makes it "\\srv\sh".
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\" + path.substr(7);
    if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
    return path;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool ReadFileId(HANDLE handle, FileId& id) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) return false;
    id = {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
    return true;
}

bool ReadFileIdOf(const std::wstring& path, FileId& id) {
    // Only attribute reading is asked for and all sharing is granted; without the reparse flag,
    // links are followed to their target.
    const platform::KernelHandle handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return handle && ReadFileId(handle.get(), id);
}
