// Stand-in for the wireless feature's server, "Skylet Server.exe".
//
// Each start appends one line to "skylet-server-runs.txt" in its own folder:
//   pid=<n>|show=<wShowWindow, or -1 without STARTF_USESHOWWINDOW>|folder=<working folder>|
//   module=<own path>|args=<command line after the program>|mutex=<none|created|existed>
// When "skylet-server-hold.txt" lies beside it, it first creates the mutex
// "ZN_SKYLET_SERVER_EXECUTE_ONCE" as the real server may, and keeps it for the
// number of milliseconds written in that file (30000 when empty), or until
// it is ended from outside. When "skylet-server-after-parent.txt" lies beside
// it as well, it waits (up to 20 s) for the process that started it to end
// before it creates the mutex: the mutex's state then shows whether that
// process's handle went with it, whatever the machine's load.
#include <windows.h>

#include <tlhelp32.h>

#include <cstdlib>
#include <string>

namespace {

std::wstring OwnFolder() {
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::wstring OwnPath() {
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    return std::wstring(path, length);
}

std::wstring WorkingFolder() {
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH * 2, path);
    return std::wstring(path, length);
}

// The command line without the program's own (possibly quoted) name.
std::wstring Arguments() {
    const wchar_t* line = GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t') ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}

int ShowCommand() {
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;
}

bool ReadHoldMilliseconds(const std::wstring& path, DWORD& milliseconds) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char text[32] = {};
    DWORD got = 0;
    ReadFile(file, text, sizeof(text) - 1, &got, nullptr);
    CloseHandle(file);
    milliseconds = got > 0 ? static_cast<DWORD>(std::strtoul(text, nullptr, 10)) : 30000;
    if (milliseconds == 0) milliseconds = 30000;
    return true;
}

void AppendLine(const std::wstring& path, const std::wstring& line) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), &utf8[0], bytes, nullptr,
                        nullptr);
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);  // one write: one line
    CloseHandle(file);
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

DWORD ParentProcessId() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent;
}

void WaitForParentsEnd() {
    const DWORD parentId = ParentProcessId();
    HANDLE parent = parentId != 0 ? OpenProcess(SYNCHRONIZE, FALSE, parentId) : nullptr;
    if (parent == nullptr) return;  // already gone
    WaitForSingleObject(parent, 20000);
    CloseHandle(parent);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::wstring folder = OwnFolder();
    DWORD holdMilliseconds = 0;
    const bool hold = ReadHoldMilliseconds(folder + L"skylet-server-hold.txt", holdMilliseconds);

    HANDLE mutex = nullptr;
    std::wstring mutexState = L"none";
    if (hold) {
        if (FileExists(folder + L"skylet-server-after-parent.txt")) WaitForParentsEnd();
        mutex = CreateMutexW(nullptr, FALSE, L"ZN_SKYLET_SERVER_EXECUTE_ONCE");
        mutexState = mutex == nullptr ? L"failed" : GetLastError() == ERROR_ALREADY_EXISTS ? L"existed" : L"created";
    }

    AppendLine(folder + L"skylet-server-runs.txt",
               L"pid=" + std::to_wstring(GetCurrentProcessId()) + L"|show=" + std::to_wstring(ShowCommand()) +
                   L"|folder=" + WorkingFolder() + L"|module=" + OwnPath() + L"|args=" + Arguments() +
                   L"|mutex=" + mutexState + L"\n");

    if (mutex != nullptr) {
        Sleep(holdMilliseconds);
        CloseHandle(mutex);
    }
    return 0;
}
