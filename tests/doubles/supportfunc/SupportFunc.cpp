// Stand-in for the sibling library "SupportFunc.dll". InstallSensorService
// installs nothing: it appends the folder it was given, one line per call,
// to "<its own file>.record" and returns 42. Loading and unloading append
// "load" and "free" lines, so a test sees that the library was freed again.
#include <windows.h>

#include <string>

namespace {

HMODULE self = nullptr;

void Record(const std::string& line) {
    char path[MAX_PATH * 2] = {};
    const DWORD length = GetModuleFileNameA(self, path, MAX_PATH * 2);
    if (length == 0) return;
    const HANDLE file = CreateFileA((std::string(path, length) + ".record").c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

extern "C" int WINAPI InstallSensorService(const char* folder) {
    Record(std::string("install=") + (folder != nullptr ? folder : "(null)"));
    return 42;
}

extern "C" int WINAPI OtherEntry(const char*) { return 0; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        Record("load");
    } else if (reason == DLL_PROCESS_DETACH) {
        Record("free");
    }
    return TRUE;
}
