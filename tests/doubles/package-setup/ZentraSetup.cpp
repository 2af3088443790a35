// Stand-in for the package setup program ("ZentraSetup.exe" in the package
// folder). It installs nothing. Every start appends to "ZentraSetup.record"
// next to it (see DoubleSupport.h): CommandLine, Arguments (after the program
// token), WorkingFolder, UsesShowWindow (0/1) and ShowWindow, and Ended=1 as
// its last line. What it does is chosen by "ZentraSetup.ini" next to it,
// section "Behaviour":
//
//   ExitCode=<n>        exit code (default 0)
//   RunMs=<n>           stay this long before ending (default 0)
//   Broadcast=<0|1>     before ending, send WM_SETTINGCHANGE to every
//                       top-level window of other processes, as installers
//                       do, each with a time-out of BroadcastTimeoutMs
//                       (default 5000). Records Broadcast=<windows asked> and
//                       Unanswered=<count>, and for each window that did not
//                       answer in time UnansweredWindow=<pid>|<class>|<title>.
//                       A caller that waits for it without handling messages
//                       shows up there instead of hanging it for good.
//   RecordFolder=<dir>  write the record into this folder instead (for a
//                       copy whose own folder is deleted after it ran)
#include <windows.h>

#include <string>
#include <vector>

#include "tests/doubles/common/DoubleSupport.h"

namespace {

std::wstring OwnFolder() { return doubles::FolderOf(doubles::ModulePath(nullptr)); }
std::wstring Ini() { return OwnFolder() + L"ZentraSetup.ini"; }
std::wstring RecordFolder() {
    std::wstring folder = doubles::Setting(Ini(), L"RecordFolder", L"");
    if (folder.empty()) return OwnFolder();
    if (folder.back() != L'\\') folder += L'\\';
    return folder;
}
void Record(const std::wstring& lines) { doubles::AppendRecord(RecordFolder() + L"ZentraSetup.record", lines); }

void RecordStart() {
    const std::wstring commandLine = GetCommandLineW();
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    const bool usesShow = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0;
    Record(L"CommandLine=" + commandLine + L"\r\nArguments=" + doubles::ArgumentsPart(commandLine) +
           L"\r\nWorkingFolder=" + doubles::WorkingFolder() + L"\r\nUsesShowWindow=" +
           std::to_wstring(usesShow ? 1 : 0) + L"\r\nShowWindow=" + std::to_wstring(startup.wShowWindow) + L"\r\n");
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId()) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

std::wstring Describe(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t className[256] = {};
    wchar_t title[256] = {};
    GetClassNameW(window, className, 256);
    // The window's own text as stored: asking the window would wait on it.
    InternalGetWindowText(window, title, 256);
    return std::to_wstring(pid) + L"|" + className + L"|" + title;
}

void Broadcast() {
    std::vector<HWND> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    const DWORD timeoutMs = doubles::NumberSetting(Ini(), L"BroadcastTimeoutMs", 5000);
    std::wstring unanswered;
    int count = 0;
    for (HWND window : windows) {
        DWORD_PTR result = 0;
        if (!IsWindow(window)) continue;
        if (SendMessageTimeoutW(window, WM_SETTINGCHANGE, 0, 0, SMTO_NORMAL, timeoutMs, &result)) continue;
        if (GetLastError() != ERROR_TIMEOUT && !IsWindow(window)) continue;  // gone meanwhile
        ++count;
        unanswered += L"UnansweredWindow=" + Describe(window) + L"\r\n";
    }
    Record(L"Broadcast=" + std::to_wstring(windows.size()) + L"\r\nUnanswered=" + std::to_wstring(count) +
           L"\r\n" + unanswered);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RecordStart();
    Sleep(doubles::NumberSetting(Ini(), L"RunMs", 0));
    if (doubles::NumberSetting(Ini(), L"Broadcast", 0)) Broadcast();
    Record(L"Ended=1\r\n");
    return static_cast<int>(doubles::NumberSetting(Ini(), L"ExitCode", 0));
}
