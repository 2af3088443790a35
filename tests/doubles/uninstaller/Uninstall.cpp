// Stand-in for an application's own uninstall program. Tests copy it into a
// folder of its own; what it does is chosen by "uninstall-behaviour.ini"
// next to it, section "Behaviour":
//
//   ExitCode=<n>             exit code (default 0)
//   ResponseFile=keep        leave "setup.iss" in place (default)
//   ResponseFile=delete      delete "setup.iss" before ending
//   ResponseFile=later       a helper copy of this program deletes it
//                            DeleteAfterMs milliseconds after this one ended
//   SpawnEngine=<file name>  start that program of the same folder with the
//                            argument EngineLingerMs, wait until it has
//                            written its ".pid" file (so its modules are
//                            loaded), then end without waiting for it
//   RunMs=<n>                stay this long before ending (default 0)
//
// Every start records into "uninstall-record.txt" next to it (UTF-16LE, one
// "name=value" per line): CommandLine, Arguments (the command line after the
// program token), WorkingFolder, UsesShowWindow (0/1) and ShowWindow.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

#include "tests/doubles/common/DoubleSupport.h"

namespace {

std::wstring OwnPath() {
    wchar_t buffer[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return buffer;
}

std::wstring OwnFolder() {
    const std::wstring path = OwnPath();
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

std::wstring Setting(const wchar_t* key, const wchar_t* fallback) {
    const std::wstring ini = OwnFolder() + L"uninstall-behaviour.ini";
    wchar_t buffer[MAX_PATH] = {};
    GetPrivateProfileStringW(L"Behaviour", key, fallback, buffer, MAX_PATH, ini.c_str());
    return buffer;
}

DWORD NumberSetting(const wchar_t* key, DWORD fallback) {
    const std::wstring ini = OwnFolder() + L"uninstall-behaviour.ini";
    return GetPrivateProfileIntW(L"Behaviour", key, static_cast<INT>(fallback), ini.c_str());
}

void Record() {
    const std::wstring commandLine = GetCommandLineW();
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    const bool usesShow = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0;
    std::wstring text = L"CommandLine=" + commandLine + L"\r\n";
    text += L"Arguments=" + doubles::ArgumentsPart(commandLine) + L"\r\n";
    text += L"WorkingFolder=" + std::wstring(folder) + L"\r\n";
    text += L"UsesShowWindow=" + std::to_wstring(usesShow ? 1 : 0) + L"\r\n";
    text += L"ShowWindow=" + std::to_wstring(startup.wShowWindow) + L"\r\n";
    const std::wstring path = OwnFolder() + L"uninstall-record.txt";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
}

bool Start(const std::wstring& program, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

void SpawnEngine(const std::wstring& name) {
    const std::wstring program = OwnFolder() + name;
    const std::wstring pidFile = program + L".pid";
    DeleteFileW(pidFile.c_str());
    if (!Start(program, std::to_wstring(NumberSetting(L"EngineLingerMs", 0)))) return;
    for (int i = 0; i < 250 && GetFileAttributesW(pidFile.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
        Sleep(20);
    }
}

// Helper mode: "--delete-later <ms> <path>".
int DeleteLater(int count, LPWSTR* args) {
    if (count < 4) return 1;
    Sleep(static_cast<DWORD>(std::wcstoul(args[2], nullptr, 10)));
    return DeleteFileW(args[3]) ? 0 : 1;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args && count > 1 && std::wcscmp(args[1], L"--delete-later") == 0) {
        const int result = DeleteLater(count, args);
        LocalFree(args);
        return result;
    }
    if (args) LocalFree(args);

    Record();
    const std::wstring responseFile = OwnFolder() + L"setup.iss";
    const std::wstring engine = Setting(L"SpawnEngine", L"");
    if (!engine.empty()) SpawnEngine(engine);
    const std::wstring response = Setting(L"ResponseFile", L"keep");
    if (response == L"delete") {
        DeleteFileW(responseFile.c_str());
    } else if (response == L"later") {
        Start(OwnPath(), L"--delete-later " + std::to_wstring(NumberSetting(L"DeleteAfterMs", 0)) + L" \"" +
                             responseFile + L"\"");
    }
    Sleep(NumberSetting(L"RunMs", 0));
    return static_cast<int>(NumberSetting(L"ExitCode", 0));
}
