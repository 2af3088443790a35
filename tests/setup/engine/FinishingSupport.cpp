/*
 * Helpers for the finishing tests: they place test doubles and run the engine host, read what
 * doubles record, inspect and restore machine state (registry keys, cache and Start-menu folders,
 * the current folder), list pending deletions from the restart list, and make or remove
 * file-system links. SuiteMachineState notes at construction what already existed, so that its
 * destructor removes only what the run added, and nothing at all when leftovers were found. The
 * link helpers first try the Windows call and otherwise ask the host to make a symbolic link,
 * using the Wine path of each side, then poll until the link appears.
 */
#include "FinishingSupport.h"

#include "fileutl/WinFileFind.h"

#include <sddl.h>
#include <winioctl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>

#include "support/TestSupport.h"
#include "tests/doubles/common/DoubleRecord.h"

namespace finishing {

namespace {

// Keeps the trailing backslash. For example, "C:\a\b.exe" gives "C:\a\". A path without any
// backslash gives an empty string.
std::string ParentOf(const std::string& path) {
    const size_t last = path.find_last_of('\\');
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

// The search starts at index 3 to skip a drive root such as "C:\". Each prefix ending before a
// backslash is created in turn, so "C:\t\A\B\" creates "C:\t", then "C:\t\A", then "C:\t\A\B".
// Failures, such as a folder that already exists, are ignored. A last part with no trailing
// backslash is not created.
void CreateFolders(const std::string& folder) {
    for (size_t pos = folder.find('\\', 3); pos != std::string::npos; pos = folder.find('\\', pos + 1)) {
        CreateDirectoryA(folder.substr(0, pos).c_str(), nullptr);
    }
}

// Depth first. Entries are relative to base, which must end in a backslash. Folders are listed
// with a trailing backslash, ahead of their contents.
void Walk(const std::string& base, const std::string& relative, std::vector<std::string>& out) {
    WIN32_FIND_DATAA data;
    const HANDLE find = FindFirstFileA((base + relative + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.push_back(relative + name + "\\");
            Walk(base, relative + name + "\\", out);
        } else {
            out.push_back(relative + name);
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

// Sub key names, or value names, sorted (Wine and Windows differ in order).
std::vector<std::string> Names(HKEY root, const std::string& path, bool values) {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    for (DWORD index = 0;; ++index) {
        char name[300];
        // Reset on every round, because each enumeration call overwrites it with the length of the
        // name it returned.
        DWORD length = sizeof(name);
        const LONG status = values ? RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr)
                                   : RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        // Any other status, including the end of the list, stops the listing.
        if (status != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

const char kSuiteKey[] = "SOFTWARE\\ZENTRA\\KORVANE_II";
const char kMakerKey[] = "SOFTWARE\\ZENTRA";

// SpecialFolder ends in a backslash, so plain concatenation gives a well-formed folder path.
std::string CacheMakerFolder() { return SpecialFolder(CSIDL_COMMON_APPDATA) + "ZENTRA\\"; }
std::string CacheFolder() { return CacheMakerFolder() + "Korvane III\\"; }
std::string StartMenuMakerFolder() { return SpecialFolder(CSIDL_COMMON_PROGRAMS) + "ZENTRA\\"; }

// What existed before the run decides what the destructor may delete.
SuiteMachineState::SuiteMachineState()
    : cacheMakerExisted_(testsupport::DirectoryExists(CacheMakerFolder())),
      makerKeyExisted_(KeyExists(HKEY_LOCAL_MACHINE, kMakerKey)) {
    // Each of these is something the destructor would delete outright. Finding one beforehand
    // marks the machine as not ours.
    if (KeyExists(HKEY_LOCAL_MACHINE, kEntryKey)) leftovers_ += "uninstall entry; ";
    if (KeyExists(HKEY_LOCAL_MACHINE, kSuiteKey)) leftovers_ += "suite key; ";
    if (testsupport::DirectoryExists(CacheFolder())) leftovers_ += "cache folder; ";
    if (testsupport::DirectoryExists(StartMenuMakerFolder())) leftovers_ += "Start-menu folder; ";
}

SuiteMachineState::~SuiteMachineState() {
    // With even one leftover, nothing at all is removed.
    if (!leftovers_.empty()) return;  // not ours to remove
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kEntryKey);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSuiteKey);
    // The shared maker key and folder go only if this run created them.
    if (!makerKeyExisted_) RegDeleteTreeA(HKEY_LOCAL_MACHINE, kMakerKey);
    testsupport::RemoveTree(CacheFolder());
    if (!cacheMakerExisted_) testsupport::RemoveTree(CacheMakerFolder());
    // This is unconditional, because the constructor recorded a leftover if this folder already
    // existed.
    testsupport::RemoveTree(StartMenuMakerFolder());
}

std::string ReadString(HKEY root, const std::string& path, const char* name) {
    char buffer[1024] = {};
    // One byte is held back, so the zeroed buffer stays terminated even when the value fills it
    // without a terminator.
    DWORD size = sizeof(buffer) - 1;
    DWORD type = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
    const LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    // An absent value, or one that is not REG_SZ, reads the same as a missing key.
    if (status != ERROR_SUCCESS || type != REG_SZ) return "<missing>";
    return buffer;
}

std::vector<std::string> ValueNames(HKEY root, const std::string& path) { return Names(root, path, true); }

std::string Quoted(const std::string& path) {
    std::string text = "\"" + path;
    if (!path.empty() && path.back() == '\\') text += '\\';
    return text + "\"";
}

// A double writes its record next to its program, as <exe>.record.
std::map<std::string, std::string> ReadRecord(const std::string& exePath) {
    return doubles::ReadRecordMap(exePath + ".record");
}

bool PlaceDouble(const std::string& doubleFile, const std::string& to) {
    // The copy alone would not create missing folders.
    CreateFolders(ParentOf(to));
    return testsupport::CopyFileTo(testsupport::DoublesFolder() + doubleFile, to);
}

int RunEngineHost(const std::string& hostPath, const std::string& arguments) {
    // The host is placed only when it is absent. The result is -1 when placing fails. The run is
    // waited for up to 120 s.
    if (!testsupport::FileExists(hostPath) && !PlaceDouble("EngineHost.exe", hostPath)) return -1;
    return testsupport::RunAndWait("\"" + hostPath + "\" " + arguments, "", 120000);
}

std::string HostBoxes(const std::string& hostPath) { return testsupport::ReadFileBytes(hostPath + ".boxes"); }

CurrentFolderKeeper::CurrentFolderKeeper() : saved_(CurrentFolder()) {}
// Restores the current folder, since RunProcess changes it.
CurrentFolderKeeper::~CurrentFolderKeeper() { SetCurrentDirectoryA(saved_.c_str()); }

std::string CurrentFolder() {
    char buffer[MAX_PATH * 2] = {};
    // Returns the length without the terminator, and the string is built from exactly that many
    // characters.
    const DWORD length = GetCurrentDirectoryA(sizeof(buffer), buffer);
    return std::string(buffer, length);
}

bool KeyExists(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

std::vector<std::string> SubKeys(HKEY root, const std::string& path) { return Names(root, path, false); }

bool SetKeyRights(HKEY root, const std::string& path, const char* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Every path after a successful conversion ends at the LocalFree below.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
        return false;
    }
    HKEY key = nullptr;
    // Only WRITE_DAC is asked for, because just the DACL is replaced.
    LONG status = RegOpenKeyExA(root, path.c_str(), 0, WRITE_DAC, &key);
    if (status == ERROR_SUCCESS) {
        status = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor);
        RegCloseKey(key);
    }
    LocalFree(descriptor);
    return status == ERROR_SUCCESS;
}

bool CreateKeyWithValue(HKEY root, const std::string& path, const char* name, const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const LONG status = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

std::vector<std::string> FolderTree(const std::string& folder) {
    std::vector<std::string> entries;
    std::string base = folder;
    // Walk needs a base that ends in a backslash.
    if (!base.empty() && base.back() != '\\') base += '\\';
    Walk(base, "", entries);
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string SpecialFolder(int csidl) {
    char buffer[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, buffer, csidl, FALSE)) return std::string();
    std::string path = buffer;
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path;
}

std::vector<std::wstring> PendingDeletionsWide() {
    // Pairs of source and target; an empty target deletes the source.
    const std::vector<std::wstring> strings = testsupport::ReadRestartList().strings();
    std::vector<std::wstring> paths;
    // Steps through the list in pairs. An unpaired last string is ignored.
    for (size_t i = 0; i + 1 < strings.size(); i += 2) {
        // A non-empty target marks a rename, not a deletion.
        if (!strings[i + 1].empty()) continue;
        std::wstring path = strings[i];
        if (path.compare(0, 4, L"\\??\\") == 0) path.erase(0, 4);
        paths.push_back(path);
    }
    return paths;
}

std::vector<std::string> PendingDeletions() {
    std::vector<std::string> paths;
    for (const std::wstring& path : PendingDeletionsWide()) paths.push_back(testsupport::Narrow(path));
    return paths;
}

// Case-insensitive. The index lets tests compare the order of deletions, and npos means absent.
size_t PendingIndex(const std::vector<std::string>& pending, const std::string& path) {
    for (size_t i = 0; i < pending.size(); ++i) {
        if (lstrcmpiA(pending[i].c_str(), path.c_str()) == 0) return i;
    }
    return std::string::npos;
}

std::string UnixPath(const std::string& path) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    // The export exists only under Wine, so on Windows this returns an empty string.
    if (unixName == nullptr) return std::string();
    char* name = unixName(testsupport::Widen(path).c_str());
    const std::string result = name ? name : "";
    // The name buffer returned by the call is released here, on the process heap.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

namespace {

// Runs a program of the host. Wine starts it on its own, without a handle
// to wait for: callers wait for its effect.
void RunHostCommand(const std::string& command) { testsupport::RunAndWait("Z:" + command, "", 10000); }

// Waits (up to 5 s) for a link that a program of the host makes or
// removes. (Wine shows a link to a folder as a reparse point, a link to a
// file as the file.)
bool HostLinkIs(const std::string& link, bool there) {
    // 250 tries at 20 ms each gives the 5 s limit.
    for (int i = 0; i < 250; ++i) {
        if ((GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES) == there) return true;
        Sleep(20);
    }
    return false;
}

bool MakeHostLink(const std::string& link, const std::string& target) {
    const std::string unixTarget = UnixPath(target);
    const std::string unixLink = UnixPath(link);
    // Both paths need a Wine Unix name, so this fails outside Wine.
    if (unixTarget.empty() || unixLink.empty()) return false;
    RunHostCommand("\\bin\\ln -s \"" + unixTarget + "\" \"" + unixLink + "\"");
    return HostLinkIs(link, true);
}

}  // namespace

// Wine refuses reparse data (error 50); it shows a link of the host's file
// system as a directory reparse point.
bool MakeDirectoryLink(const std::string& link, const std::string& target) {
    // The empty folder becomes the mount point.
    CreateDirectoryA(link.c_str(), nullptr);
    HANDLE handle = CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        const std::wstring substitute = L"\\??\\" + testsupport::Widen(target);
        const WORD bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
        std::vector<BYTE> data(8 + 8 + bytes + 2 * sizeof(wchar_t), 0);
        const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
        const WORD length = static_cast<WORD>(data.size() - 8);
        // The substitute sits at offset 0 with length bytes. The print name starts just after the
        // substitute's terminator and has length 0.
        const WORD offsets[4] = {0, bytes, static_cast<WORD>(bytes + sizeof(wchar_t)), 0};
        std::memcpy(&data[0], &tag, 4);
        std::memcpy(&data[4], &length, 2);
        std::memcpy(&data[8], offsets, 8);
        std::memcpy(&data[16], substitute.data(), bytes);
        DWORD returned = 0;
        const BOOL set = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()),
                                         nullptr, 0, &returned, nullptr);
        CloseHandle(handle);
        if (set) return true;
    }
    // Removed so that the host's ln can create the link under that name itself.
    RemoveDirectoryA(link.c_str());
    return MakeHostLink(link, target);
}

bool MakeFileLink(const std::string& link, const std::string& target) {
    // Wine 8 answers TRUE and makes nothing.
    if (CreateSymbolicLinkA(link.c_str(), target.c_str(), 0)) {
        const DWORD attributes = GetFileAttributesA(link.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    }
    return MakeHostLink(link, target);
}

// Wine follows a link on every open, so its delete functions would reach the
// target: a link of the host's file system is removed by the host.
void RemoveLeftLink(const std::string& link) {
    // An absent link needs no work.
    if (GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    const std::string unixLink = UnixPath(link);
    if (!unixLink.empty()) {
        RunHostCommand("\\bin\\rm -f \"" + unixLink + "\"");
        HostLinkIs(link, false);
    } else if (!RemoveDirectoryA(link.c_str())) {
        DeleteFileA(link.c_str());
    }
}

std::vector<std::string> MovedAsideFrom(const std::string& path) {
    // Trailing backslashes are stripped so that a folder path searches for its siblings named
    // "<name>.moved-*". The full paths of the matches are returned, and an empty list when there
    // are none.
    const std::string level = tessa::StripTrailingBackslashes(path);
    const std::string folder = tessa::ParentDirectory(level) + "\\";
    std::vector<std::string> found;
    WIN32_FIND_DATAA data{};
    const HANDLE search = FindFirstFileA((level + ".moved-*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        found.push_back(folder + data.cFileName);
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return found;
}

}  // namespace finishing
