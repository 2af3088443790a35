#include "setup/engine/CacheFolder.h"

#include <windows.h>
#include <aclapi.h>
#include <dbghelp.h>
#include <sddl.h>

#include "platform/Handles.h"
#include "platform/Seams.h"
#include "setup/engine/Folders.h"

const wchar_t kAdminOnlyFolderSddl[] =
    L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

namespace {

using ScopedHandle = platform::KernelHandle;

constexpr SECURITY_INFORMATION kOwnerAndProtectedDacl =
    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;

std::wstring Widen(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 1) return std::wstring();
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], size);
    wide.resize(static_cast<size_t>(size) - 1);
    return wide;
}

std::wstring WithoutTrailingBackslashes(std::wstring path) {
    while (path.size() > 1 && path.back() == L'\\') path.pop_back();
    return path;
}

// The admin-only descriptor, made from its text once per use.
class AdminOnlyDescriptor {
public:
    AdminOnlyDescriptor() {
        ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdminOnlyFolderSddl, SDDL_REVISION_1, &descriptor_,
                                                             nullptr);
    }
    ~AdminOnlyDescriptor() {
        if (descriptor_) LocalFree(descriptor_);
    }
    AdminOnlyDescriptor(const AdminOnlyDescriptor&) = delete;
    AdminOnlyDescriptor& operator=(const AdminOnlyDescriptor&) = delete;

    PSECURITY_DESCRIPTOR get() const { return descriptor_; }
    PSID Owner() const {
        PSID owner = nullptr;
        BOOL defaulted = FALSE;
        return descriptor_ && GetSecurityDescriptorOwner(descriptor_, &owner, &defaulted) ? owner : nullptr;
    }
    PACL Dacl() const {
        PACL dacl = nullptr;
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        return descriptor_ && GetSecurityDescriptorDacl(descriptor_, &present, &dacl, &defaulted) && present ? dacl
                                                                                                             : nullptr;
    }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// Enables privileges of the process's token for as long as it lives and puts
// back what they were. An administrator holds both: taking ownership lets a
// folder be taken over whose access list shuts administrators out, restoring
// lets the owner be set to Administrators.
class ScopedPrivileges {
public:
    ScopedPrivileges() {
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token_.receive())) return;
        struct {
            DWORD count;
            LUID_AND_ATTRIBUTES privileges[2];
        } wanted = {};
        const wchar_t* names[2] = {L"SeTakeOwnershipPrivilege", L"SeRestorePrivilege"};
        for (const wchar_t* name : names) {
            LUID luid{};
            if (!LookupPrivilegeValueW(nullptr, name, &luid)) continue;
            wanted.privileges[wanted.count++] = {luid, SE_PRIVILEGE_ENABLED};
        }
        if (wanted.count == 0) return;
        DWORD size = sizeof(previous_);
        adjusted_ = AdjustTokenPrivileges(token_.get(), FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(&wanted),
                                          sizeof(previous_), reinterpret_cast<TOKEN_PRIVILEGES*>(&previous_),
                                          &size) != FALSE;
    }
    ~ScopedPrivileges() {
        if (adjusted_) {
            AdjustTokenPrivileges(token_.get(), FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(&previous_), 0, nullptr,
                                  nullptr);
        }
    }
    ScopedPrivileges(const ScopedPrivileges&) = delete;
    ScopedPrivileges& operator=(const ScopedPrivileges&) = delete;

private:
    ScopedHandle token_;
    struct {
        DWORD count;
        LUID_AND_ATTRIBUTES privileges[2];
    } previous_ = {};
    bool adjusted_ = false;
};

bool IsLinkByPath(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

enum class Opened { Folder, Link, Other, Failed };

// Opens path itself, never what a link there points to, with the rights to
// set its owner and access list; deleting stays shut out while it is open.
Opened OpenForRights(const std::wstring& path, ScopedHandle& handle) {
    if (IsLinkByPath(path)) return Opened::Link;
    handle.reset(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL | WRITE_DAC | WRITE_OWNER,
                             FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                             nullptr));
    if (!handle) return Opened::Failed;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle.get(), &information)) return Opened::Failed;
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return Opened::Link;
    // What was checked by its path may have been swapped before the open.
    if (IsLinkByPath(path)) return Opened::Link;
    return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Opened::Folder : Opened::Other;
}

struct FileId {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    bool operator==(const FileId& other) const {
        return volume == other.volume && high == other.high && low == other.low;
    }
};

bool ReadFileId(const std::wstring& path, FileId& id) {
    ScopedHandle handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle.get(), &information)) return false;
    id = {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
    return true;
}

enum class Placement { Same, Inside, Apart };

// Where folder lies against cache, by the folders' identities, so that other
// spellings of one path (short names, letter case) are seen through.
Placement PlaceAgainst(const std::wstring& folder, const std::wstring& cache) {
    FileId cacheId;
    if (!ReadFileId(cache, cacheId)) return Placement::Apart;
    wchar_t full[MAX_PATH * 2] = {};
    const DWORD length = GetFullPathNameW(folder.c_str(), MAX_PATH * 2, full, nullptr);
    if (length == 0 || length >= MAX_PATH * 2) return Placement::Apart;
    std::wstring path = WithoutTrailingBackslashes(full);
    for (bool first = true;; first = false) {
        FileId id;
        if (ReadFileId(path, id) && id == cacheId) return first ? Placement::Same : Placement::Inside;
        const size_t cut = path.find_last_of(L'\\');
        if (cut == std::wstring::npos || cut < 3) return Placement::Apart;
        path.erase(cut);
    }
}

bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateEmptyFile(const std::wstring& path) {
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file);
}

}  // namespace

bool MakeAdminOnlyFolder(const std::string& folder) {
    const std::wstring path = WithoutTrailingBackslashes(Widen(folder));
    if (path.empty()) return false;
    const AdminOnlyDescriptor descriptor;
    if (!descriptor.get() || !descriptor.Owner() || !descriptor.Dacl()) return false;
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
    const ScopedPrivileges privileges;

    // A link in the folder's place is removed once and a real folder made;
    // one that comes back is somebody racing the installer, and fails it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!CreateDirectoryW(path.c_str(), &attributes) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
        ScopedHandle handle;
        switch (OpenForRights(path, handle)) {
            case Opened::Folder:
                // Also for a folder just made: whoever may have made it first.
                return platform::SetObjectSecurity(handle.get(), SE_FILE_OBJECT, kOwnerAndProtectedDacl,
                                                   descriptor.Owner(), nullptr, descriptor.Dacl(),
                                                   nullptr) == ERROR_SUCCESS;
            case Opened::Link:
                handle.reset();
                // Removed as a link, never through it (where the system
                // cannot do that, the link stays and this fails).
                if (!DeleteFolder(folder.c_str())) return false;
                break;
            case Opened::Other:
            case Opened::Failed:
                return false;
        }
    }
    return false;
}

bool MakeAdminOnlyFolderPath(const std::string& base, const std::string& levels) {
    if (base.empty() || base.back() != '\\') return false;
    std::string path = base;
    size_t start = 0;
    while (start < levels.size()) {
        size_t end = levels.find('\\', start);
        if (end == std::string::npos) end = levels.size();
        const std::string level = levels.substr(start, end - start);
        start = end + 1;
        if (level.empty()) continue;
        if (level == "." || level == "..") return false;
        path += level;
        if (!MakeAdminOnlyFolder(path)) return false;
        path += '\\';
    }
    return true;
}

bool CopyIntoCache(const std::string& source, const std::string& cacheDir) {
    if (source.empty() || cacheDir.empty()) return false;
    const std::wstring cache = Widen(cacheDir);
    if (cache.empty()) return false;
    // Folders missing above the cache are made as the shell's copy made them;
    // the real cache's are made admin-only before (GetSuiteDataFolder).
    const std::wstring self = WithoutTrailingBackslashes(cache);
    const std::string parent = cacheDir.substr(0, cacheDir.find_last_of('\\', cacheDir.find_last_not_of('\\')) + 1);
    if (!parent.empty()) MakeSureDirectoryPathExists(parent.c_str());
    if (!MakeAdminOnlyFolder(cacheDir)) return false;
    switch (PlaceAgainst(Widen(source), cache)) {
        case Placement::Same:
            return true;  // the running Setup.exe's own folder: already the copy
        case Placement::Inside:
            return false;  // emptying the cache would delete the source
        case Placement::Apart:
            break;
    }
    const std::wstring lock = self + L"\\lock";
    const bool hadLock = IsFile(lock);
    if (!EmptyFolder(cacheDir.c_str())) return false;
    const bool copied = CopyFolder(source.c_str(), cacheDir.c_str());
    // The lock's deletion at the restart is recorded by its path, and stays.
    if (hadLock) CreateEmptyFile(lock);
    return copied;
}
