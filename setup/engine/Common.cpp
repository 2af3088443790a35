#include "setup/engine/Common.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Handles.h"
#include "platform/Seams.h"
#include "setup/engine/Suite.h"
#include "system/DMI.h"
#include "system/Iohelp.h"

namespace {

constexpr unsigned char kBaseBoardInformation = 2;
constexpr int kManufacturerOffset = 4;
const char kMakerName[] = "ZENTRA";

constexpr int kPathBufferSize = MAX_PATH;  // 260 characters with the terminator

constexpr FILEOP_FLAGS kDeleteFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
constexpr FILEOP_FLAGS kCopyFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;

using ScopedHandle = platform::KernelHandle;

// Converts into a 260-character ANSI buffer; false when the text does not fit
// (a cut path would name another program or folder).
bool ToAnsiPathBuffer(const UnicodeString& text, char (&buffer)[kPathBufferSize]) {
    if (text.empty()) {
        buffer[0] = '\0';
        return true;
    }
    return WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, kPathBufferSize, nullptr, nullptr) != 0;
}

// The part of a path up to and including its last backslash or colon.
UnicodeString FolderPart(const UnicodeString& path) {
    const size_t last = path.find_last_of(L"\\:");
    return last == UnicodeString::npos ? UnicodeString() : path.substr(0, last + 1);
}

void ShowStartFailure(DWORD errorCode) {
    char text[64];
    std::snprintf(text, sizeof(text), "CreateProcess failed (%d).\n", static_cast<int>(errorCode));
    platform::ShowMessageBoxA(nullptr, text, "Error", MB_OK);
}

bool IsExistingFolder(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The shell's file operations take lists of paths ended by an empty entry.
bool RunShellFileOperation(UINT function, const char* from, const char* to, FILEOP_FLAGS flags) {
    SHFILEOPSTRUCTA operation = {};
    operation.hwnd = nullptr;
    operation.wFunc = function;
    operation.pFrom = from;
    operation.pTo = to;
    operation.fFlags = flags;
    operation.lpszProgressTitle = nullptr;
    const int result = SHFileOperationA(&operation);
    return result == 0 && !operation.fAnyOperationsAborted;
}

void RunDriverInstaller(const wchar_t* relativePath) {
    RunProcess(suite::ProgramFolder() + relativePath, UnicodeString(), true, false);
}

}  // namespace

int RunProcess(UnicodeString exe, UnicodeString params, bool wait, bool show) {
    char commandLine[kPathBufferSize];
    char workingFolder[kPathBufferSize];
    if (!ToAnsiPathBuffer(L"\"" + exe + L"\"" + params, commandLine) ||
        !ToAnsiPathBuffer(FolderPart(exe), workingFolder)) {
        ShowStartFailure(ERROR_FILENAME_EXCED_RANGE);
        return 1;
    }

    SetCurrentDirectoryA(workingFolder);

    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show ? SW_SHOWNORMAL : SW_HIDE);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ShowStartFailure(GetLastError());
        return 1;
    }
    const ScopedHandle processHandle(process.hProcess);
    const ScopedHandle threadHandle(process.hThread);

    platform::Pause(200);
    if (wait) {
        WaitForSingleObject(processHandle.get(), INFINITE);
        DWORD exitCode = 0;
        GetExitCodeProcess(processHandle.get(), &exitCode);
    }
    return 0;
}

void InstallIoDriver() { RunDriverInstaller(L"DrvResource\\Io\\ZnIoIns.exe"); }

void InstallBoardDriver() { RunDriverInstaller(L"DrvResource\\QDRV\\qdIns.exe"); }

void* MapPhysMemThunk(DWORD physicalAddress, DWORD length) {
    return ZNIO_MapMem ? ZNIO_MapMem(physicalAddress, length) : nullptr;
}

void UnmapPhysMemThunk(void* mapping) {
    if (ZNIO_UnmapMem) ZNIO_UnmapMem(mapping, 0);
}

std::string GetBoardVendor() {
    vq::DmiReader reader(MapPhysMemThunk, UnmapPhysMemThunk);
    if (!reader.Open()) return std::string();
    for (; !reader.IsDone(); reader.Next()) {
        if (reader.GetType() != kBaseBoardInformation) continue;
        // The formatted part may be too short to hold the manufacturer's
        // number, and the table may end inside it.
        const unsigned char* data = reader.GetData();
        if (reader.GetAvailableLength() <= kManufacturerOffset) return std::string();
        if (data[1] <= kManufacturerOffset) return std::string();
        return reader.GetString(data[kManufacturerOffset]);
    }
    return std::string();
}

bool IsVendorBoard() { return ToUpper(GetBoardVendor().c_str()).find(kMakerName) != std::string::npos; }

std::string ToUpper(const char* text) {
    std::string result = text ? text : "";
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

bool DeleteFolder(const char* dir) {
    if (!dir || !*dir || !IsExistingFolder(dir)) return false;
    // Room for the path, its terminator and the list's closing NUL.
    std::vector<char> list(std::strlen(dir) + 2, '\0');
    std::memcpy(list.data(), dir, std::strlen(dir));
    PathRemoveBackslashA(list.data());
    return RunShellFileOperation(FO_DELETE, list.data(), nullptr, kDeleteFlags);
}

bool CopyFolder(const char* src, const char* dst) {
    if (!src || !*src || !dst) return false;
    if (!IsExistingFolder(dst)) CreateDirectoryA(dst, nullptr);

    // "<full path>\*" with two terminators must fit the 260-character buffer.
    char pattern[kPathBufferSize] = {};
    const DWORD srcLength = GetFullPathNameA(src, kPathBufferSize, pattern, nullptr);
    if (srcLength == 0 || srcLength > 256) return false;
    std::memcpy(pattern + srcLength, "\\*\0", 4);

    char target[kPathBufferSize] = {};
    const DWORD dstLength = GetFullPathNameA(dst, kPathBufferSize, target, nullptr);
    if (dstLength == 0 || dstLength > 258) return false;
    target[dstLength + 1] = '\0';

    // The shell reports success for a destination it could not create.
    return RunShellFileOperation(FO_COPY, pattern, target, kCopyFlags) && IsExistingFolder(target);
}
