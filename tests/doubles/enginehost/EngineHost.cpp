// Runs steps of the setup engine inside a program of its own, so that "the
// folder of the running program" is wherever a test copied this file. Each
// step takes the arguments after it; the steps run in order:
//   io-driver, board-driver     the two driver installers
//   register                    the uninstall entry; a failed one ends with 1
//   install <root> <cache>      the finishing steps of an install run
//   uninstall <cache>           the finishing steps of a complete uninstall
// Message boxes are not shown but appended to "<this file>.boxes" as
// "caption|text|type" lines. The exit code is 0, 1 after a failed
// registration, install or uninstall finish, 2 for an unknown step or
// missing arguments.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "platform/Seams.h"
#include "setup/engine/DriverInstallers.h"
#include "setup/engine/RegUnInstall.h"
#include "setup/engine/SetupHelper.h"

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

std::string Ansi(const wchar_t* text) {
    char buffer[MAX_PATH * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof(buffer), nullptr, nullptr);
    return buffer;
}

// Runs the step at arguments[index]; returns the index of the next step, or
// -1 for an unknown step or missing arguments, -2 for a failed registration,
// install or uninstall finish.
int RunStep(wchar_t** arguments, int count, int index) {
    const std::wstring step = arguments[index];
    const auto has = [&](int needed) { return index + needed < count; };
    if (step == L"io-driver") {
        InstallIoDriver();
    } else if (step == L"board-driver") {
        InstallBoardDriver();
    } else if (step == L"register") {
        if (!CRegUnInstall().Register()) return -2;
    } else if (step == L"install" && has(2)) {
        if (!CSetupHelper().InstallComplete(Ansi(arguments[index + 1]), Ansi(arguments[index + 2]))) return -2;
        return index + 3;
    } else if (step == L"uninstall" && has(1)) {
        if (!CSetupHelper().UninstallComplete(Ansi(arguments[index + 1]))) return -2;
        return index + 2;
    } else {
        return -1;
    }
    return index + 1;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    platform::seams().messageBoxA = RecordBox;
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    int result = 0;
    for (int i = 1; i < count;) {
        i = RunStep(arguments, count, i);
        if (i < 0) {
            result = i == -2 ? 1 : 2;
            break;
        }
    }
    LocalFree(arguments);
    return result;
}
