// Stand-in for the suite's sibling library. InstallSensorService installs
// nothing: it appends Call=InstallSensorService and Folder=<its argument> to
// "SupportFunc.record" next to the library (see DoubleSupport.h) and returns
// Result= of "SupportFunc.ini" next to it, section "Behaviour" (default 0).
// Built a second time without the export, as "SupportFunc-noexport.dll",
// which a test installs as "SupportFunc.dll"; loading either records
// Loaded=1 and freeing it Freed=1, so that a test sees the library released.
#include <windows.h>

#include <string>

#include "tests/doubles/common/DoubleSupport.h"

namespace {

std::wstring OwnFolder() { return doubles::FolderOf(doubles::ModulePath(reinterpret_cast<const void*>(&OwnFolder))); }
void Record(const std::wstring& lines) { doubles::AppendRecord(OwnFolder() + L"SupportFunc.record", lines); }

}  // namespace

extern "C" {

#ifndef SUPPORTFUNC_NO_EXPORT
int WINAPI InstallSensorService(const char* folder) {
    const std::string text = folder ? folder : "";
    std::wstring wide(text.size(), L'\0');
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                                           static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
    Record(L"Call=InstallSensorService\r\nFolder=" + wide + L"\r\nNullFolder=" + std::to_wstring(folder ? 0 : 1) +
           L"\r\n");
    return static_cast<int>(doubles::NumberSetting(OwnFolder() + L"SupportFunc.ini", L"Result", 0));
}
#endif

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) Record(L"Loaded=1\r\n");
    if (reason == DLL_PROCESS_DETACH) Record(L"Freed=1\r\n");
    return TRUE;
}

}  // extern "C"
