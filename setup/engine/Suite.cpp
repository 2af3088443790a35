/*
 * Finds the running program's folder from its module path, in UTF-16 and in the ANSI code page,
 * and defines the list header's caption keys.
 */
#include "setup/engine/Suite.h"

#include <windows.h>

namespace suite {

namespace {

constexpr DWORD kPathBufferSize = MAX_PATH;  // 260 characters with the terminator

}  // namespace

const wchar_t* const kListColumnCaptionKeys[kListColumnCount] = {L"Application", L"State", L"Size", L"Package Version",
                                                                 L"Installed Version"};

std::wstring ProgramFolder() {
    wchar_t buffer[kPathBufferSize] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, kPathBufferSize);
    // GetModuleFileNameW returns the full buffer size when it truncates, so a path of 260
    // characters is rejected rather than cut.
    if (length == 0 || length >= kPathBufferSize) return std::wstring();
    const std::wstring path(buffer, length);
    // Up to and including the last backslash or colon.
    const size_t last = path.find_last_of(L"\\:");
    return last == std::wstring::npos ? std::wstring() : path.substr(0, last + 1);
}

std::string ProgramFolderAnsi() {
    const std::wstring folder = ProgramFolder();
    char buffer[kPathBufferSize];
    if (folder.empty() ||
        WideCharToMultiByte(CP_ACP, 0, folder.c_str(), -1, buffer, kPathBufferSize, nullptr, nullptr) == 0) {
        return std::string();
    }
    return buffer;
}

}  // namespace suite
