// Stand-in for the suite's running programs (the main program, the
// energy-saving shortcut program, the splash). Built as "Korvane3.exe" and
// "EcorShortcut.exe"; tests copy it under other names as they need.
//
// It shows nothing: its one top-level window of class "TMainForm" stays
// hidden, which is enough for FindWindow. Settings come from the arguments
// ("--name=value") or, for each one missing, from "<own file>.ini",
// section "Behaviour" (Title=, Mode=, ...):
//
//   --title=<text>     window title ("KorvaneIIITarsel", "EcorShortCut",
//                      "Splash"); empty: no window at all, only the process
//   --mode=close       on a close message: answer, destroy the window, stay
//                      --exit-delay-ms=<n> longer (default 0), then end
//   --mode=ignore      answer the message and go on running (default)
//   --mode=hang        never answer: the handler blocks until the end of life
//   --life-ms=<n>      ends by itself this long after its start whatever
//                      happens (default 60000), so a test never leaves it behind
//   --record=<path>    the record (default "<own file>.record")
//
// Close messages: 0x401, 0x7E8, 0x7E9 and WM_CLOSE. The record (see
// DoubleSupport.h) gets Started=<pid>, Title=, Mode=, Ready=1 once the
// window exists (or at once without a window), Message=0x... for every close
// message as it arrives, and Ended=<close|life> just before the process ends.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "tests/doubles/common/DoubleSupport.h"

namespace {

const wchar_t kClassName[] = L"TMainForm";
const UINT_PTR kLifeTimer = 1;

struct Settings {
    std::wstring title;
    std::wstring mode;
    std::wstring record;
    DWORD exitDelayMs = 0;
    DWORD lifeMs = 60000;
};

Settings g_settings;
DWORD g_startTick = 0;

void Record(const std::wstring& line) { doubles::AppendRecord(g_settings.record, line + L"\r\n"); }

// "--name=value" from the arguments, else the "Behaviour" key, else fallback.
std::wstring Option(const wchar_t* argument, const wchar_t* key, const wchar_t* fallback) {
    const std::wstring prefix = std::wstring(L"--") + argument + L"=";
    for (const std::wstring& arg : doubles::Arguments()) {
        if (arg.compare(0, prefix.size(), prefix) == 0) return arg.substr(prefix.size());
    }
    const std::wstring ini = doubles::ModulePath(nullptr) + L".ini";
    return doubles::Setting(ini, key, fallback);
}

Settings ReadSettings() {
    Settings settings;
    settings.title = Option(L"title", L"Title", L"");
    settings.mode = Option(L"mode", L"Mode", L"ignore");
    settings.record = Option(L"record", L"Record", (doubles::ModulePath(nullptr) + L".record").c_str());
    settings.exitDelayMs = static_cast<DWORD>(std::wcstoul(Option(L"exit-delay-ms", L"ExitDelayMs", L"0").c_str(), nullptr, 10));
    settings.lifeMs = static_cast<DWORD>(std::wcstoul(Option(L"life-ms", L"LifeMs", L"60000").c_str(), nullptr, 10));
    return settings;
}

void EndOfLife() {
    Record(L"Ended=life");
    ExitProcess(0);
}

bool IsCloseMessage(UINT message) {
    return message == WM_USER + 1 || message == WM_USER + 1000 || message == WM_USER + 1001 || message == WM_CLOSE;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kLifeTimer) EndOfLife();
    if (IsCloseMessage(message)) {
        Record(L"Message=" + doubles::Hex(message));
        if (g_settings.mode == L"hang") {
            const DWORD lived = GetTickCount() - g_startTick;
            if (lived < g_settings.lifeMs) Sleep(g_settings.lifeMs - lived);
            EndOfLife();
        }
        if (g_settings.mode == L"close") DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    g_startTick = GetTickCount();
    g_settings = ReadSettings();
    Record(L"Started=" + std::to_wstring(GetCurrentProcessId()));
    Record(L"Title=" + g_settings.title);
    Record(L"Mode=" + g_settings.mode);

    if (g_settings.title.empty()) {
        Record(L"Ready=1");
        Sleep(g_settings.lifeMs);
        EndOfLife();
    }

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassW(&windowClass)) return 1;
    HWND window = CreateWindowExW(0, kClassName, g_settings.title.c_str(), WS_POPUP, 0, 0, 100, 100, nullptr,
                                  nullptr, instance, nullptr);
    if (!window) return 1;
    SetTimer(window, kLifeTimer, g_settings.lifeMs, nullptr);
    Record(L"Ready=1");

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The window was closed on request: linger as a slow program does.
    const DWORD lived = GetTickCount() - g_startTick;
    if (g_settings.exitDelayMs > 0) {
        Sleep(lived < g_settings.lifeMs ? std::min(g_settings.exitDelayMs, g_settings.lifeMs - lived) : 0);
    }
    Record(L"Ended=close");
    return 0;
}
