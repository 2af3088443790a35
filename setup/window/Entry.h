// The program entry of Setup, in steps:
//   CountProgramStart  the start counter "PCA" of the suite's registry key
//   SingleInstance     the mutex that lets one Setup run at a time
//   RunSetupProgram    the whole entry: counter, single instance, windows,
//                      message loop
#pragma once

#include <windows.h>

#include "platform/Handles.h"
#include "system/WinRegistry.h"

// The name of the single-instance mutex.
extern const char kSetupMutexName[];

// Opens (or creates) the suite's key into key and adds one to its DWORD
// "PCA" (a missing or non-DWORD value counts as 0); false when the key
// cannot be opened, and nothing is counted.
bool CountProgramStart(tessa::RegAccessor& key);

// Holds the mutex from Claim until the object goes (or, once handed on,
// until the process ends).
class SingleInstance {
public:
    SingleInstance() = default;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another process (or object) already holds the name.
    bool Claim();
    // Leaves the claimed mutex to the process: it is held until the process
    // ends, also when this object goes first.
    void HoldUntilProcessEnds();

private:
    platform::NamedMutex mutex_;
};

// Returns 0 in every case.
int RunSetupProgram();
