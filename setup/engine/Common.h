// Free functions of the setup engine used by the driver set-up thread and the
// finishing steps:
//   RunProcess, InstallIoDriver, InstallBoardDriver  start the driver installers
//   MapPhysMemThunk, UnmapPhysMemThunk               physical memory for the SMBIOS reader
//   GetBoardVendor, IsVendorBoard                    the board-maker test
//   ToUpper                                          upper-case copy of a text
//   DeleteFolder, CopyFolder                         shell folder operations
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
bool DeleteFolder(const char* dir);
// Copies the contents of folder src, sub folders included, into folder dst.
bool CopyFolder(const char* src, const char* dst);
