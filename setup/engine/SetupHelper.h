// The finishing steps of a run:
//   CSetupHelper                 install finish (cache copy, links, uninstall
//                                entry) and uninstall finish (links, entry,
//                                suite registry key, cache folder)
//   DeleteRegistryTree[Recurse]  deletes a registry key with everything below it
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

class CRegUnInstall;
class CShortCut;

class CSetupHelper {
public:
    CSetupHelper();
    ~CSetupHelper();
    CSetupHelper(const CSetupHelper&) = delete;
    CSetupHelper& operator=(const CSetupHelper&) = delete;

    // Cache copy, Start-menu links, uninstall entry. Both folders end with a
    // backslash; cacheDir is the prepared cache folder (PrepareCacheFolder).
    // The link to the main program is always made. The uninstall link and
    // the entry are made only when the copy succeeded and the cache, the one
    // the entry names, passes its check and holds the package's Setup.exe;
    // otherwise both are removed where an earlier install left them. False
    // when the suite cannot be removed through the list of installed
    // programs.
    bool InstallComplete(std::string rootDir, std::string cacheDir);
    // RemoveRegistration, then, only when it went, DeleteCacheFolder: an
    // entry that stays still names the cache's Setup.exe. False when the
    // entry or the suite key stays.
    bool UninstallComplete(std::string cacheDir);
    // Links, uninstall entry, suite registry key; false when the entry or
    // the key stays.
    bool RemoveRegistration();

    // The running program's folder, contents and sub folders, into cacheDir,
    // which holds nothing else afterwards and only administrators may change
    // (CopyIntoCache). False when that could not be made so.
    bool CopySetupFiles(std::string cacheDir);
    // Leaves the folder when it holds the process's current folder, deletes
    // what can go now and, when the folder passes IsTrustedCacheFolder,
    // schedules what stays (the running Setup.exe, when it runs from there)
    // for deletion at the next restart. Links inside are removed, never
    // entered. An empty cacheDir does nothing.
    void DeleteCacheFolder(std::string cacheDir);
    // HKEY_LOCAL_MACHINE\SOFTWARE\ZENTRA\KORVANE_II\ with everything below it.
    bool DeleteSuiteRegistryKey();

private:
    CRegUnInstall* m_RegUnInstall;
    CShortCut* m_ShortCut;
};

// Room of the working buffer in which the tree deletion builds key paths.
constexpr std::size_t kRegistryTreePathSize = 520;

// Deletes root\subKey with all its sub keys and values; false when a key of
// the tree (or subKey itself) stays. A subKey that does not fit the working
// buffer, or an empty one (which would name root itself), deletes nothing.
bool DeleteRegistryTree(HKEY root, const char* subKey);

// Deletes the key named by path, depth first. path is the working buffer of
// kRegistryTreePathSize characters; sub key paths are built in it. A sub key
// whose path does not fit is left in place, and so are the keys above it.
bool DeleteRegistryTreeRecurse(HKEY root, char* path);
