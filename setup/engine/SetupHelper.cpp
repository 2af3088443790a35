#include "setup/engine/SetupHelper.h"

#include <cstdio>
#include <cstring>

#include "platform/Handles.h"
#include "setup/engine/CacheFolder.h"
#include "setup/engine/Folders.h"
#include "setup/engine/RegUnInstall.h"
#include "setup/engine/ShortCut.h"
#include "setup/engine/Suite.h"

namespace {

constexpr DWORD kSubKeyNameSize = 260;

using ScopedKey = platform::RegKey;

// Deletes, one by one, the sub keys of key, whose own path ends at end (just
// behind its backslash). False when one stays, for want of rights or because
// its path does not fit the buffer; the remaining ones are then not tried.
bool DeleteSubKeys(HKEY root, HKEY key, char* path, std::size_t end) {
    for (;;) {
        char name[kSubKeyNameSize];
        DWORD nameLength = kSubKeyNameSize;
        // Each deleted sub key leaves the enumeration, so index 0 is the next.
        if (RegEnumKeyExA(key, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            return true;
        }
        if (end + nameLength + 1 > kRegistryTreePathSize) return false;
        std::memcpy(path + end, name, nameLength + 1);
        if (!DeleteRegistryTreeRecurse(root, path)) return false;
    }
}

// The uninstall entry always names the cache folder at its fixed place.
bool NamesTheEntrysCache(const std::string& cacheDir) {
    const std::string registered = CRegUnInstall().GetSuiteDataFolder();
    return !registered.empty() && lstrcmpiA(WithBackslash(cacheDir).c_str(), registered.c_str()) == 0;
}

}  // namespace

CSetupHelper::CSetupHelper() : m_RegUnInstall(new CRegUnInstall), m_ShortCut(new CShortCut) {}

CSetupHelper::~CSetupHelper() {
    delete m_RegUnInstall;
    delete m_ShortCut;
}

bool CSetupHelper::InstallComplete(std::string rootDir, std::string cacheDir) {
    const bool copied = !cacheDir.empty() && CopySetupFiles(cacheDir);
    m_ShortCut->CreateAppLink(rootDir);
    // The list of installed programs and the uninstall link start what they
    // name with administrator rights: only the package's own Setup.exe, in
    // the cache the entry names, in a folder no ordinary user can change.
    if (copied && NamesTheEntrysCache(cacheDir) && CacheHoldsSetupOf(suite::ProgramFolderAnsi(), cacheDir)) {
        m_ShortCut->CreateUninstallLink(cacheDir);
        return m_RegUnInstall->Register();
    }
    // One left by an earlier install would name what is there now.
    m_ShortCut->RemoveUninstallLink();
    m_RegUnInstall->Unregister();
    return false;
}

bool CSetupHelper::UninstallComplete(std::string cacheDir) {
    // The entry that stays names the cache's Setup.exe: the suite must stay
    // removable through the list of installed programs.
    const bool removed = RemoveRegistration();
    if (removed) DeleteCacheFolder(cacheDir);
    return removed;
}

bool CSetupHelper::RemoveRegistration() {
    m_ShortCut->Remove();
    const bool unregistered = m_RegUnInstall->Unregister();
    const bool keyDeleted = DeleteSuiteRegistryKey();
    return unregistered && keyDeleted;
}

bool CSetupHelper::CopySetupFiles(std::string cacheDir) {
    return CopyIntoCache(suite::ProgramFolderAnsi(), cacheDir);
}

void CSetupHelper::DeleteCacheFolder(std::string cacheDir) {
    if (cacheDir.empty()) return;
    LeaveFolder(cacheDir);
    // The restart deletes by path: only in a folder no ordinary user can
    // change may it be told to, or a link put there meanwhile would lead it.
    if (IsTrustedCacheFolder(cacheDir)) {
        ScheduleTreeDeletionAtRestart(cacheDir);
    } else {
        DeleteFolder(cacheDir.c_str());
    }
}

bool CSetupHelper::DeleteSuiteRegistryKey() { return DeleteRegistryTree(HKEY_LOCAL_MACHINE, suite::kRegistryKey); }

bool DeleteRegistryTree(HKEY root, const char* subKey) {
    if (!subKey) return false;
    const std::size_t length = std::strlen(subKey);
    if (length + 1 > kRegistryTreePathSize) return false;
    char path[kRegistryTreePathSize];
    std::memcpy(path, subKey, length + 1);
    return DeleteRegistryTreeRecurse(root, path);
}

bool DeleteRegistryTreeRecurse(HKEY root, char* path) {
    // An empty path would name root itself, and its whole tree.
    if (!path || !*path) return false;
    if (RegDeleteKeyA(root, path) == ERROR_SUCCESS) return true;

    HKEY opened = nullptr;
    const LONG status = RegOpenKeyExA(root, path, 0, KEY_READ, &opened);
    if (status != ERROR_SUCCESS) {
        std::fputs(status == ERROR_FILE_NOT_FOUND ? "Key not found.\n" : "Error opening key.\n", stdout);
        return status == ERROR_FILE_NOT_FOUND;
    }
    ScopedKey key(opened);

    std::size_t end = std::strlen(path);
    if (end == 0 || path[end - 1] != '\\') {
        // No room for the separator: no sub key path can be built, so this
        // key can only go when it has none left.
        if (end + 2 > kRegistryTreePathSize) {
            key.reset();
            return RegDeleteKeyA(root, path) == ERROR_SUCCESS;
        }
        path[end++] = '\\';
        path[end] = '\0';
    }
    DeleteSubKeys(root, key.get(), path, end);
    path[end - 1] = '\0';

    key.reset();
    return RegDeleteKeyA(root, path) == ERROR_SUCCESS;
}
