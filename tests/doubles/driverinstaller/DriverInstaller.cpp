// Stand-in for the driver installers. It installs nothing; it records that it
// ran into "<its own file>.record" (UTF-16LE), one "key=value" per line:
//   commandline=  the whole command line it was given
//   folder=       its working folder
//   showflags=    1 when STARTF_USESHOWWINDOW was set, else 0
//   show=         the show command it was given
// It pauses first, so that a caller that does not wait finds no record yet,
// and exits with 7, a code the caller must not care about. The pause is
// 300 ms unless "<its own file>.ini", section "Behaviour", key PauseMs,
// gives another (the demo suite sets 0, so that its start takes no time).
// HoldEvent= names an event (made by the test) that it then waits for, at
// most a minute, before it writes its record: while the test holds it, the
// program certainly runs and has recorded nothing.
#include <windows.h>

#include <string>

namespace {

std::wstring OwnFile() {
    wchar_t buffer[MAX_PATH * 2] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 2);
    return std::wstring(buffer, length);
}

std::wstring WorkingFolder() {
    wchar_t buffer[MAX_PATH * 2] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH * 2, buffer);
    return std::wstring(buffer, length);
}

void WriteRecord(const std::wstring& path, const std::wstring& text) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::wstring content = L"\xFEFF" + text;
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
}

void WaitForRelease(const std::wstring& ini) {
    wchar_t name[MAX_PATH] = {};
    GetPrivateProfileStringW(L"Behaviour", L"HoldEvent", L"", name, MAX_PATH, ini.c_str());
    if (name[0] == L'\0') return;
    struct Event {
        HANDLE handle;
        ~Event() {
            if (handle != nullptr) CloseHandle(handle);
        }
    } event{OpenEventW(SYNCHRONIZE, FALSE, name)};
    if (event.handle != nullptr) WaitForSingleObject(event.handle, 60000);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::wstring ini = OwnFile() + L".ini";
    Sleep(GetPrivateProfileIntW(L"Behaviour", L"PauseMs", 300, ini.c_str()));
    WaitForRelease(ini);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    std::wstring record;
    record += L"commandline=" + std::wstring(GetCommandLineW()) + L"\r\n";
    record += L"folder=" + WorkingFolder() + L"\r\n";
    record += L"showflags=" + std::to_wstring((startup.dwFlags & STARTF_USESHOWWINDOW) ? 1 : 0) + L"\r\n";
    record += L"show=" + std::to_wstring(startup.wShowWindow) + L"\r\n";
    WriteRecord(OwnFile() + L".record", record);
    return 7;
}
