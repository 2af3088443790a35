/*
 * Test support for running a program under the debugger and watching what it does. DebuggedProcess
 * starts it on its own thread, which creates it suspended, puts it in a job, resumes it and then
 * serves debug events, collecting debug output strings and the exit code; the constructor returns
 * only once the start has succeeded or failed. Texts are guarded by a mutex because the debug
 * thread writes them while tests read. Destruction ends the program if it still runs and joins the
 * thread. The free functions poll for windows, screen pixels and the server-run log until a
 * condition or deadline, parse run fields and test for the named mutex.
 */
#include "LauncherProcess.h"

#include "support/TestSupport.h"

namespace launchertest {

namespace {

// The reported length is in characters; the buffer is trimmed to the bytes actually read and then
// to its last non-NUL character, so the terminator is dropped. Wide text is narrowed before
// return.
std::string ReadDebugText(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
    const size_t units = info.nDebugStringLength;
    if (units == 0) return std::string();
    if (info.fUnicode) {
        std::wstring wide(units, L'\0');
        SIZE_T got = 0;
        ReadProcessMemory(process, info.lpDebugStringData, &wide[0], units * sizeof(wchar_t), &got);
        wide.resize(got / sizeof(wchar_t));
        while (!wide.empty() && wide.back() == L'\0') wide.pop_back();
        return testsupport::Narrow(wide);
    }
    std::string narrow(units, '\0');
    SIZE_T got = 0;
    ReadProcessMemory(process, info.lpDebugStringData, &narrow[0], units, &got);
    narrow.resize(got);
    while (!narrow.empty() && narrow.back() == '\0') narrow.pop_back();
    return narrow;
}

}  // namespace

// Both events are manual-reset and start unsignalled. Debug events can be waited on only by the
// thread that created the debuggee, so the whole process life runs in DebugLoop; waiting on
// startedEvent_ makes processId_ valid, or the failure known, before the constructor returns.
DebuggedProcess::DebuggedProcess(const std::string& program, const std::string& workingFolder)
    : startedEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      exitedEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      job_(CreateJobObjectW(nullptr, nullptr)) {
    thread_ = std::thread(&DebuggedProcess::DebugLoop, this, program, workingFolder);
    WaitForSingleObject(startedEvent_, INFINITE);
}

// stop_ makes the debug loop terminate the program; the thread must be joined before the events
// are closed, since it signals them.
DebuggedProcess::~DebuggedProcess() {
    stop_ = true;
    thread_.join();
    CloseHandle(startedEvent_);
    CloseHandle(exitedEvent_);
    if (job_) CloseHandle(job_);
}

// Returns 0 when the job could not be made or assigned, or the query fails; TotalProcesses counts
// every process ever placed in the job, exited ones included.
DWORD DebuggedProcess::processesInJob() const {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
    if (!job_ || !QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &info, sizeof(info), nullptr)) {
        return 0;
    }
    return info.TotalProcesses;
}

// Also true after a failed start, because that path signals exitedEvent_ too.
bool DebuggedProcess::WaitForExit(DWORD milliseconds) {
    return WaitForSingleObject(exitedEvent_, milliseconds) == WAIT_OBJECT_0;
}

// Returns a copy taken under the lock, since the debug thread may append at the same time.
std::vector<std::string> DebuggedProcess::texts() const {
    std::lock_guard<std::mutex> hold(textsLock_);
    return texts_;
}

void DebuggedProcess::DebugLoop(std::string program, std::string workingFolder) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // The program path is quoted so a path with spaces stays one argument.
    std::string commandLine = "\"" + program + "\"";
    // Suspended until it is in the job, so that nothing it starts escapes the count.
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                        DEBUG_ONLY_THIS_PROCESS | CREATE_SUSPENDED, nullptr, workingFolder.c_str(), &startup,
                        &process)) {
        // Both events are signalled so that neither the constructor nor WaitForExit blocks on a
        // program that never started.
        SetEvent(startedEvent_);
        SetEvent(exitedEvent_);
        return;
    }
    if (!job_ || !AssignProcessToJobObject(job_, process.hProcess)) {
        if (job_) CloseHandle(job_);
        job_ = nullptr;  // processesInJob() then says "unknown"
    }
    // Resumed only after the job step, whether or not the job was kept.
    ResumeThread(process.hThread);
    processId_ = process.dwProcessId;
    SetEvent(startedEvent_);

    bool terminated = false;
    for (;;) {
        // Terminates once; the loop keeps serving events until the exit event arrives.
        if (stop_ && !terminated) {
            TerminateProcess(process.hProcess, 1);
            terminated = true;
        }
        DEBUG_EVENT event = {};
        // The 50 ms timeout lets the loop see stop_ even while the program is silent.
        if (!WaitForDebugEvent(&event, 50)) continue;
        DWORD status = DBG_CONTINUE;
        bool ended = false;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            // The debugger receives file handles with these events and must close them, or they
            // stay open.
            if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
            break;
        case OUTPUT_DEBUG_STRING_EVENT: {
            const std::string text = ReadDebugText(process.hProcess, event.u.DebugString);
            std::lock_guard<std::mutex> hold(textsLock_);
            texts_.push_back(text);
            break;
        }
        case EXCEPTION_DEBUG_EVENT:
            // The loader's breakpoint is ours to pass; anything else is the
            // program's own to handle.
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
                status = DBG_EXCEPTION_NOT_HANDLED;
            }
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            // The exit event ends the loop after it has been continued below.
            exitCode_ = event.u.ExitProcess.dwExitCode;
            ended = true;
            break;
        default:
            break;
        }
        // Every event must be continued, or the program stays frozen.
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        if (ended) break;
    }
    // Waits at most 5 seconds for the process handle to signal before closing the handles and
    // reporting the exit.
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    SetEvent(exitedEvent_);
}

// EnumWindows walks top-level windows only; the captureless lambda converts to the callback type
// and reaches the Search through the LPARAM. Class names and titles longer than 255 characters are
// cut.
std::vector<WindowInfo> ProcessWindows(DWORD processId) {
    struct Search {
        DWORD processId;
        std::vector<WindowInfo> found;
    } search{processId, {}};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            Search& s = *reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != s.processId) return TRUE;
            char className[256] = {};
            char title[256] = {};
            GetClassNameA(window, className, sizeof(className));
            GetWindowTextA(window, title, sizeof(title));
            s.found.push_back({window, className, title, IsWindowVisible(window) != FALSE});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Polls every 20 ms for an exact class and title match and returns nullptr once the deadline
// passes; at least one search is made even with a zero timeout.
HWND WaitForWindow(DWORD processId, const std::string& className, const std::string& title,
                   DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    do {
        for (const WindowInfo& info : ProcessWindows(processId)) {
            if (info.className == className && info.title == title) return info.window;
        }
        Sleep(20);
    } while (GetTickCount64() < deadline);
    return nullptr;
}

// A negative height makes the DIB top-down, so row 0 is the area's top and pixels are row-major.
// The alpha byte is masked off, leaving only RGB to compare. Returns an empty vector for a zero or
// negative size or when the DIB cannot be made.
std::vector<DWORD> CaptureScreen(const RECT& area) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    std::vector<DWORD> pixels;
    if (width <= 0 || height <= 0) return pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
        // GdiFlush makes sure the blit has finished writing the DIB bits before they are read.
        GdiFlush();
        const DWORD* source = static_cast<const DWORD*>(bits);
        pixels.reserve(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) pixels.push_back(source[i] & 0xFFFFFF);
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Returns once two captures 100 ms apart are equal, or the last capture when the deadline passes,
// settled or not.
std::vector<DWORD> CaptureSettledScreen(const RECT& area, DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    std::vector<DWORD> previous = CaptureScreen(area);
    for (;;) {
        Sleep(100);
        std::vector<DWORD> current = CaptureScreen(area);
        if (current == previous || GetTickCount64() >= deadline) return current;
        previous = std::move(current);
    }
}

// Rereads the whole file on each poll; only newline-terminated lines count, so a line still being
// written is left out. folder is joined without a separator, so it must end with one.
std::vector<std::string> ServerRuns(const std::string& folder, size_t atLeast, DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    std::vector<std::string> runs;
    for (;;) {
        runs.clear();
        const std::string text = testsupport::ReadFileBytes(folder + "skylet-server-runs.txt");
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            runs.push_back(text.substr(start, end - start));
        }
        if (runs.size() >= atLeast || GetTickCount64() >= deadline) return runs;
        Sleep(20);
    }
}

// run is a '|'-separated list of key=value fields; the first field starting with key= wins.
// Example: "a=1|b=2" with key "b" gives "2". The loop bound lets a trailing empty field be
// checked.
std::string RunField(const std::string& run, const std::string& key) {
    const std::string prefix = key + "=";
    size_t start = 0;
    while (start <= run.size()) {
        size_t end = run.find('|', start);
        if (end == std::string::npos) end = run.size();
        const std::string field = run.substr(start, end - start);
        if (field.compare(0, prefix.size(), prefix) == 0) return field.substr(prefix.size());
        start = end + 1;
    }
    return "<missing>";
}

bool MutexExists() {
    // Opens the mutex only for SYNCHRONIZE and closes it at once, so the check does not keep the
    // mutex alive.
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kMutexName);
    if (mutex == nullptr) return false;
    CloseHandle(mutex);
    return true;
}

}  // namespace launchertest
