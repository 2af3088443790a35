// Runs steps of the setup engine inside a program of its own, so that "the
// folder of the running program" is wherever a test copied this file. Each
// argument is one step, run in order:
//   io-driver, board-driver    the two driver installers
// Message boxes are not shown but appended to "<this file>.boxes" as
// "caption|text|type" lines. The exit code is 0, or 2 for an unknown step.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "platform/Seams.h"
#include "setup/engine/Common.h"

namespace {

std::wstring OwnFile() {
    wchar_t buffer[MAX_PATH * 2] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 2);
    return std::wstring(buffer, length);
}

int RecordBox(HWND, const char* text, const char* caption, UINT type) {
    FILE* file = _wfopen((OwnFile() + L".boxes").c_str(), L"ab");
    if (file) {
        std::fprintf(file, "%s|%s|%u\n", caption ? caption : "", text ? text : "", type);
        std::fclose(file);
    }
    return IDOK;
}

bool RunStep(const std::wstring& step) {
    if (step == L"io-driver") {
        InstallIoDriver();
    } else if (step == L"board-driver") {
        InstallBoardDriver();
    } else {
        return false;
    }
    return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    platform::seams().messageBoxA = RecordBox;
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    int result = 0;
    for (int i = 1; i < count && result == 0; ++i) {
        if (!RunStep(arguments[i])) result = 2;
    }
    LocalFree(arguments);
    return result;
}
