// Wine's session processes for a test or demo run, started away from any
// test program's output.
//
//   WineSession.exe ready   waits until the desktop window is served by a
//                           process of its own (Wine starts explorer.exe for
//                           it) and the service manager answers, then ends
//                           with 0; 1 after 120 s without them
//   WineSession.exe hold    keeps one windowed process on the desktop until
//                           the wineserver ends it
//   WineSession.exe renames prints the prefix's restart deletions (the
//                           restart's list of TestSupport.h): "none", or its
//                           type and bytes in hexadecimal on the first line,
//                           then each of its strings in quotes on a line of
//                           its own (UTF-8); 1 when it cannot be read
//
// Wine starts its desktop process from the first program that needs a
// window, and that process keeps the program's standard output and error
// for as long as it lives; with no program left on the desktop it ends, and
// the next windowed program starts it again. A test program that starts it
// never sees its output pipe closed. The scripts run "hold" in the
// background and "ready" before the first test, both with their output on
// /dev/null, so the desktop is up before any test and stays up.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "TestSupport.h"

namespace {

constexpr DWORD kReadyTimeoutMs = 120000;

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], length, nullptr, nullptr);
    return utf8;
}

// True when the desktop window exists and belongs to another process.
bool DesktopServed() {
    const HWND desktop = GetDesktopWindow();
    if (desktop == nullptr || !IsWindow(desktop)) return false;
    DWORD owner = 0;
    GetWindowThreadProcessId(desktop, &owner);
    return owner != 0 && owner != GetCurrentProcessId();
}

// A hidden top-level window: this process counts as one on the desktop.
HWND CreateHiddenWindow() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KorvaneWineSession";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
}

int Ready() {
    const ULONGLONG deadline = GetTickCount64() + kReadyTimeoutMs;
    while (!DesktopServed()) {
        if (GetTickCount64() >= deadline) {
            std::fprintf(stderr, "WineSession: no desktop process within %lu s\n",
                         static_cast<unsigned long>(kReadyTimeoutMs / 1000));
            return 1;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    const HWND window = CreateHiddenWindow();
    if (window == nullptr) {
        std::fprintf(stderr, "WineSession: cannot create a window (%lu)\n", GetLastError());
        return 1;
    }
    DestroyWindow(window);
    // The service manager (services.exe, and the device and plug-and-play
    // services it starts) comes up for its first caller: this one.
    for (;;) {
        const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        if (manager != nullptr) {
            CloseServiceHandle(manager);
            return 0;
        }
        if (GetTickCount64() >= deadline) {
            std::fprintf(stderr, "WineSession: no service manager within %lu s (%lu)\n",
                         static_cast<unsigned long>(kReadyTimeoutMs / 1000), GetLastError());
            return 1;
        }
        Sleep(50);
    }
}

int Hold() {
    if (CreateHiddenWindow() == nullptr) {
        std::fprintf(stderr, "WineSession: cannot create a window (%lu)\n", GetLastError());
        return 1;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}

// The test command compares this output before and after the tests: a test
// that schedules a deletion at restart must take it back.
int Renames() {
    const testsupport::RestartList list = testsupport::ReadRestartList();
    if (list.status == ERROR_FILE_NOT_FOUND) {
        std::printf("none\n");
        return 0;
    }
    if (!list.present()) {
        std::fprintf(stderr, "WineSession: the restart deletions cannot be read (%ld)\n",
                     static_cast<long>(list.status));
        return 1;
    }
    std::printf("type %lu, %lu bytes:", static_cast<unsigned long>(list.type),
                static_cast<unsigned long>(list.bytes.size()));
    for (const BYTE byte : list.bytes) std::printf(" %02x", byte);
    std::printf("\n");
    for (const std::wstring& entry : list.strings()) std::printf("\"%s\"\n", Utf8(entry).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "ready") == 0) return Ready();
    if (argc == 2 && std::strcmp(argv[1], "hold") == 0) return Hold();
    if (argc == 2 && std::strcmp(argv[1], "renames") == 0) return Renames();
    std::fprintf(stderr, "usage: WineSession.exe ready|hold|renames\n");
    return 2;
}
