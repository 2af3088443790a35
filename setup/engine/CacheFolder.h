// The suite's cache folder. Setup.exe runs from it with administrator rights
// (the list of installed programs and the uninstall link start it there), and
// the runs write a restart deletion into it, so it must be a folder that no
// ordinary user of the machine made or can change:
//   CacheFolderPath      where it is; changes nothing
//   PrepareCacheFolder   the step a run takes where it needs the folder
//   PrepareFolderLevels  the same below another base folder (tests, hosts)
//   IsTrustedCacheFolder the check a cache must pass before it is written into
//   CopyIntoCache        the installer's folder into a cache that holds nothing else
//   CacheHoldsSetupOf    whether the cache's Setup.exe is the package's
#pragma once

#include <string>

// Owner Administrators; a protected access list: SYSTEM and Administrators
// full control, Users read and execute, each inherited by files and folders.
// Nobody else, and nothing inherited from above. Given at creation, never set
// on anything that existed before.
extern const wchar_t kAdminOnlyFolderSddl[];

// The runs' marker in the cache folder.
extern const char kLockFileName[];

// Paths are ANSI texts ending with a backslash, as everywhere in the
// finishing steps.

// "<common application data>\ZENTRA\Korvane III\"; "" when the system has no
// common application-data folder.
std::string CacheFolderPath();

// Makes every level of CacheFolderPath fit for use, from the top, and returns
// the path; "" when a level cannot be made so (nothing is then to be written
// into it). See PrepareFolderLevels.
std::string PrepareCacheFolder();

// base: a folder whose children ordinary users cannot rename or replace
// (the common application-data folder). levels: the relative path below it
// ("ZENTRA\Korvane III\"); the last level is the cache, those above it hold
// the cache. For each level:
//   - a missing one is created with the admin-only rights given at creation;
//   - an existing one is used as it is when it is a real folder (no link, no
//     file) owned by Administrators, SYSTEM, TrustedInstaller or the account
//     running this program, whose access list grants nobody else the right
//     to delete or rename it, to delete what it holds or to change its
//     rights or owner, and, for the cache, to write into it or change its
//     attributes, on itself or inherited by what it holds. Its rights are
//     not touched;
//   - any other is moved aside under a fresh unguessable name and a new
//     folder made in its place: a level above the cache is kept for its
//     owner, a cache is deleted as far as it can be now. A name taken again
//     meanwhile is handled the same way, a few times at most.
// A level that holds the running program is never moved: it fails instead.
// No privilege is enabled. Returns base + levels, or "" at the first level
// that fails.
std::string PrepareFolderLevels(const std::string& base, const std::string& levels);

// The check of an existing cache, as PrepareFolderLevels makes it for its
// last level: a real folder with rights no ordinary user can use to change
// it. Changes nothing.
bool IsTrustedCacheFolder(const std::string& cacheDir);

// Copies the contents of folder source into cacheDir so that the cache holds
// nothing but the copy: cacheDir must pass IsTrustedCacheFolder, then it
// loses everything it held (a lock file of the runs comes back empty, made
// by this process), then the copy is made. When source is cacheDir itself
// (Setup.exe runs from the cache), nothing is deleted or copied. False when
// the cache fails the check, something in it cannot be deleted, source lies
// inside cacheDir, or the copy fails.
bool CopyIntoCache(const std::string& source, const std::string& cacheDir);

// cacheDir passes IsTrustedCacheFolder and its Setup.exe has the same bytes
// as source's (the one the uninstall entry and link would start).
bool CacheHoldsSetupOf(const std::string& source, const std::string& cacheDir);
