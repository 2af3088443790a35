/*
 * Gives the tests their shared tools: paths of the program and its doubles, text conversion in the
 * ANSI code page, whole-file reads and writes, folder removal, temporary folders, and starting a
 * program and waiting for its exit code. ScopedPendingRenames saves the restart-time rename list
 * when constructed and puts it back when destroyed. RecordingSeams points the platform layer's
 * seams at recorder functions that reach their object through one global pointer, so nested
 * RecordingSeams form a stack: the newest records, and the previous one takes over when it ends.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include "platform/Handles.h"

#include <shellapi.h>

#include <atomic>
#include <cstdio>

namespace testsupport {

std::string ProgramFolder() {
    char buffer[MAX_PATH * 2] = {};
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
    std::string path(buffer, length);
    // Keeps the trailing backslash so names can be appended; a path without one gives npos + 1,
    // which is 0, and so an empty folder.
    return path.substr(0, path.find_last_of('\\') + 1);
}

std::string DoublesFolder() { return ProgramFolder() + "doubles\\"; }

std::wstring Widen(const std::string& text) {
    // The conversion API fails on a zero length, so empty text returns early; otherwise the first
    // call measures and the second fills.
    if (text.empty()) return std::wstring();
    const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &result[0], count);
    return result;
}

std::string Narrow(const std::wstring& text) {
    if (text.empty()) return std::string();
    // Same measure-then-fill pattern; characters with no ANSI form get the code page's default
    // character.
    const int count = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string result(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &result[0], count, nullptr,
                        nullptr);
    return result;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    // True only when every byte was written and the close, which flushes, succeeded.
    return std::fclose(file) == 0 && written == bytes.size();
}

bool WriteFileWide(const std::string& path, const std::wstring& text) {
    // Writes UTF-16 little-endian with its byte-order mark; each 16-bit wchar_t goes low byte
    // first, so L'A' gives 41 00.
    std::string bytes("\xFF\xFE", 2);
    for (wchar_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return WriteFileBytes(path, bytes);
}

std::string ReadFileBytes(const std::string& path) {
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    // A missing or unreadable file reads as empty, the same as an empty file.
    if (!file) return bytes;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.append(chunk, got);
    std::fclose(file);
    return bytes;
}

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CopyFileTo(const std::string& from, const std::string& to) {
    // FALSE lets the copy overwrite an existing target.
    return CopyFileA(from.c_str(), to.c_str(), FALSE) != FALSE;
}

void RemoveTree(const std::string& path) {
    std::string base = path;
    while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
    if (base.empty()) return;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((base + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            const std::string child = base + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                // The read-only attribute is cleared first because DeleteFileA refuses read-only
                // files; failures are ignored and leave the folder in place.
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    SetFileAttributesA(base.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(base.c_str());
}

TempDir::TempDir() {
    // One atomic counter serves every TempDir in the process, so two threads never build the same
    // name.
    static std::atomic<unsigned> counter{0};
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    for (;;) {
        char name[64];
        std::snprintf(name, sizeof(name), "kvtest-%lu-%u\\", GetCurrentProcessId(), counter++);
        path_ = std::string(temp) + name;
        // A name that already exists, for example from an earlier process with the same id, cannot
        // be created, so the next number is tried; the path ends with a backslash.
        if (CreateDirectoryA(path_.c_str(), nullptr)) break;
    }
}

TempDir::~TempDir() { RemoveTree(path_); }

int RunAndWait(const std::string& commandLine, const std::string& workingDir, DWORD timeoutMs) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // CreateProcessA may write into its command-line buffer, so it gets a modifiable copy.
    std::string command = commandLine;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                        workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &process)) {
        // -1 alone would not tell a failed start from a program's own code.
        std::fprintf(stderr, "RunAndWait: %s did not start (error %lu)\n", commandLine.c_str(),
                     static_cast<unsigned long>(GetLastError()));
        return -1;
    }
    // Wine starts a host program (Z:\bin\ln) without a Windows process: no
    // process handle, and for the thread whatever its stack held, often a
    // handle value of this program now used by another object. Closing that
    // once closed the test main's job, which ended the test program with 0
    // and crashed Wine's server with the whole session.
    if (process.hProcess == nullptr) {
        std::fprintf(stderr, "RunAndWait: %s is a host program; Wine gives no handle to wait on\n",
                     commandLine.c_str());
        return -1;
    }
    // The thread handle is closed at once since nothing waits on it; the process handle lives
    // until the return.
    platform::KernelHandle thread(process.hThread);
    platform::KernelHandle child(process.hProcess);
    thread.reset();
    if (::WaitForSingleObject(child.get(), timeoutMs) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "RunAndWait: %s did not end within %lu ms; ended here\n", commandLine.c_str(),
                     static_cast<unsigned long>(timeoutMs));
        // On time-out the program is ended with code 1 and -1 is returned, the same value as a
        // failed start.
        TerminateProcess(child.get(), 1);
        // Gone before the caller goes on (and removes its folder).
        ::WaitForSingleObject(child.get(), 5000);
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(child.get(), &code);
    // An exit code above INT_MAX, such as an exception code, comes back negative.
    return static_cast<int>(code);
}

// Wine's ntdll exports wine_get_version; the Windows ntdll does not.
bool RunningUnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

namespace {
const wchar_t kSessionManagerKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingRenamesValue[] = L"PendingFileRenameOperations";
}  // namespace

ScopedPendingRenames::ScopedPendingRenames() {
    platform::RegKey key;
    LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE, key.receive());
    DWORD size = 0;
    if (status == ERROR_SUCCESS) {
        status = RegQueryValueExW(key.get(), kPendingRenamesValue, nullptr, &type_, nullptr, &size);
    }
    if (status == ERROR_SUCCESS) {
        // The first query gave the size; this one fills the bytes, and the resize trims to the
        // size the second query reports.
        data_.resize(size);
        status = RegQueryValueExW(key.get(), kPendingRenamesValue, nullptr, &type_,
                                  data_.empty() ? nullptr : data_.data(), &size);
        data_.resize(size);
        existed_ = status == ERROR_SUCCESS;
    }
    // A missing value also counts as saved: existed_ stays false, and the destructor deletes
    // whatever the test scheduled.
    saved_ = status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    // When the value cannot be read, saved_ is false and the destructor leaves the list as the
    // test left it.
    if (!saved_) ADD_FAILURE() << "the restart deletions cannot be read (error " << status << "); they are left alone";
}

ScopedPendingRenames::~ScopedPendingRenames() {
    if (!saved_) return;
    platform::RegKey key;
    LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_SET_VALUE, key.receive());
    if (status == ERROR_SUCCESS) {
        // A value that existed is written back with its former type and bytes; otherwise the
        // value, if the test made one, is deleted.
        status = existed_ ? RegSetValueExW(key.get(), kPendingRenamesValue, 0, type_,
                                           data_.empty() ? nullptr : data_.data(), static_cast<DWORD>(data_.size()))
                          : RegDeleteValueW(key.get(), kPendingRenamesValue);
    }
    // Nothing to remove when the test scheduled nothing.
    if (status != ERROR_SUCCESS && !(status == ERROR_FILE_NOT_FOUND && !existed_)) {
        ADD_FAILURE() << "the restart deletions were not put back (error " << status << ")";
    }
}

namespace {
// The RecordingSeams that the recorder functions below write to: the one constructed most recently
// that still lives.
RecordingSeams* g_current = nullptr;

int RecordBoxA(HWND, const char* text, const char* caption, UINT type) {
    RecordingSeams& r = RecordingSeams::current();
    r.boxes.push_back({text ? text : "", caption ? caption : "", type});
    return r.boxAnswer;
}
int RecordBoxW(HWND, const wchar_t* text, const wchar_t* caption, UINT type) {
    RecordingSeams& r = RecordingSeams::current();
    r.boxes.push_back({Narrow(text ? text : L""), Narrow(caption ? caption : L""), type});
    return r.boxAnswer;
}
void RecordSleep(DWORD ms) {
    RecordingSeams& r = RecordingSeams::current();
    r.sleeps.push_back(ms);
    if (r.sleepHandler) r.sleepHandler(ms);
}
DWORD RecordWait(HANDLE object, DWORD ms) {
    RecordingSeams& r = RecordingSeams::current();
    r.waits.push_back(ms);
    if (r.waitHandler) return r.waitHandler(object, ms);
    // Without a handler, a finite wait becomes a 0 ms poll, so a test does not sit through the
    // code's time-outs; INFINITE stays INFINITE.
    return ::WaitForSingleObject(object, ms == INFINITE ? INFINITE : 0);
}
// Throws instead of ending the process, so a test can catch ProcessEnded and check its code.
void RecordExit(UINT code) { throw ProcessEnded{code}; }
void RecordDebugA(const char* text) { RecordingSeams::current().debugTexts.push_back(text ? text : ""); }
void RecordDebugW(const wchar_t* text) {
    RecordingSeams::current().debugTexts.push_back(Narrow(text ? text : L""));
}
BOOL RecordShutdown(char*, char*, DWORD, BOOL, BOOL) {
    RecordingSeams& r = RecordingSeams::current();
    ++r.shutdownRequests;
    // The request is only counted; the answer is the test's chosen shutdownResult.
    return r.shutdownResult;
}
BOOL RecordTracking(TRACKMOUSEEVENT* event) {
    RecordingSeams::current().trackings.push_back(*event);
    // The event is kept for the test and always reported as set up.
    return TRUE;
}
}  // namespace

// Pushes this object as current and points the seams at the recorders. The destructor pops it but
// leaves the seams installed, so later calls go to whichever RecordingSeams is current at that
// time.
RecordingSeams::RecordingSeams() : previous_(g_current) {
    g_current = this;
    platform::Seams& s = platform::seams();
    s.messageBoxA = RecordBoxA;
    s.messageBoxW = RecordBoxW;
    s.sleep = RecordSleep;
    s.waitForSingleObject = RecordWait;
    s.exitProcess = RecordExit;
    s.outputDebugStringA = RecordDebugA;
    s.outputDebugStringW = RecordDebugW;
    s.initiateSystemShutdownA = RecordShutdown;
    s.trackMouseEvent = RecordTracking;
}

RecordingSeams::~RecordingSeams() { g_current = previous_; }

RecordingSeams& RecordingSeams::current() { return *g_current; }

}  // namespace testsupport
