// Stand-in for a setup-engine process that an uninstall program leaves
// running. Tests copy it under the names the waiting code looks for
// ("IKernel.exe", "Setup00.tmp", ...).
//
//   <name> <lingerMs>
//
// Once its modules are loaded it writes its process id as decimal text into
// "<own file name>.pid" next to itself, so that a test can tell it is up
// and can end exactly this process by its id. It then stays for lingerMs
// milliseconds (default 0) and ends with exit code 0.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

std::wstring OwnPath() {
    wchar_t buffer[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return buffer;
}

DWORD LingerFromCommandLine() {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    DWORD linger = 0;
    if (args && count > 1) linger = static_cast<DWORD>(std::wcstoul(args[1], nullptr, 10));
    if (args) LocalFree(args);
    return linger;
}

void WritePidFile() {
    const std::wstring path = OwnPath() + L".pid";
    const std::string text = std::to_string(GetCurrentProcessId());
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const DWORD linger = LingerFromCommandLine();
    WritePidFile();
    Sleep(linger);
    return 0;
}
