// The demo's eyes on the window it started (tools/demo --screenshot):
//
//   WindowProbe start TIMEOUT_MS PROGRAM [ARGUMENT...]
//       starts PROGRAM in its own folder, waits until it shows its main window
//       painted, prints "window HANDLE at X,Y WIDTHxHEIGHT after N ms" and
//       ends, leaving the program running. On a failure it says why, ends the
//       program and returns 1.
//   WindowProbe run TIMEOUT_MS PROGRAM [ARGUMENT...]
//       the same, but then waits for the program to end (a person closes
//       it: no time-out) and returns its exit code.
//   WindowProbe close TIMEOUT_MS HANDLE
//       asks the window's program to end and waits for it; ends it and
//       returns 1 when it does not.
//
// Write the output into a file, not a pipe: the started program inherits the
// probe's output, so a reader of a pipe would wait for the program too.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>

#include "bench/WindowWatch.h"

namespace {

int Usage() {
    std::fwprintf(stderr, L"usage: WindowProbe start|run TIMEOUT_MS PROGRAM [ARGUMENT...]\n"
                          L"       WindowProbe close TIMEOUT_MS HANDLE\n");
    return 2;
}

// An argument as the program's command-line parser reads it back: quoted
// when it holds blanks, backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& text) {
    if (!text.empty() && text.find_first_of(L" \t\"") == std::wstring::npos) {
        return text;
    }
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
        } else {
            if (c == L'"') {
                quoted.append(backslashes + 1, L'\\');
            }
            backslashes = 0;
        }
        quoted += c;
    }
    quoted.append(backslashes, L'\\');
    return quoted + L"\"";
}

std::wstring BaseNameLower(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    for (wchar_t& c : name) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return name;
}

int Start(DWORD timeoutMs, bool untilEnd, int count, wchar_t** arguments) {
    // Setup.exe without an argument is the silent uninstall: never that.
    if (count == 1 && BaseNameLower(arguments[0]) == L"setup.exe") {
        std::fwprintf(stderr, L"WindowProbe: refusing to start Setup.exe without an argument\n");
        return 2;
    }
    std::wstring commandLine;
    for (int i = 0; i < count; ++i) {
        commandLine += (i == 0 ? L"" : L" ") + Quoted(arguments[i]);
    }
    const double start = bench::NowMs();
    bench::StartedProgram program = bench::StartProgram(commandLine);
    if (!program.process) {
        std::fwprintf(stderr, L"WindowProbe: %ls\n", program.error.c_str());
        return 1;
    }
    bench::WindowWait wait;
    wait.timeoutMs = timeoutMs;
    const bench::ShownWindow shown = bench::WaitForMainWindow(program, wait);
    if (shown.window == nullptr) {
        std::fwprintf(stderr, L"WindowProbe: %ls: %ls\n", arguments[0], shown.error.c_str());
        TerminateProcess(program.process.get(), 1);
        return 1;
    }
    std::wprintf(L"window 0x%llx at %ld,%ld %ldx%ld after %.0f ms\n",
                 static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(shown.window)), shown.rect.left,
                 shown.rect.top, shown.rect.right - shown.rect.left, shown.rect.bottom - shown.rect.top,
                 bench::NowMs() - start);
    std::fflush(stdout);
    if (!untilEnd) {
        return 0;
    }
    WaitForSingleObject(program.process.get(), INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(program.process.get(), &code);
    return static_cast<int>(code);
}

int Close(DWORD timeoutMs, const wchar_t* handleText) {
    wchar_t* end = nullptr;
    const unsigned long long value = std::wcstoull(handleText, &end, 0);
    HWND window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(value));
    if (end == handleText || *end != L'\0' || !IsWindow(window)) {
        std::fwprintf(stderr, L"WindowProbe: %ls is no window\n", handleText);
        return 1;
    }
    std::wstring error;
    if (!bench::CloseWindowAndWait(window, timeoutMs, &error)) {
        std::fwprintf(stderr, L"WindowProbe: %ls\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        return Usage();
    }
    wchar_t* end = nullptr;
    const unsigned long timeoutMs = std::wcstoul(argv[2], &end, 10);
    if (end == argv[2] || *end != L'\0') {
        return Usage();
    }
    const std::wstring command = argv[1];
    if (command == L"start" || command == L"run") {
        return Start(static_cast<DWORD>(timeoutMs), command == L"run", argc - 3, argv + 3);
    }
    if (command == L"close" && argc == 4) {
        return Close(static_cast<DWORD>(timeoutMs), argv[3]);
    }
    return Usage();
}
