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

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Sleep(GetPrivateProfileIntW(L"Behaviour", L"PauseMs", 300, (OwnFile() + L".ini").c_str()));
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
