#include "setup/engine/CacheFolder.h"

#include <windows.h>
#include <aclapi.h>
#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "fileutl/WinFileFind.h"
#include "platform/Handles.h"
#include "platform/Seams.h"
#include "setup/engine/EntryOpen.h"
#include "setup/engine/Folders.h"
#include "setup/engine/Suite.h"
#include "system/IniAccess.h"

const wchar_t kAdminOnlyFolderSddl[] =
    L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

const char kLockFileName[] = "lock";

namespace {

using platform::KernelHandle;
using platform::LocalMemory;

const char kCacheLevels[] = "ZENTRA\\Korvane III\\";
// What a level moved aside is called: its name, this, and a fresh GUID.
const char kAsideMark[] = ".moved-";
// Creations, and moves aside, per level before it counts as denied.
constexpr int kAttemptsPerLevel = 4;

// A level above the cache only holds it; the cache holds what is run.
enum class Role { Holder, Cache };

// By these an ordinary user could replace a level or what it holds, or give
// themselves any other right.
constexpr ACCESS_MASK kReplacingRights = DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER;
// By these they could put their own files into the cache.
constexpr ACCESS_MASK kWritingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES;

const wchar_t kTrustedInstallerSid[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// The accounts whose folders no ordinary user can have made: SYSTEM,
// Administrators, TrustedInstaller and the account this program runs as
// (an administrator: the runs write the machine's registry).
class TrustedAccounts {
public:
    TrustedAccounts() {
        AddWellKnown(WinLocalSystemSid);
        AddWellKnown(WinBuiltinAdministratorsSid);
        PSID installer = nullptr;
        if (ConvertStringSidToSidW(kTrustedInstallerSid, &installer)) {
            const LocalMemory owned(installer);
            Add(installer);
        }
        AddRunningAccount();
    }

    bool Contains(PSID sid) const {
        if (!sid || !IsValidSid(sid)) return false;
        for (const std::vector<BYTE>& known : sids_) {
            if (EqualSid(const_cast<BYTE*>(known.data()), sid)) return true;
        }
        return false;
    }

private:
    void Add(PSID sid) {
        if (!sid || !IsValidSid(sid)) return;
        const BYTE* bytes = static_cast<const BYTE*>(sid);
        sids_.emplace_back(bytes, bytes + GetLengthSid(sid));
    }
    void AddWellKnown(WELL_KNOWN_SID_TYPE type) {
        BYTE sid[SECURITY_MAX_SID_SIZE] = {};
        DWORD size = sizeof(sid);
        if (CreateWellKnownSid(type, nullptr, sid, &size)) Add(sid);
    }
    void AddRunningAccount() {
        KernelHandle token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) return;
        DWORD size = 0;
        GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
        if (size == 0) return;
        std::vector<BYTE> buffer(size);
        if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return;
        Add(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid);
    }

    std::vector<std::vector<BYTE>> sids_;
};

// The file rights an access mask grants, generic rights spelt out.
ACCESS_MASK FileRights(ACCESS_MASK mask) {
    if (mask & MAXIMUM_ALLOWED) return FILE_ALL_ACCESS;
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    MapGenericMask(&mask, &mapping);
    return mask;
}

// Whether one grant to an account that is not trusted lets it change the
// level: on the level itself for every level, and for the cache also through
// what it passes on to the files and folders inside.
bool GrantChangesLevel(BYTE flags, ACCESS_MASK mask, Role role) {
    const ACCESS_MASK forbidden = role == Role::Cache ? kReplacingRights | kWritingRights : kReplacingRights;
    if ((FileRights(mask) & forbidden) == 0) return false;
    const bool onItself = (flags & INHERIT_ONLY_ACE) == 0;
    const bool passedOn = (flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) != 0;
    return onItself || (role == Role::Cache && passedOn);
}

// Owner and access list of the folder the handle holds (opened with
// READ_CONTROL), read as they are; nothing is changed.
bool HasTrustedRights(HANDLE folder, Role role) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    LocalMemory descriptor;
    if (platform::ReadObjectSecurity(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                     &owner, nullptr, &dacl, nullptr, descriptor.receive()) != ERROR_SUCCESS) {
        return false;
    }
    const TrustedAccounts trusted;
    if (!trusted.Contains(owner)) return false;
    if (!dacl) return false;  // no access list: everybody may do everything
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* raw = nullptr;
        if (!GetAce(dacl, index, &raw)) return false;
        const BYTE type = static_cast<const ACE_HEADER*>(raw)->AceType;
        if (type == ACCESS_DENIED_ACE_TYPE || type == ACCESS_DENIED_CALLBACK_ACE_TYPE) continue;
        // A grant of a kind not read here may grant anything.
        if (type != ACCESS_ALLOWED_ACE_TYPE && type != ACCESS_ALLOWED_CALLBACK_ACE_TYPE) return false;
        const auto* grant = static_cast<const ACCESS_ALLOWED_ACE*>(raw);  // the callback form starts alike
        if (trusted.Contains(const_cast<DWORD*>(&grant->SidStart))) continue;
        if (GrantChangesLevel(grant->Header.AceFlags, grant->Mask, role)) return false;
    }
    return true;
}

// The admin-only descriptor, made from its text once per use.
class AdminOnlyAttributes {
public:
    AdminOnlyAttributes() {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdminOnlyFolderSddl, SDDL_REVISION_1, &descriptor,
                                                                 nullptr)) {
            descriptor_.reset(descriptor);
        }
        attributes_ = {sizeof(attributes_), descriptor_.get(), FALSE};
    }
    bool valid() const { return static_cast<bool>(descriptor_); }
    SECURITY_ATTRIBUTES* get() { return &attributes_; }

private:
    LocalMemory descriptor_;
    SECURITY_ATTRIBUTES attributes_ = {};
};

// Where the handle-free path of a folder leads, for the names below it.
std::wstring FinalPathOfFolder(const std::wstring& path) {
    const KernelHandle folder(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return folder ? FinalPathOf(folder.get()) : std::wstring();
}

bool StartsWithFolder(const std::wstring& path, const std::wstring& folder) {
    return !folder.empty() && path.size() > folder.size() && path[folder.size()] == L'\\' &&
           SamePath(path.substr(0, folder.size()), folder);
}

// The running program's folder, as it was started and where it really is.
struct ProgramPlace {
    std::wstring given;
    std::wstring final;
    ProgramPlace() {
        given = vq::AnsiToWide(tessa::StripTrailingBackslashes(suite::ProgramFolderAnsi()));
        if (!given.empty()) final = FinalPathOfFolder(given);
    }
    bool LiesIn(const std::wstring& levelPath, const OpenedEntry& level) const {
        const auto inside = [](const std::wstring& program, const std::wstring& folder) {
            return !program.empty() && (SamePath(program, folder) || StartsWithFolder(program, folder));
        };
        return inside(given, levelPath) || (!level.finalPath.empty() && inside(final, level.finalPath));
    }
};

std::string FreshGuidText() {
    GUID guid = {};
    if (FAILED(CoCreateGuid(&guid))) return std::string();
    char text[40] = {};
    std::snprintf(text, sizeof(text), "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

// Renames what the handle holds (opened with DELETE); a name that exists
// is never replaced.
bool RenameThroughHandle(HANDLE handle, const std::wstring& newPath) {
    const size_t nameBytes = newPath.size() * sizeof(wchar_t);
    std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + nameBytes, 0);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    newPath.copy(rename->FileName, newPath.size());
    return SetFileInformationByHandle(handle, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != FALSE;
}

// Moves an existing level out of the way, beside itself, through the handle
// that holds it as itself; returns where it went, "" when it could not be
// moved. A link that the open went through (Wine follows every link) is not
// moved: any move by its path would move its target there.
std::string MoveAside(OpenedEntry& level, EntryKind kind, const std::string& path) {
    if (kind == EntryKind::Elsewhere || !level.deletable) return std::string();  // held by somebody sharing no delete
    for (int attempt = 0; attempt < kAttemptsPerLevel; ++attempt) {
        const std::string guid = FreshGuidText();
        if (guid.empty()) return std::string();
        const std::string aside = path + kAsideMark + guid;
        if (RenameThroughHandle(level.handle.get(), vq::AnsiToWide(aside))) return aside;
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return std::string();
    }
    return std::string();
}

// A cache moved aside goes as far as it can now. What stays is left to its
// owner: a restart deletion inside a folder its owner can still change could
// be led anywhere.
void DeleteMovedCache(const std::string& aside, EntryKind kind) {
    if (kind == EntryKind::Directory) {
        DeleteFolder(aside.c_str());
    } else {
        // A file or a link in the cache's place: only the name goes.
        const std::wstring name = vq::AnsiToWide(aside);
        if (!DeleteFileW(name.c_str())) RemoveDirectoryW(name.c_str());
    }
}

// Makes one level fit for use (see PrepareFolderLevels) and leaves it open
// in `level`. parentFinal: where its parent really is.
bool PrepareLevel(const std::string& path, const std::wstring& parentFinal, const std::string& name, Role role,
                  const ProgramPlace& program, OpenedEntry& level) {
    AdminOnlyAttributes attributes;
    if (!attributes.valid()) return false;
    const std::wstring widePath = vq::AnsiToWide(path);
    const std::wstring expected = parentFinal + L"\\" + vq::AnsiToWide(name);
    for (int attempt = 0; attempt < kAttemptsPerLevel; ++attempt) {
        if (platform::CreateFolder(widePath.c_str(), attributes.get())) {
            // Nobody but an administrator can rename or replace it in its
            // parent, and it holds nothing yet.
            level = OpenEntryItself(widePath, READ_CONTROL);
            return KindOfEntry(level, expected) == EntryKind::Directory;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
        OpenedEntry existing = OpenEntryItself(widePath, READ_CONTROL);
        const EntryKind kind = KindOfEntry(existing, expected);
        if (kind == EntryKind::Gone) continue;
        if (kind == EntryKind::Unopened) return false;
        if (kind == EntryKind::Directory && HasTrustedRights(existing.handle.get(), role)) {
            level = std::move(existing);
            return true;
        }
        if (program.LiesIn(widePath, existing)) return false;
        const std::string aside = MoveAside(existing, kind, path);
        existing.handle.reset();
        if (aside.empty()) return false;
        // A cache somebody else could change is of no use to anybody; a
        // folder that held it is its owner's.
        if (role == Role::Cache) DeleteMovedCache(aside, kind);
    }
    return false;
}

// The names of levels ("ZENTRA\Korvane III\"); false for an empty one, "."
// or "..".
bool SplitLevels(const std::string& levels, std::vector<std::string>& names) {
    size_t start = 0;
    while (start < levels.size()) {
        size_t end = levels.find('\\', start);
        if (end == std::string::npos) end = levels.size();
        const std::string name = levels.substr(start, end - start);
        if (name.empty() || name == "." || name == "..") return false;
        names.push_back(name);
        start = end + 1;
    }
    return !names.empty();
}

enum class Placement { Same, Inside, Apart };

// Where folder lies against cache, by the folders' identities, so that other
// spellings of one path (short names, letter case) are seen through.
Placement PlaceAgainst(const std::string& folder, const std::string& cache) {
    FileId cacheId;
    if (!ReadFileIdOf(vq::AnsiToWide(cache), cacheId)) return Placement::Apart;
    char full[MAX_PATH * 2] = {};
    const DWORD length = GetFullPathNameA(folder.c_str(), MAX_PATH * 2, full, nullptr);
    if (length == 0 || length >= MAX_PATH * 2) return Placement::Apart;
    for (std::string path = tessa::StripTrailingBackslashes(full), first = path; path.size() > 2;
         path = tessa::ParentDirectory(path)) {
        FileId id;
        if (ReadFileIdOf(vq::AnsiToWide(path), id) && id == cacheId) {
            return path == first ? Placement::Same : Placement::Inside;
        }
    }
    return Placement::Apart;
}

bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateEmptyFile(const std::string& path) {
    const KernelHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                        nullptr));
    return static_cast<bool>(file);
}

// Whether two files hold the same bytes.
bool SameContents(const std::string& first, const std::string& second) {
    const auto open = [](const std::string& path) {
        return KernelHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    };
    const KernelHandle a = open(first);
    const KernelHandle b = open(second);
    if (!a || !b) return false;
    constexpr DWORD kChunk = 65536;
    std::vector<char> left(kChunk), right(kChunk);
    for (;;) {
        DWORD readLeft = 0, readRight = 0;
        if (!ReadFile(a.get(), left.data(), kChunk, &readLeft, nullptr) ||
            !ReadFile(b.get(), right.data(), kChunk, &readRight, nullptr)) {
            return false;
        }
        if (readLeft != readRight || !std::equal(left.begin(), left.begin() + readLeft, right.begin())) return false;
        if (readLeft == 0) return true;
    }
}

}  // namespace

std::string CacheFolderPath() {
    char common[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, common, CSIDL_COMMON_APPDATA, FALSE)) return std::string();
    return WithBackslash(common) + kCacheLevels;
}

std::string PrepareCacheFolder() {
    const std::string cache = CacheFolderPath();
    if (cache.empty()) return std::string();
    const std::string base = cache.substr(0, cache.size() - (sizeof(kCacheLevels) - 1));
    return PrepareFolderLevels(base, kCacheLevels);
}

std::string PrepareFolderLevels(const std::string& base, const std::string& levels) {
    std::vector<std::string> names;
    if (base.empty() || base.back() != '\\' || !SplitLevels(levels, names)) return std::string();
    std::wstring parentFinal = FinalPathOfFolder(vq::AnsiToWide(tessa::StripTrailingBackslashes(base)));
    if (parentFinal.empty()) return std::string();
    const ProgramPlace program;
    // Each level stays open, and so in its place, while the next is made.
    std::vector<OpenedEntry> held;
    std::string path = base;
    for (size_t index = 0; index < names.size(); ++index) {
        path += names[index];
        const Role role = index + 1 == names.size() ? Role::Cache : Role::Holder;
        OpenedEntry level;
        if (!PrepareLevel(path, parentFinal, names[index], role, program, level)) return std::string();
        parentFinal = level.finalPath;
        held.push_back(std::move(level));
        path += '\\';
    }
    return path;
}

bool IsTrustedCacheFolder(const std::string& cacheDir) {
    const std::string folder = tessa::StripTrailingBackslashes(cacheDir);
    const std::string parent = tessa::ParentDirectory(folder);
    if (parent.empty() || parent.size() + 1 >= folder.size()) return false;
    const std::wstring parentFinal = FinalPathOfFolder(vq::AnsiToWide(parent));
    if (parentFinal.empty()) return false;
    const OpenedEntry cache = OpenEntryItself(vq::AnsiToWide(folder), READ_CONTROL);
    const std::wstring expected = parentFinal + L"\\" + vq::AnsiToWide(folder.substr(parent.size() + 1));
    return KindOfEntry(cache, expected) == EntryKind::Directory && HasTrustedRights(cache.handle.get(), Role::Cache);
}

bool CopyIntoCache(const std::string& source, const std::string& cacheDir) {
    if (source.empty() || cacheDir.empty() || !IsTrustedCacheFolder(cacheDir)) return false;
    switch (PlaceAgainst(source, cacheDir)) {
        case Placement::Same:
            return true;  // the running Setup.exe's own folder: already the copy
        case Placement::Inside:
            return false;  // emptying the cache would delete the source
        case Placement::Apart:
            break;
    }
    const std::string lock = WithBackslash(cacheDir) + kLockFileName;
    const bool hadLock = IsFile(lock);
    if (!EmptyFolder(cacheDir.c_str())) return false;
    const bool copied = CopyFolder(source.c_str(), cacheDir.c_str());
    // The lock's deletion at the restart is recorded by its path, and stays.
    if (hadLock) CreateEmptyFile(lock);
    return copied;
}

bool CacheHoldsSetupOf(const std::string& source, const std::string& cacheDir) {
    return IsTrustedCacheFolder(cacheDir) &&
           SameContents(WithBackslash(source) + "Setup.exe", WithBackslash(cacheDir) + "Setup.exe");
}
