// The suite's cache folder. Setup.exe runs from it with administrator rights
// (the list of installed programs and the uninstall link start it there), so
// no ordinary user of the machine may change anything in it:
//   kAdminOnlyFolderSddl      the rights of the cache and of the maker's folder
//   MakeAdminOnlyFolder       one folder, created or taken over
//   MakeAdminOnlyFolderPath   every level of a path below a folder users cannot change
//   CopyIntoCache             the installer's folder into a cache that holds nothing else
#pragma once

#include <string>

// Owner Administrators; a protected access list: SYSTEM and Administrators
// full control, Users read and execute, each inherited by files and folders.
// Nobody else, and nothing inherited from above.
extern const wchar_t kAdminOnlyFolderSddl[];

// Paths are ANSI texts, as everywhere in the finishing steps.

// Makes folder (a full path, with or without trailing backslash) a real
// folder with those rights, whether it is new or existed before, made by
// anyone: a link in its place is removed as a link, and the folder is opened
// without following one before its rights are set. False when it cannot be
// created, is a file, or its rights cannot be set.
bool MakeAdminOnlyFolder(const std::string& folder);

// base: a folder ending with a backslash whose children ordinary users cannot
// rename or replace (the common application-data folder). levels: the
// relative path below it, ending with a backslash ("ZENTRA\Korvane III\").
// Every level is made as MakeAdminOnlyFolder does, from the top, so that no
// level can be swapped by whoever could change the one above it. False at the
// first level that fails.
bool MakeAdminOnlyFolderPath(const std::string& base, const std::string& levels);

// Copies the contents of folder source into cacheDir (both ending with a
// backslash) so that the cache holds nothing but the copy: cacheDir gets the
// admin-only rights first, then loses everything it held (a "lock" file of
// the runs comes back empty, made by this process), then the copy is made.
// When source is cacheDir itself (Setup.exe runs from the cache), the rights
// are set and nothing is deleted or copied. False when the rights cannot be
// set, something cannot be deleted, source lies inside cacheDir, or the
// copy fails.
bool CopyIntoCache(const std::string& source, const std::string& cacheDir);
