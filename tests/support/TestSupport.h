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

// True under Wine (ntdll exports wine_get_version), where some calls take
// another outcome than on Windows; tests assert the one each must take.
bool RunningUnderWine();

// Runs a command line, waits up to timeoutMs; returns the exit code, or -1
// when it could not start or did not end in time (it is then killed). A host
// program (Z:\bin\ln) gives -1 at once: Wine hands back no handle to wait on,
// so the caller waits for what the program does.
int RunAndWait(const std::string& commandLine, const std::string& workingDir = "",
               DWORD timeoutMs = 60000);

// The suite's entry in the list of installed programs, under
// HKEY_LOCAL_MACHINE. Its text stands only here: RegUnInstallTest pins it
// (as finishing::kEntryKey), the other tests name the key through it.
inline constexpr char kUninstallEntryKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{7C3E1A90-5B2F-4E61-A8D4-0F9B6C2E7A15}";

// The restart's list: what the system renames or deletes at the next
// restart (MoveFileEx with DELAY_UNTIL_REBOOT adds to it), as pairs of
// source and target, an empty target deleting the source.
inline constexpr wchar_t kRestartListKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";  // HKLM
inline constexpr wchar_t kRestartListValue[] = L"PendingFileRenameOperations";

// The list's value as stored.
struct RestartList {
    // ERROR_SUCCESS: there is a list; ERROR_FILE_NOT_FOUND: there is none;
    // else why it could not be read (then type and bytes hold nothing).
    LONG status = ERROR_FILE_NOT_FOUND;
    DWORD type = 0;
    std::vector<BYTE> bytes;

    bool present() const { return status == ERROR_SUCCESS; }
    bool readable() const { return present() || status == ERROR_FILE_NOT_FOUND; }
    // Its strings in order, source and target by turns, as the restart
    // reads them: up to an empty source (the list's end) or the end of the
    // bytes. A last string the bytes cut, or a source without its target,
    // is kept as it is; so is the \??\ before each path.
    std::vector<std::wstring> strings() const;
};
RestartList ReadRestartList();

// Keeps the restart's list as a test found it: a test that schedules
// deletions (MoveFileEx with DELAY_UNTIL_REBOOT, the lock file, the cache
// folder's deletion) would otherwise leave them in the prefix for every
// later test and run. Saves the value, type and bytes, and puts it back
// exactly on destruction, or removes it when there was none.
class ScopedPendingRenames {
public:
    ScopedPendingRenames();
    ~ScopedPendingRenames();
    ScopedPendingRenames(const ScopedPendingRenames&) = delete;
    ScopedPendingRenames& operator=(const ScopedPendingRenames&) = delete;
    // False when the value could not be read (it is then left alone).
    bool saved() const { return saved_.readable(); }

private:
    RestartList saved_;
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
