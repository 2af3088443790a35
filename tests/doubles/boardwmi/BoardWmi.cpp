// Stand-in for the board's WMI library. It asks no hardware: what it answers
// comes from "BoardWmi.ini" next to it, section "Behaviour":
//
//   Open=<0|1>          result of ZnWMI_Open (default 1)
//   StatusResult=<0|1>  result of ZnWMI_GetDeviceStatus (default 1)
//   Status=<n>          the status it stores, the model type (default 5)
//
// Every call is appended to "BoardWmi.record" next to it (see
// DoubleSupport.h): Call=ZnWMI_Open, Call=ZnWMI_GetDeviceStatus with
// Device=0x... and StatusPointer=<0|1> (1: a pointer was given), Call=ZnWMI_Close.
#include <windows.h>

#include <string>

#include "tests/doubles/common/DoubleSupport.h"

namespace {

std::wstring OwnFolder() { return doubles::FolderOf(doubles::ModulePath(reinterpret_cast<const void*>(&OwnFolder))); }
std::wstring Ini() { return OwnFolder() + L"BoardWmi.ini"; }
void Record(const std::wstring& lines) { doubles::AppendRecord(OwnFolder() + L"BoardWmi.record", lines); }

}  // namespace

extern "C" {

BYTE WINAPI ZnWMI_Open() {
    Record(L"Call=ZnWMI_Open\r\n");
    return doubles::NumberSetting(Ini(), L"Open", 1) ? 1 : 0;
}

BYTE WINAPI ZnWMI_GetDeviceStatus(DWORD device, DWORD* status) {
    Record(L"Call=ZnWMI_GetDeviceStatus\r\nDevice=" + doubles::Hex(device) +
           L"\r\nStatusPointer=" + std::to_wstring(status ? 1 : 0) + L"\r\n");
    if (!doubles::NumberSetting(Ini(), L"StatusResult", 1)) return 0;
    if (status) *status = doubles::NumberSetting(Ini(), L"Status", 5);
    return 1;
}

void WINAPI ZnWMI_Close() { Record(L"Call=ZnWMI_Close\r\n"); }

}  // extern "C"
