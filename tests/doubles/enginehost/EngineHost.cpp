// Runs steps of the setup engine inside a program of its own, so that "the
// folder of the running program" is wherever a test copied this file. Each
// step takes the arguments after it; the steps run in order:
//   io-driver, board-driver     the two driver installers
//   register                    the uninstall entry; a failed one ends with 1
//   foreign-folder <folder>     from now on the folder that is there now, when
//                               its rights are read, shows an ordinary user as
//                               its owner (every other one the admin-only rights)
//   prepare                     the cache's preparation; ends with 1 when it fails
//   install <root> <cache>      the cache's preparation and the finishing
//                               steps of an install run
//   uninstall <cache>           the finishing steps of a complete uninstall
// Message boxes are not shown but appended to "<this file>.boxes" as
// "caption|text|type" lines. The exit code is 0, 1 after a failed
// registration, install or uninstall finish or preparation, 2 for an
// unknown step or missing arguments.
#include <windows.h>
#include <shellapi.h>
#include <sddl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Seams.h"
#include "setup/engine/CacheFolder.h"
#include "setup/engine/DriverInstallers.h"
#include "setup/engine/EntryOpen.h"
#include "setup/engine/RegUnInstall.h"
#include "setup/engine/SetupHelper.h"

namespace {

std::wstring OwnFile() {
    wchar_t buffer[MAX_PATH * 2] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 2);
    return std::wstring(buffer, length);
}

// The folders that show an ordinary user as their owner, by identity (a
// folder made later in the place of one stays the program's own).
std::vector<FileId>& ForeignFolders() {
    static std::vector<FileId> folders;
    return folders;
}

void AddForeignFolder(const wchar_t* path) {
    FileId id;
    if (ReadFileIdOf(path, id)) ForeignFolders().push_back(id);
}

bool IsForeign(HANDLE object) {
    FileId id;
    if (!ReadFileId(object, id)) return false;
    for (const FileId& foreign : ForeignFolders()) {
        if (foreign == id) return true;
    }
    return false;
}

DWORD ShowForeignOwner(HANDLE object, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID* owner, PSID* group, PACL* dacl,
                       PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
    const wchar_t* sddl = IsForeign(object) ? L"O:S-1-5-21-1111-2222-3333-1001D:P(A;OICI;FA;;;S-1-5-21-1111-2222-3333-1001)"
                                            : kAdminOnlyFolderSddl;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, descriptor, nullptr)) {
        return GetLastError();
    }
    BOOL defaulted = FALSE;
    BOOL present = FALSE;
    if (owner) GetSecurityDescriptorOwner(*descriptor, owner, &defaulted);
    if (dacl) GetSecurityDescriptorDacl(*descriptor, &present, dacl, &defaulted);
    if (group) *group = nullptr;
    if (sacl) *sacl = nullptr;
    return ERROR_SUCCESS;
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
// install or uninstall finish, or preparation.
int RunStep(wchar_t** arguments, int count, int index) {
    const std::wstring step = arguments[index];
    const auto has = [&](int needed) { return index + needed < count; };
    if (step == L"io-driver") {
        InstallIoDriver();
    } else if (step == L"board-driver") {
        InstallBoardDriver();
    } else if (step == L"foreign-folder" && has(1)) {
        AddForeignFolder(arguments[index + 1]);
        platform::seams().getSecurityInfo = ShowForeignOwner;
        return index + 2;
    } else if (step == L"prepare") {
        if (PrepareCacheFolder().empty()) return -2;
    } else if (step == L"register") {
        if (!CRegUnInstall().Register()) return -2;
    } else if (step == L"install" && has(2)) {
        // As an install run does before it gets to its finish.
        PrepareCacheFolder();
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
