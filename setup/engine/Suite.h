// The suite's facts that more than one part of Setup relies on:
//   kRegistryKey, kRegistryKeyW       the suite's key below HKEY_LOCAL_MACHINE
//   kFolderName                       the suite's own folder's name
//   kCoreAppName                      the core application's name in the catalogue
//   kCoreProgramFile, kCoreProgramFileW   the core application's program file
//   ProgramFolder, ProgramFolderAnsi  the running program's own folder
//   ListSubItem, kListColumnCaptionKeys   the application list's columns
#pragma once

#include <string>

namespace suite {

// With the trailing backslash.
constexpr char kRegistryKey[] = "SOFTWARE\\ZENTRA\\KORVANE_II\\";
constexpr wchar_t kRegistryKeyW[] = L"SOFTWARE\\ZENTRA\\KORVANE_II\\";

// The suite's folder below the one chosen for it (without backslash).
constexpr char kFolderName[] = "Korvane III";

constexpr wchar_t kCoreAppName[] = L"Tarsel";
constexpr char kCoreProgramFile[] = "Korvane3.exe";
constexpr wchar_t kCoreProgramFileW[] = L"Korvane3.exe";

// The folder of the running program's file, with trailing backslash; empty
// when the system cannot tell it or the program's path does not fit a path
// buffer (MAX_PATH characters with the terminator).
std::wstring ProgramFolder();
// ProgramFolder in the ANSI code page; empty when that is empty or the
// result does not fit a path buffer.
std::string ProgramFolderAnsi();

// The application list: an entry's caption is the application's name, its
// sub items are, by number:
enum ListSubItem : int {
    kStateColumn,
    kSizeColumn,
    kPackageVersionColumn,
    kInstalledVersionColumn,
    kSubItemCount,
};
// The header shows the name's column first, then one column per sub item.
constexpr int kListColumnCount = kSubItemCount + 1;
constexpr int HeaderColumn(ListSubItem item) { return item + 1; }
// The header's caption keys in the language files, left to right; before a
// language is read they are the captions themselves.
extern const wchar_t* const kListColumnCaptionKeys[kListColumnCount];

}  // namespace suite
