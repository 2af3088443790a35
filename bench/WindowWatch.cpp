/*
 * Starts a program, polls for its main window, and closes a window's process. StartProgram makes a
 * StartedProgram whose process handle and id WaitForMainWindow then polls. In each pass,
 * EnumWindows runs ScanTopLevel over a shared Scan to pick the candidate window and note any
 * dialog box, and Painted decides whether that window counts as shown. CloseWindowAndWait works
 * from a window handle alone, so it can also close a window found by another run of the probe.
 */
#include "bench/WindowWatch.h"

#include <cwchar>
#include <vector>

namespace bench {

namespace {

// The program is the first word of the command line: up to the closing quote when it starts with
// one, else up to the first space. The folder is everything before its last slash, so "\"C:\\A
// B\\p.exe\" -x" gives C:\A B. A bare name gives an empty folder.
std::wstring FolderOf(const std::wstring& commandLine) {
    std::wstring program;
    if (!commandLine.empty() && commandLine[0] == L'"') {
        const size_t end = commandLine.find(L'"', 1);
        program = commandLine.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1);
    } else {
        program = commandLine.substr(0, commandLine.find(L' '));
    }
    const size_t slash = program.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : program.substr(0, slash);
}

std::wstring WindowText(HWND window) {
    // The zeroed buffer yields an empty string when the call fails; longer titles are cut to 511
    // characters.
    wchar_t text[512] = {};
    GetWindowTextW(window, text, static_cast<int>(sizeof(text) / sizeof(text[0])));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, static_cast<int>(sizeof(name) / sizeof(name[0])));
    return name;
}

// Shared by WaitForMainWindow and ScanTopLevel through EnumWindows' LPARAM; main and box are reset
// before every pass.
struct Scan {
    DWORD processId = 0;
    const WindowWait* wait = nullptr;
    HWND main = nullptr;
    std::wstring box;  // title and texts of a dialog box of the process
};

BOOL CALLBACK CollectText(HWND child, LPARAM param) {
    std::wstring& text = *reinterpret_cast<std::wstring*>(param);
    if (ClassOf(child) == L"Static") {
        const std::wstring line = WindowText(child);
        if (!line.empty()) {
            // Each non-empty Static text is added quoted, after the box's quoted title.
            text += L" \"" + line + L"\"";
        }
    }
    return TRUE;
}

BOOL CALLBACK ScanTopLevel(HWND window, LPARAM param) {
    Scan& scan = *reinterpret_cast<Scan*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // Windows of other processes and hidden ones are skipped without stopping the enumeration.
    if (owner != scan.processId || !IsWindowVisible(window)) {
        return TRUE;
    }
    // "#32770" is the system dialog class. The last visible box seen in a pass replaces any
    // earlier one's text, and a box is never taken as the main window.
    if (ClassOf(window) == L"#32770") {
        scan.box = L"\"" + WindowText(window) + L"\"";
        EnumChildWindows(window, CollectText, reinterpret_cast<LPARAM>(&scan.box));
        return TRUE;
    }
    RECT rect = {};
    GetWindowRect(window, &rect);
    if (rect.right - rect.left >= scan.wait->minWidth && rect.bottom - rect.top >= scan.wait->minHeight) {
        scan.main = window;
        // FALSE stops EnumWindows, so the first large-enough window in enumeration order wins.
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindUnpainted(HWND child, LPARAM param) {
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(param) = true;
        return FALSE;
    }
    return TRUE;
}

// Nothing left to paint in the window or a visible child, and its thread
// has come back to its messages.
bool Painted(HWND window) {
    DWORD_PTR answer = 0;
    // A WM_NULL round trip within 1000 ms shows the window's thread is pumping messages; a hung or
    // busy thread fails this.
    if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer)) {
        return false;
    }
    // A non-empty update region means a WM_PAINT is still pending.
    if (GetUpdateRect(window, nullptr, FALSE)) {
        return false;
    }
    bool unpainted = false;
    EnumChildWindows(window, FindUnpainted, reinterpret_cast<LPARAM>(&unpainted));
    return !unpainted;
}

}  // namespace

double NowMs() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    // Only differences between two calls mean anything; the frequency is read again on each call.
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

StartedProgram StartProgram(const std::wstring& commandLine) {
    StartedProgram started;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    // CreateProcessW may write into its command-line argument, so it gets a writable, terminated
    // copy.
    std::vector<wchar_t> command(commandLine.begin(), commandLine.end());
    command.push_back(L'\0');
    const std::wstring folder = FolderOf(commandLine);
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
        started.error = L"cannot start " + commandLine + L" (error " + std::to_wstring(GetLastError()) + L")";
        return started;
    }
    // The thread handle goes into a local KernelHandle; only the process handle is returned.
    const platform::KernelHandle thread(info.hThread);
    started.process.reset(info.hProcess);
    started.processId = info.dwProcessId;
    return started;
}

ShownWindow WaitForMainWindow(const StartedProgram& program, const WindowWait& wait) {
    ShownWindow shown;
    // For example, a timeout of 30000 at NowMs() == 1000 sets the deadline to 31000.
    const double deadline = NowMs() + wait.timeoutMs;
    Scan scan;
    scan.processId = program.processId;
    scan.wait = &wait;
    for (;;) {
        scan.main = nullptr;
        scan.box.clear();
        EnumWindows(ScanTopLevel, reinterpret_cast<LPARAM>(&scan));
        // Being found is not enough: the window must also pass Painted in the same pass.
        if (scan.main != nullptr && Painted(scan.main)) {
            shown.window = scan.main;
            GetWindowRect(scan.main, &shown.rect);
            return shown;
        }
        DWORD code = 0;
        // The exit check comes before the deadline, so a program that ended is reported with its
        // code rather than as a time-out.
        if (WaitForSingleObject(program.process.get(), 0) == WAIT_OBJECT_0) {
            GetExitCodeProcess(program.process.get(), &code);
            shown.error = L"the program ended with code " + std::to_wstring(code) + L" before it showed its window";
            return shown;
        }
        if (NowMs() > deadline) {
            shown.error = L"no main window within " + std::to_wstring(wait.timeoutMs) + L" ms";
            // These details come from the last pass only.
            if (scan.main != nullptr) {
                shown.error += L" (a window is up but not painted, or its thread does not answer)";
            }
            if (!scan.box.empty()) {
                shown.error += L"; a dialog box is shown: " + scan.box;
            }
            return shown;
        }
        // Sleep(1) keeps the poll close to the moment of painting without spinning.
        Sleep(1);
    }
}

bool CloseWindowAndWait(HWND window, DWORD timeoutMs, std::wstring* error) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    // For a window that no longer exists the id stays 0 and OpenProcess fails.
    platform::KernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId));
    if (!process) {
        *error = L"no process behind the window";
        return false;
    }
    // PostMessageW does not wait for the window to handle WM_CLOSE; the process wait below does
    // the waiting.
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.get(), timeoutMs) == WAIT_OBJECT_0) {
        return true;
    }
    TerminateProcess(process.get(), 1);
    // After termination it waits at most 5 s more and reports failure either way.
    WaitForSingleObject(process.get(), 5000);
    *error = L"the program did not end within " + std::to_wstring(timeoutMs) + L" ms of WM_CLOSE; ended it";
    return false;
}

}  // namespace bench
