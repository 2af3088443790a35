// The driver installers that the driver set-up thread runs at every start:
//   RunProcess                           starts a program from its own folder
//   InstallIoDriver, InstallBoardDriver  the port-I/O and board driver installers
#pragma once

#include "platform/vcl/VclString.h"

// Starts exe with the command line "exe"params, hidden unless show, from the
// exe's own folder, which becomes the current folder of the whole process.
// Returns 0 when it started (and, with wait, has ended), 1 when it did not.
int RunProcess(UnicodeString exe, UnicodeString params, bool wait, bool show);

// Run "DrvResource\Io\ZnIoIns.exe" / "DrvResource\QDRV\qdIns.exe" below the
// program's folder, hidden, and wait for them.
void InstallIoDriver();
void InstallBoardDriver();
