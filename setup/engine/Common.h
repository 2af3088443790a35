// Free functions of the setup engine used by the driver set-up thread and the
// finishing steps:
//   RunProcess, InstallIoDriver, InstallBoardDriver  start the driver installers
//   MapPhysMemThunk, UnmapPhysMemThunk               physical memory for the SMBIOS reader
//   GetBoardVendor, IsVendorBoard                    the board-maker test
//   ToUpper                                          upper-case copy of a text
//   DeleteFolder, CopyFolder                         folder delete and copy
//   LeaveFolder, ScheduleTreeDeletionAtRestart       what lets the cache folder
//                                                    go while Setup runs in it
#pragma once

#include <windows.h>

#include <string>

#include "platform/vcl/VclString.h"

// Starts exe with the command line "exe"params, hidden unless show, from the
// exe's own folder, which becomes the current folder of the whole process.
// Returns 0 when it started (and, with wait, has ended), 1 when it did not.
int RunProcess(UnicodeString exe, UnicodeString params, bool wait, bool show);

// Run "DrvResource\Io\ZnIoIns.exe" / "DrvResource\QDRV\qdIns.exe" below the
// program's folder, hidden, and wait for them.
void InstallIoDriver();
void InstallBoardDriver();

// The port-I/O library's map and unmap, in the form the SMBIOS reader takes
// them; a missing entry point maps nothing and releases nothing.
void* MapPhysMemThunk(DWORD physicalAddress, DWORD length);
void UnmapPhysMemThunk(void* mapping);

// The base-board manufacturer from the SMBIOS tables; "" when there is none.
std::string GetBoardVendor();
// Whether the base-board manufacturer names the suite's maker.
bool IsVendorBoard();

std::string ToUpper(const char* text);

// Deletes a folder with everything in it, for good (not to the recycle bin).
// A link inside (junction or symbolic link) is removed as a link and never
// entered, so what it points to stays; a folder that is itself a link loses
// only the link. False for a null, empty or missing folder (nothing is
// done), and whenever the folder is still there afterwards.
bool DeleteFolder(const char* dir);
// Copies the contents of folder src, sub folders included, into folder dst.
bool CopyFolder(const char* src, const char* dst);

// Moves the process's current folder to the system folder when it lies in
// folder, so that folder can be deleted.
void LeaveFolder(const std::string& folder);
// Deletes what it can of the folder as DeleteFolder does, and schedules
// everything that stays, contents before their folders, for deletion at the
// next restart. True for an empty or missing folder; false when something
// could be neither deleted nor scheduled.
bool ScheduleTreeDeletionAtRestart(const std::string& folder);
