// Small helpers shared by the stand-ins for the outside world: where the
// double lies, its behaviour file and the record it leaves for the tests.
//
// A record is UTF-16LE text with a byte-order mark, one "name=value" per line,
// appended to on every event, so that a test sees every start and every call
// in order (a later value of a name wins when read as a map).
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace doubles {

// Full path of the module (program or DLL) that holds `address`.
inline std::wstring ModulePath(const void* address) {
    HMODULE module = nullptr;
    if (address) {
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(address), &module);
    }
    wchar_t buffer[MAX_PATH * 2] = {};
    const DWORD length = GetModuleFileNameW(module, buffer, MAX_PATH * 2);
    return std::wstring(buffer, length);
}

// The folder part of a path, with its backslash.
inline std::wstring FolderOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

inline std::wstring WorkingFolder() {
    wchar_t buffer[MAX_PATH * 2] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH * 2, buffer);
    return std::wstring(buffer, length);
}

// A "[Behaviour]" setting of a profile file; `fallback` when it is missing.
inline std::wstring Setting(const std::wstring& ini, const wchar_t* key, const wchar_t* fallback) {
    wchar_t buffer[1024] = {};
    GetPrivateProfileStringW(L"Behaviour", key, fallback, buffer, 1024, ini.c_str());
    return buffer;
}

inline DWORD NumberSetting(const std::wstring& ini, const wchar_t* key, DWORD fallback) {
    return GetPrivateProfileIntW(L"Behaviour", key, static_cast<INT>(fallback), ini.c_str());
}

// Appends lines to a record, creating it with a byte-order mark. Several
// processes may append at once: the file is opened for appending only.
inline void AppendRecord(const std::wstring& path, const std::wstring& lines) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() != ERROR_SHARING_VIOLATION) return;
            Sleep(10);
            continue;
        }
        LARGE_INTEGER size = {};
        GetFileSizeEx(file, &size);
        const std::wstring content = (size.QuadPart == 0 ? std::wstring(L"\xFEFF") : std::wstring()) + lines;
        DWORD written = 0;
        WriteFile(file, content.data(), static_cast<DWORD>(content.size() * sizeof(wchar_t)), &written, nullptr);
        CloseHandle(file);
        return;
    }
}

// The command line without the program token and the blanks after it.
inline std::wstring ArgumentsPart(const std::wstring& commandLine) {
    size_t i = 0;
    if (!commandLine.empty() && commandLine[0] == L'"') {
        const size_t close = commandLine.find(L'"', 1);
        i = close == std::wstring::npos ? commandLine.size() : close + 1;
    } else {
        while (i < commandLine.size() && commandLine[i] != L' ' && commandLine[i] != L'\t') ++i;
    }
    while (i < commandLine.size() && (commandLine[i] == L' ' || commandLine[i] == L'\t')) ++i;
    return commandLine.substr(i);
}

// The program's arguments, program token excluded.
inline std::vector<std::wstring> Arguments() {
    std::vector<std::wstring> result;
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args) return result;
    for (int i = 1; i < count; ++i) result.emplace_back(args[i]);
    LocalFree(args);
    return result;
}

inline std::wstring Hex(DWORD value) {
    wchar_t buffer[16] = {};
    wsprintfW(buffer, L"0x%X", value);
    return buffer;
}

}  // namespace doubles
