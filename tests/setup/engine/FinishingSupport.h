// Test helpers of the finishing steps, the driver installers and the folder
// operations: the driver installer double's record, the engine host program,
// registry and folder snapshots.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace finishing {

// "key=value" lines of the driver installer double's "<exe>.record"; empty
// when the double did not run.
std::map<std::string, std::string> ReadRecord(const std::string& exePath);

// Copies a double from bin\doubles\ to `to`, creating the folders on the way.
bool PlaceDouble(const std::string& doubleFile, const std::string& to);

// Runs bin\doubles\EngineHost.exe copied to `hostPath` with the given
// arguments and returns its exit code (-1 when it did not run).
int RunEngineHost(const std::string& hostPath, const std::string& arguments);
// Message boxes the engine host showed: "caption|text|type" per line.
std::string HostBoxes(const std::string& hostPath);

// Keeps the process's current folder across a test that changes it.
class CurrentFolderKeeper {
public:
    CurrentFolderKeeper();
    ~CurrentFolderKeeper();
    CurrentFolderKeeper(const CurrentFolderKeeper&) = delete;
    CurrentFolderKeeper& operator=(const CurrentFolderKeeper&) = delete;

private:
    std::string saved_;
};
std::string CurrentFolder();  // without trailing backslash (as the system gives it)

bool KeyExists(HKEY root, const std::string& path);
std::vector<std::string> SubKeys(HKEY root, const std::string& path);  // sorted
// Replaces the key's access list with the one of an SDDL text.
bool SetKeyRights(HKEY root, const std::string& path, const char* sddl);
// Creates the key (and its parents) with one REG_SZ value.
bool CreateKeyWithValue(HKEY root, const std::string& path, const char* name, const std::string& value);
// Every file and folder below `folder`, relative, folders with a trailing
// backslash, sorted; empty when the folder is missing.
std::vector<std::string> FolderTree(const std::string& folder);

std::string SpecialFolder(int csidl);  // with trailing backslash

// REG_SZ value; "<missing>" when absent or of another type.
std::string ReadString(HKEY root, const std::string& path, const char* name);
std::vector<std::string> ValueNames(HKEY root, const std::string& path);  // sorted

// Quotes a path for a command line, so that a trailing backslash stays one.
std::string Quoted(const std::string& path);

// The machine-wide places of the finishing steps.
inline constexpr const auto& kEntryKey = testsupport::kUninstallEntryKey;  // under HKEY_LOCAL_MACHINE
extern const char kSuiteKey[];  // under HKEY_LOCAL_MACHINE, without trailing backslash
extern const char kMakerKey[];
std::string CacheFolder();         // <common app data>\ZENTRA\Korvane III\ (expected)
std::string CacheMakerFolder();    // <common app data>\ZENTRA\ (expected)
std::string StartMenuMakerFolder();  // <common programs>\ZENTRA\ (expected)

// Checks that none of those places holds anything of the suite when a test
// starts, and removes what the test left there when it ends (including the
// maker folders and key, when they were not there before).
class SuiteMachineState {
public:
    SuiteMachineState();
    ~SuiteMachineState();
    SuiteMachineState(const SuiteMachineState&) = delete;
    SuiteMachineState& operator=(const SuiteMachineState&) = delete;
    // Empty when the machine was clean; else what was found.
    const std::string& leftovers() const { return leftovers_; }

private:
    std::string leftovers_;
    bool cacheMakerExisted_;
    bool makerKeyExisted_;
};

// The paths that the restart's list (testsupport::ReadRestartList) holds
// for deletion at the next restart, in order (wide, and in CP_ACP), and the
// index of one of them (npos when absent).
std::vector<std::wstring> PendingDeletionsWide();
std::vector<std::string> PendingDeletions();
size_t PendingIndex(const std::vector<std::string>& pending, const std::string& path);

// The host's path of a Windows path under Wine; empty elsewhere.
std::string UnixPath(const std::string& path);
// A directory link at link to target: a junction where the file system
// takes one, else (under Wine) a link of the host's file system, which Wine
// shows as a directory reparse point. False when neither can be made.
bool MakeDirectoryLink(const std::string& link, const std::string& target);
// A symbolic link at link to the file target (under Wine a link of the
// host's file system, which Wine shows as a reparse point). False when none
// can be made.
bool MakeFileLink(const std::string& link, const std::string& target);
// Takes away a link a test left (to a folder or a file), before a folder
// clean-up could enter it; never touches what it points to.
void RemoveLeftLink(const std::string& link);

// What the cache's preparation moved aside from path (a folder or file,
// with or without trailing backslash): the full paths beside it named
// "<name>.moved-...".
std::vector<std::string> MovedAsideFrom(const std::string& path);

}  // namespace finishing
