// Helpers shared by the test programs: folders, files, child processes and a
// recording replacement of the process-wide seams.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/Seams.h"

namespace testsupport {

// Folder of the running test program, with a trailing backslash (bin\).
std::string ProgramFolder();
// bin\doubles\ : the stand-ins for the outside world.
std::string DoublesFolder();

std::wstring Widen(const std::string& text);    // CP_ACP
std::string Narrow(const std::wstring& text);   // CP_ACP

bool WriteFileBytes(const std::string& path, const std::string& bytes);
bool WriteFileWide(const std::string& path, const std::wstring& text);  // UTF-16LE with BOM
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool CopyFileTo(const std::string& from, const std::string& to);
void RemoveTree(const std::string& path);  // files and folders, read-only ones too

// A fresh folder under %TEMP%, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Path with a trailing backslash.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// Runs a command line, waits up to timeoutMs; returns the exit code, or -1
// when it could not start or did not end in time (it is then killed). A host
// program (Z:\bin\ln) gives -1 at once: Wine hands back no handle to wait on,
// so the caller waits for what the program does.
int RunAndWait(const std::string& commandLine, const std::string& workingDir = "",
               DWORD timeoutMs = 60000);

// True when the test runs under Wine (its ntdll says so).
bool RunningUnderWine();

// Keeps the restart deletions (PendingFileRenameOperations under
// HKLM\SYSTEM\CurrentControlSet\Control\Session Manager) as a test found
// them: a test that schedules some (MoveFileEx with DELAY_UNTIL_REBOOT, the
// lock file, the cache folder's deletion) would otherwise leave them in the
// prefix for every later test and run. Saves the value, type and bytes, and
// puts it back exactly on destruction, or removes it when there was none.
class ScopedPendingRenames {
public:
    ScopedPendingRenames();
    ~ScopedPendingRenames();
    ScopedPendingRenames(const ScopedPendingRenames&) = delete;
    ScopedPendingRenames& operator=(const ScopedPendingRenames&) = delete;
    // False when the value could not be read (it is then left alone).
    bool saved() const { return saved_; }

private:
    bool saved_ = false;
    bool existed_ = false;
    DWORD type_ = 0;
    std::vector<BYTE> data_;
};

// Thrown by the recording exit replacement in place of ending the process.
struct ProcessEnded {
    UINT exitCode;
};

// Replaces every seam for the lifetime of the object and records what the
// code asked for. Pauses and waits do not wait: sleeps return at once, timed
// waits ask the real object with a time-out of 0 unless a handler is set.
class RecordingSeams {
public:
    struct Box {
        std::string text;
        std::string caption;
        UINT type;
    };
    RecordingSeams();
    ~RecordingSeams();
    RecordingSeams(const RecordingSeams&) = delete;
    RecordingSeams& operator=(const RecordingSeams&) = delete;

    static RecordingSeams& current();

    std::vector<Box> boxes;               // wide boxes recorded in CP_ACP
    int boxAnswer = IDOK;                 // what every message box returns
    std::vector<DWORD> sleeps;
    std::vector<DWORD> waits;             // time-outs asked of timed waits
    std::vector<std::string> debugTexts;  // wide texts recorded in CP_ACP
    int shutdownRequests = 0;
    BOOL shutdownResult = TRUE;
    std::vector<TRACKMOUSEEVENT> trackings;  // mouse tracking requests, each answered TRUE
    // Optional: decides a timed wait (default: real wait with time-out 0).
    DWORD (*waitHandler)(HANDLE object, DWORD milliseconds) = nullptr;
    // Optional: called on every sleep.
    void (*sleepHandler)(DWORD milliseconds) = nullptr;

private:
    platform::ScopedSeams restore_;
    RecordingSeams* previous_;
};

}  // namespace testsupport
