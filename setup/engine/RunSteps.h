// The machine steps of the install and uninstall runs, none of which touches
// a window:
//   CloseRunningSuite    asks the suite's running programs to close
//   GetSuiteDataFolder, GetLockFilePath, LockFileExists, CreateLockFile
//                        the suite's data folder and the lock file in it
//   WriteRootPath, WriteModelTypeWmi   the two records of an install run
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Time a suite program gets to handle its close message.
constexpr DWORD kSuiteMessageTimeoutMs = 10000;

// Asks the suite's programs to close (a program that does not answer within
// messageTimeoutMs counts as still running), then looks at the processes:
// false when the main program is still running 10 seconds later, the
// energy-saving shortcut program runs at all, or the list cannot be read.
bool CloseRunningSuite(DWORD messageTimeoutMs = kSuiteMessageTimeoutMs);
// Sends a suite window its close message; false only when the program did
// not answer in time or the window is still there. A window that closed by
// itself before the message reached it has done what was asked.
bool AskSuiteWindowToClose(HWND window, UINT message, DWORD timeoutMs);
// The ids of the running processes, the buffer grown from initialCount
// until every id fits; false when the list cannot be read.
bool ListProcessIds(std::vector<DWORD>& ids, size_t initialCount = 1024);

// "<common application data>\ZENTRA\Korvane III\" (CacheFolderPath);
// changes nothing. A run that needs the folder takes PrepareCacheFolder.
std::string GetSuiteDataFolder();
// The data folder followed by "lock"; empty when there is no data folder,
// so that nothing falls back to the current folder.
std::string GetLockFilePath();
bool LockFileExists();
// An empty file whose deletion at the next restart is scheduled; an
// existing one is left as it is. preparedFolder is what the run's
// PrepareCacheFolder returned: nothing is made when it is empty (the folder
// failed its check) or names another folder.
bool CreateLockFile(const std::string& preparedFolder);

// "RootPath" of the suite key; nothing when the key cannot be opened.
void WriteRootPath(std::string root);
// "Model Type WMI" from the board's WMI library at libraryPath (by default
// "DrvResource\BoardWmi.dll" next to the program), which stays loaded. A
// relative path is never loaded (the loader's search order would pick a
// library from elsewhere), so nothing happens when the program's folder is
// unknown.
void WriteModelTypeWmi();
void WriteModelTypeWmiFrom(const std::wstring& libraryPath);

