// Watching another process start its main window, for the demo's screenshot
// and the start-up benchmark:
//   StartedProgram    a program started from a command line, its process
//                     handle kept
//   WaitForMainWindow waits, with a time-out, until the process shows its
//                     main window and has painted it
//   CloseWindowAndWait asks a window's program to end and waits for it
#pragma once

#include <windows.h>

#include <string>

#include "platform/Handles.h"

namespace bench {

// Starts commandLine (the program's path quoted as the first word) in the
// program's own folder. Empty process handle and a reason on failure.
struct StartedProgram {
    platform::KernelHandle process;
    DWORD processId = 0;
    std::wstring error;
};
StartedProgram StartProgram(const std::wstring& commandLine);

// The main window is the first visible top-level window of the process that
// is at least minWidth x minHeight and is not a dialog box; it counts as
// shown once neither it nor a visible child has anything left to paint and
// its thread answers messages.
struct WindowWait {
    DWORD timeoutMs = 30000;
    int minWidth = 600;
    int minHeight = 400;
};
struct ShownWindow {
    HWND window = nullptr;
    RECT rect = {};
    std::wstring error;  // why there is no window: ended, time-out, a box seen
};
ShownWindow WaitForMainWindow(const StartedProgram& program, const WindowWait& wait);

// Posts WM_CLOSE to the window and waits for its process to end; ends the
// process when it does not within timeoutMs. False (with a reason) when the
// program had to be ended or could not be reached.
bool CloseWindowAndWait(HWND window, DWORD timeoutMs, std::wstring* error);

// Milliseconds of the performance counter.
double NowMs();

}  // namespace bench
