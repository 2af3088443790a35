/*
 * Builds and removes the suite's two links in the all-users Start-menu programs folder, inside a
 * maker folder and then a link folder below it. Create makes the application link to the core
 * program in rootDir and the uninstall link to the cached Setup.exe with "-u". Every link path
 * comes from GetLinkFolder, which creates the missing folders and returns empty when the system
 * has no programs folder. Each caller does nothing on an empty path. COM must be started on the
 * thread before CreateLink runs, and the two Create methods start it.
 */
#include "setup/engine/ShortCut.h"

#include <windows.h>
#include <dbghelp.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "fileutl/WinFileFind.h"
#include "platform/Handles.h"
#include "platform/Seams.h"
#include "setup/engine/Folders.h"
#include "setup/engine/Suite.h"

namespace {

const char kMakerFolder[] = "ZENTRA\\";
const char kLinkFolder[] = "Korvane 3\\";
const char kAppLink[] = "Korvane 3.lnk";
const char kUninstallLink[] = "Uninstall Korvane 3.lnk";
const char kSetupProgram[] = "Setup.exe";

using platform::ComPtr;

// MakeSureDirectoryPathExists creates each missing folder up to the last backslash, so the folder
// text must end with one; its result is not checked here.
void MakeSurePathExists(const std::string& folder) { MakeSureDirectoryPathExists(folder.c_str()); }

}  // namespace

CShortCut::CShortCut() = default;

CShortCut::~CShortCut() = default;

void CShortCut::Create(std::string rootDir, std::string cacheDir) {
    CreateAppLink(rootDir);
    CreateUninstallLink(cacheDir);
}

void CShortCut::CreateAppLink(std::string rootDir) {
    // CoInitialize runs here because CreateLink calls CoCreateInstance on this thread.
    CoInitialize(nullptr);
    CreateLink(GetAppLinkPath(), rootDir + suite::kCoreProgramFile, "", "");
}

void CShortCut::CreateUninstallLink(std::string cacheDir) {
    CoInitialize(nullptr);
    CreateLink(GetUninstallLinkPath(), cacheDir + kSetupProgram, "", "-u");
}

bool CShortCut::RemoveUninstallLink() {
    const std::string link = GetUninstallLinkPath();
    if (link.empty()) return false;
    // A link that is already gone counts as removed; GetLastError is read only after DeleteFileA
    // has failed.
    return DeleteFileA(link.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

void CShortCut::Remove() {
    const std::string folder = GetLinkFolder();
    if (folder.empty()) return;
    DeleteFolder(folder.c_str());
    platform::Pause(100);
    // The maker folder is removed only when empty, so other links under it stay:
    // "...\Programs\ZENTRA\Korvane 3\" loses its backslash and gives "...\Programs\ZENTRA\".
    const std::string parent = ParentDirWithSlash(tessa::StripTrailingBackslashes(folder));
    if (PathIsDirectoryEmptyA(parent.c_str())) RemoveDirectoryA(parent.c_str());
}

void CShortCut::CreateLink(std::string link, std::string target, std::string description, std::string arguments) {
    if (link.empty()) return;
    ComPtr<IShellLinkA> shellLink;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, shellLink.out()))) {
        return;
    }
    shellLink->SetPath(target.c_str());
    shellLink->SetDescription(description.c_str());
    shellLink->SetArguments(arguments.c_str());
    // The link shows the first icon of the program it starts.
    shellLink->SetIconLocation(target.c_str(), 0);

    ComPtr<IPersistFile> file;
    if (FAILED(shellLink->QueryInterface(IID_IPersistFile, file.out()))) return;
    wchar_t widePath[MAX_PATH];
    // A link path that does not fit is not saved rather than saved elsewhere.
    if (MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, widePath, MAX_PATH) == 0) return;
    file->Save(widePath, TRUE);
}

std::string CShortCut::GetMakerProgramsFolder() {
    char programs[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, programs, CSIDL_COMMON_PROGRAMS, FALSE)) return std::string();
    std::string folder = programs;
    // Adds exactly one separator, so "C:\...\Programs" becomes "C:\...\Programs\ZENTRA\".
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    folder += kMakerFolder;
    MakeSurePathExists(folder);
    return folder;
}

std::string CShortCut::GetLinkFolder() {
    // Without the Start-menu folder a relative path would name a folder in
    // the current folder, which Remove would then delete.
    const std::string maker = GetMakerProgramsFolder();
    if (maker.empty()) return std::string();
    const std::string folder = maker + kLinkFolder;
    MakeSurePathExists(folder);
    return folder;
}

std::string CShortCut::GetAppLinkPath() {
    const std::string folder = GetLinkFolder();
    return folder.empty() ? std::string() : folder + kAppLink;
}

std::string CShortCut::GetUninstallLinkPath() {
    const std::string folder = GetLinkFolder();
    return folder.empty() ? std::string() : folder + kUninstallLink;
}

std::string ParentDirWithSlash(std::string path) {
    const size_t last = path.find_last_of('\\');
    // For example, "C:\a\b" gives "C:\a\", while a path with no backslash falls back to
    // tessa::DrivePart.
    if (last == std::string::npos) return tessa::DrivePart(path);
    return path.substr(0, last + 1);
}
