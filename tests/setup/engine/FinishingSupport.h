// Test helpers of the finishing steps, the driver installers and the folder
// operations: the driver installer double's record, the engine host program,
// registry and folder snapshots.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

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
// Every file and folder below `folder`, relative, folders with a trailing
// backslash, sorted; empty when the folder is missing.
std::vector<std::string> FolderTree(const std::string& folder);

std::string SpecialFolder(int csidl);  // with trailing backslash

}  // namespace finishing
