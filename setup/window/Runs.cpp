#include "setup/window/Runs.h"

#include <psapi.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "fileutl/WinFileFind.h"
#include "gui/controls/VqScrollBar.h"
#include "platform/Assert.h"
#include "platform/Handles.h"
#include "platform/Seams.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/ComCtrls.h"
#include "setup/engine/Common.h"
#include "setup/engine/RegUnInstall.h"
#include "setup/engine/SetupHelper.h"
#include "setup/engine/SetupManager.h"
#include "platform/vcl/Forms.h"
#include "setup/engine/Suite.h"
#include "system/IniAccess.h"
#include "system/PowerMgr.h"
#include "system/WinRegistry.h"

namespace {

const DWORD kSuiteWindowPauseMs = 3000;
const DWORD kMainProgramWaitMs = 10000;
const DWORD kWmiDeviceCode = 0xA0000000;

using ScopedHandle = platform::KernelHandle;

// The suite's programs, asked to close in this order.
struct SuiteWindow {
    const char* className;
    const char* title;
    UINT message;
};
const SuiteWindow kSuiteWindows[] = {
    {"TMainForm", "KorvaneIIITarsel", WM_USER + 1},
    {"TMainForm", "EcorShortCut", WM_USER + 1001},
    {"TMainForm", "Splash", WM_USER + 1000},
};

bool StartsWithFolder(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() >= folder.size() &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(), static_cast<int>(folder.size()),
                          folder.c_str(), static_cast<int>(folder.size())) == CSTR_EQUAL;
}

std::string WithBackslash(std::string folder) {
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

// Deletes the path now, or schedules its deletion at the next restart.
bool DeleteNowOrAtRestart(const std::string& path, bool folder) {
    if (folder ? RemoveDirectoryA(path.c_str()) : DeleteFileA(path.c_str())) return true;
    return MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

struct TreeEntry {
    std::string path;
    bool folder;
    bool link;  // a junction or symbolic link: its target lies elsewhere
};

// Contents first, then the folder itself: the restart carries the scheduled
// deletions out in the order they were recorded. A link is removed (or
// scheduled) as itself and never entered: the delete runs with
// administrator rights and must not reach what the link points to.
bool DeleteTree(const std::string& folder) {
    bool ok = true;
    std::vector<TreeEntry> entries;
    {
        tessa::WinDirTraverser walker;
        walker.Open(folder.c_str(), false);
        for (; !walker.IsDone(); walker.Next()) {
            const WIN32_FIND_DATAA& entry = *walker.GetFindData();
            if (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0) continue;
            entries.push_back({folder + entry.cFileName, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                               (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
        }
    }  // the search is closed: an open one keeps the folder from going
    for (const TreeEntry& entry : entries) {
        if (entry.link) {
            ok = DeleteNowOrAtRestart(entry.path, entry.folder) && ok;
        } else if (entry.folder) {
            ok = DeleteTree(entry.path + "\\") && ok;
        } else {
            SetFileAttributesA(entry.path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ok = DeleteNowOrAtRestart(entry.path, false) && ok;
        }
    }
    std::string self = folder;
    if (!self.empty() && self.back() == '\\') self.pop_back();
    return DeleteNowOrAtRestart(self, true) && ok;
}

}  // namespace

// ---- ControlsRunView -------------------------------------------------------

ControlsRunView::ControlsRunView(TListView* const* list, TControl* status, TControl* percent,
                                 VqCustomProgressBar_Temp* progress, RunningReport reportRunning,
                                 CompleteReport reportComplete)
    : list_(list),
      status_(status),
      percent_(percent),
      progress_(progress),
      reportRunning_(std::move(reportRunning)),
      reportComplete_(std::move(reportComplete)) {}

int ControlsRunView::EntryCount() {
    int count = 0;
    TThread::Synchronize([&] { count = *list_ ? (*list_)->Items()->Count() : 0; });
    return count;
}

bool ControlsRunView::EntryChecked(int index) {
    bool checked = false;
    TThread::Synchronize([&] {
        if (*list_ && index < (*list_)->Items()->Count()) checked = (*list_)->Items()->Item(index)->Checked();
    });
    return checked;
}

UnicodeString ControlsRunView::EntryText(int index, int column) {
    UnicodeString text;
    TThread::Synchronize([&] {
        if (!*list_ || index >= (*list_)->Items()->Count()) return;
        TSubItems* subItems = (*list_)->Items()->Item(index)->SubItems();
        if (column < subItems->Count()) text = subItems->Strings(column);
    });
    return text;
}

void ControlsRunView::SetEntryText(int index, int column, const UnicodeString& text) {
    TThread::Synchronize([&] {
        if (!*list_ || index >= (*list_)->Items()->Count()) return;
        TSubItems* subItems = (*list_)->Items()->Item(index)->SubItems();
        if (column < subItems->Count()) subItems->SetStrings(column, text);
    });
}

void ControlsRunView::SetStatusText(const UnicodeString& text) {
    TThread::Synchronize([&] {
        if (status_) status_->SetCaption(text);
    });
}

void ControlsRunView::SetPercentText(const UnicodeString& text) {
    TThread::Synchronize([&] {
        if (percent_) percent_->SetCaption(text);
    });
}

void ControlsRunView::SetProgressRange(int min, int max) {
    TThread::Synchronize([&] {
        if (!progress_) return;
        progress_->SetMin(min);
        progress_->SetMax(max);
    });
}

void ControlsRunView::StepProgress(int& position, int& max) {
    TThread::Synchronize([&] {
        if (!progress_) return;
        progress_->SetPosition(progress_->Position() + 1);
        position = progress_->Position();
        max = progress_->Max();
    });
}

void ControlsRunView::ReportSuiteRunning(bool fromUninstall) {
    TThread::Synchronize([&] { reportRunning_(fromUninstall); });
}

bool ControlsRunView::ReportComplete(bool succeeded) {
    bool restart = false;
    TThread::Synchronize([&] { restart = reportComplete_(succeeded); });
    return restart;
}

// ---- SetupRun -------------------------------------------------------------

bool HelperFinishing::InstallComplete(const std::string& root, const std::string& cache) {
    return helper_.InstallComplete(root, cache);
}

bool HelperFinishing::UninstallComplete(const std::string&) { return helper_.RemoveRegistration(); }

// Not the engine's shell delete: the shell enters links inside the folder.
void HelperFinishing::RemoveCacheFolder(const std::string& cache) {
    if (cache.empty()) return;
    LeaveFolder(cache);
    ScheduleTreeDeletionAtRestart(cache);
}

SetupRun::SetupRun(RunView& view, CSetupManager& manager, RunFinishing& finishing, RunMode mode)
    : view_(view), manager_(manager), finishing_(finishing), mode_(mode) {}

int SetupRun::CheckedCount() {
    int checked = 0;
    const int count = view_.EntryCount();
    for (int i = 0; i < count; ++i) {
        if (view_.EntryChecked(i)) ++checked;
    }
    return checked;
}

int SetupRun::InstallSelected() {
    if (!CloseRunningSuite()) {
        view_.ReportSuiteRunning(false);
        return 0;
    }
    CreateLockFile();
    WriteRootPath(manager_.GetRootPath());
    WriteModelTypeWmi();

    view_.SetProgressRange(0, CheckedCount());
    ShowPreparing();
    const int count = view_.EntryCount();
    for (int i = 0; i < count; ++i) {
        const _KORVANE_APP_INFOW record = manager_.GetAppInfo(i);
        if (std::wcscmp(record.Name, suite::kCoreAppName) == 0 || !view_.EntryChecked(i)) continue;
        view_.SetEntryText(i, suite::kStateColumn, GetLangText(L"Installing..."));
        InstallApp(record.InstallKey, record.DisplayName);
        view_.SetEntryText(i, suite::kStateColumn, GetLangText(L"Installed"));
        view_.SetEntryText(i, suite::kInstalledVersionColumn, view_.EntryText(i, suite::kPackageVersionColumn));
    }
    ShowComplete();

    const std::string root = manager_.GetRootPath();
    const std::string cache = GetSuiteDataFolder();
    platform::DebugOutputW(L"m_SetupHelper->InstallComplete(obj,path);");
    // Without a data folder the copy, its links and the entry pointing at it
    // would all name a folder that does not exist: the suite could not be
    // removed through the list of installed programs, so that is no success.
    const bool finished = !cache.empty() && finishing_.InstallComplete(root, cache);
    platform::DebugOutputW(L"Complete();");
    Complete(finished);
    return 0;
}

void SetupRun::InstallApp(const wchar_t* key, const UnicodeString& name) {
    view_.SetStatusText(GetLangText(L"Installing") + L" " + name + L" ... ");
    manager_.Execute(key, false);
    ProgressStep();
}

int SetupRun::UninstallSelected(bool allChecked) {
    if (!CloseRunningSuite()) {
        view_.ReportSuiteRunning(true);
        return 0;
    }
    CreateLockFile();

    const int count = view_.EntryCount();
    const int checked = CheckedCount();
    const bool all = checked == count && count != 0;
    // Without a registered core application there is nothing to remove last.
    const bool withCore = all && manager_.GetTarselInfo().Name[0] != L'\0';
    if (!mode_.silent) {
        view_.SetProgressRange(0, checked + (withCore ? 1 : 0));
        ShowPreparing();
    }
    bool succeeded = true;
    for (int i = 0; i < count; ++i) {
        if (!view_.EntryChecked(i)) continue;
        const UnicodeString before = view_.EntryText(i, suite::kStateColumn);
        view_.SetEntryText(i, suite::kStateColumn, GetLangText(L"Uninstalling"));
        const _KORVANE_APP_INFOW record = manager_.GetAppInfo(i);
        const bool done = UninstallApp(record.Name, record.DisplayName, record.DowngradeNotify != 0);
        // An application that is still there keeps the state it had.
        view_.SetEntryText(i, suite::kStateColumn, done ? GetLangText(L"Uninstalled") : before);
        succeeded = succeeded && done;
    }
    // The core goes last, and only when every application went before it:
    // what stays installed still needs it. A skipped core step still counts
    // as done for the bar, which reaches its end with the run.
    if (withCore && succeeded) {
        succeeded = UninstallApp(suite::kCoreAppName, suite::kCoreAppName, false);
    } else if (withCore && !mode_.silent) {
        ProgressStep();
    }
    ShowComplete();

    // Removing the registry tree would take the registration of an
    // application whose uninstall failed with it.
    if (mode_.uninstall && allChecked && succeeded) {
        const std::string cache = GetSuiteDataFolder();
        succeeded = finishing_.UninstallComplete(cache);
        // The cache is the program's own folder on the usual route: its
        // language files and the package setup program are still needed.
        cacheToRemove_ = cache;
    }
    Complete(succeeded);
    return 0;
}

bool SetupRun::UninstallApp(const wchar_t* key, const UnicodeString& name, bool removeAll) {
    if (!mode_.silent) view_.SetStatusText(GetLangText(L"Uninstalling...") + name + L" ");
    const int result = manager_.Execute(key, removeAll);
    const DWORD error = GetLastError();
    const bool done = result == UNINSTALL_DONE;
    if (!done) {
        wchar_t text[1024] = {};
        std::swprintf(text, 1024, L"Uninstall %ls fail! Error code = (%d, %d)", key, result,
                      static_cast<int>(error));
        platform::ShowMessageBoxW(nullptr, text, L"Error", MB_OK);
    }
    if (!mode_.silent) ProgressStep();
    return done;
}

void SetupRun::ProgressStep() {
    int position = 0;
    int max = 0;
    view_.StepProgress(position, max);
    // The window's own check: named as the window's source names it.
    if (max == 0) platform::AssertionFailed("SetupProgressBar->Max != 0", "Main", __LINE__);
    wchar_t text[32] = {};
    std::swprintf(text, 32, L"%d %%", position * 100 / max);
    view_.SetPercentText(text);
}

void SetupRun::ShowPreparing() {
    if (mode_.silent) return;
    view_.SetStatusText(GetLangText(L"Preparing..."));
    view_.SetPercentText(L"0 %");
}

void SetupRun::ShowComplete() {
    if (mode_.silent) return;
    view_.SetStatusText(GetLangText(L"Complete"));
    view_.SetPercentText(L"100 %");
}

void SetupRun::Complete(bool succeeded) {
    platform::DebugOutputW(L"SendMessage(Handle, WM_SETUP_COMPELETE, 0, 0 );");
    const bool restart = view_.ReportComplete(succeeded);
    platform::DebugOutputW(L"SendMessage(Handle, WM_SETUP_COMPELETE, 0, 0 );");
    RunPackageSetup();
    if (!cacheToRemove_.empty()) finishing_.RemoveCacheFolder(cacheToRemove_);
    cacheToRemove_.clear();
    // Only now: an installer started into a shutting-down system would die.
    if (restart) RebootSystem();
}

void SetupRun::RunPackageSetup() {
    RunPackageSetupAt(manager_.FindPackageSetupExe(), mode_.hasArgs ? L"-s" : L"");
}

// ---- the silent run ---------------------------------------------------------

void RunSilentUninstall(TListView* const* list, CSetupManager& manager, RunFinishing& finishing, bool hasArgs,
                        bool found, const std::function<void()>& reportComplete) {
    // Nobody is there to answer: a suite still running ends the run quietly.
    ControlsRunView view(list, nullptr, nullptr, nullptr, [](bool) {}, [&reportComplete](bool) {
        if (reportComplete) reportComplete();
        return false;
    });
    SetupRun run(view, manager, finishing, RunMode{true, true, hasArgs});
    RunOnWorker([&] {
        if (found) {
            run.UninstallSelected(false);
        } else {
            run.RunPackageSetup();
        }
    });
}

// ---- closing the suite's programs -----------------------------------------

bool CloseRunningSuite(DWORD messageTimeoutMs) {
    for (const SuiteWindow& row : kSuiteWindows) {
        const HWND window = FindWindowA(row.className, row.title);
        if (window == nullptr) continue;
        if (!AskSuiteWindowToClose(window, row.message, messageTimeoutMs)) return false;
        platform::Pause(kSuiteWindowPauseMs);
    }

    std::vector<DWORD> ids;
    if (!ListProcessIds(ids)) return false;
    for (const DWORD id : ids) {
        if (id == 0) continue;
        ScopedHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, id));
        if (!process) continue;
        const std::wstring name = ProcessModuleName(process.get());
        if (name == suite::kCoreProgramFileW) {
            if (platform::WaitForObject(process.get(), kMainProgramWaitMs) != WAIT_OBJECT_0) return false;
        } else if (name == L"EcorShortcut.exe") {
            return false;
        }
    }
    return true;
}

bool AskSuiteWindowToClose(HWND window, UINT message, DWORD timeoutMs) {
    DWORD_PTR answer = 0;
    // A program that does not answer would hold the run for good.
    if (SendMessageTimeoutA(window, message, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &answer)) return true;
    const DWORD error = GetLastError();
    return error != ERROR_TIMEOUT && !IsWindow(window);
}

bool ListProcessIds(std::vector<DWORD>& ids, size_t initialCount) {
    ids.assign(initialCount == 0 ? 1 : initialCount, 0);
    for (;;) {
        DWORD bytes = 0;
        const DWORD size = static_cast<DWORD>(ids.size() * sizeof(DWORD));
        if (!EnumProcesses(ids.data(), size, &bytes)) return false;
        // A full buffer may have cut the list: ask again with more room.
        if (bytes < size) {
            ids.resize(bytes / sizeof(DWORD));
            return true;
        }
        ids.assign(ids.size() * 2, 0);
    }
}

// ---- data folder and lock file --------------------------------------------

std::string GetSuiteDataFolder() { return CRegUnInstall().GetSuiteDataFolder(); }

std::string GetLockFilePath() {
    const std::string folder = GetSuiteDataFolder();
    return folder.empty() ? std::string() : folder + "lock";
}

bool LockFileExists() {
    const std::string path = GetLockFilePath();
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateLockFile() {
    if (LockFileExists()) return true;
    const std::string path = GetLockFilePath();
    if (path.empty()) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    std::fclose(file);
    return MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

// ---- registry records of an install ---------------------------------------

void WriteRootPath(std::string root) {
    tessa::RegAccessor suite;
    if (!suite.Open(HKEY_LOCAL_MACHINE, suite::kRegistryKey, true)) return;
    suite.WriteString("RootPath", root);
    suite.Flush();
}

void WriteModelTypeWmi() { WriteModelTypeWmiFrom(suite::ProgramFolder() + L"DrvResource\\BoardWmi.dll"); }

void WriteModelTypeWmiFrom(const std::wstring& libraryPath) {
    using OpenFunction = BYTE(WINAPI*)();
    using StatusFunction = BYTE(WINAPI*)(DWORD device, DWORD* status);
    using CloseFunction = void(WINAPI*)();

    if (libraryPath.empty() || PathIsRelativeW(libraryPath.c_str())) return;
    const HMODULE library = LoadLibraryW(libraryPath.c_str());
    if (library == nullptr) return;
    const auto open = reinterpret_cast<OpenFunction>(reinterpret_cast<void*>(GetProcAddress(library, "ZnWMI_Open")));
    const auto close =
        reinterpret_cast<CloseFunction>(reinterpret_cast<void*>(GetProcAddress(library, "ZnWMI_Close")));
    const auto readStatus = reinterpret_cast<StatusFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "ZnWMI_GetDeviceStatus")));
    if (open == nullptr || open() != 1) return;
    DWORD status = 0;
    if (readStatus != nullptr && readStatus(kWmiDeviceCode, &status) == 1) {
        tessa::RegAccessor suite;
        if (suite.Open(HKEY_LOCAL_MACHINE, suite::kRegistryKey, true)) {
            suite.WriteDword("Model Type WMI", status);
            suite.Flush();
        }
    }
    if (close != nullptr) close();
}

// ---- package setup program ------------------------------------------------

bool RunPackageSetupAt(const std::wstring& path, const std::wstring& parameters) {
    // The shell would open something else for an empty path, and show a box
    // that waits for a person for a missing one.
    if (path.empty() || !PathFileExistsW(path.c_str())) return false;
    SHELLEXECUTEINFOW start = HiddenStart(path, parameters, L"open");
    if (!ShellExecuteExW(&start)) return false;
    ScopedHandle process(start.hProcess);
    if (process) WaitOnThisThread(process.get(), INFINITE);
    return true;
}

// ---- letting the cache folder go ------------------------------------------

void LeaveFolder(const std::string& folder) {
    if (folder.empty()) return;
    char current[MAX_PATH * 2] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH * 2, current);
    if (length == 0 || length >= MAX_PATH * 2) return;
    if (!StartsWithFolder(WithBackslash(current), folder)) return;
    char system[MAX_PATH] = {};
    if (GetSystemDirectoryA(system, MAX_PATH) != 0) SetCurrentDirectoryA(system);
}

bool ScheduleTreeDeletionAtRestart(const std::string& folder) {
    if (folder.empty() || !PathIsDirectoryA(folder.c_str())) return true;
    std::string self = folder;
    if (self.back() == '\\') self.pop_back();
    const DWORD attributes = GetFileAttributesA(self.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return DeleteNowOrAtRestart(self, true);
    }
    return DeleteTree(WithBackslash(folder));
}

// ---- threads ----------------------------------------------------------------

DWORD WaitOnThisThread(HANDLE object, DWORD milliseconds) {
    if (GetCurrentThreadId() == TThread::MainThreadID()) return Application->WaitFor(object, milliseconds);
    return platform::WaitForObject(object, milliseconds);
}

namespace {

struct WorkerCall {
    const std::function<void()>* work;
    std::exception_ptr error;
};

DWORD WINAPI WorkerEntry(void* parameter) {
    auto* call = static_cast<WorkerCall*>(parameter);
    try {
        (*call->work)();
    } catch (...) {
        call->error = std::current_exception();
    }
    return 0;
}

}  // namespace

void RunOnWorker(const std::function<void()>& work) {
    WorkerCall call{&work, nullptr};
    ScopedHandle thread(CreateThread(nullptr, 0, WorkerEntry, &call, 0, nullptr));
    // Without a thread the work runs here: it must not be lost.
    if (!thread) {
        work();
        return;
    }
    WaitOnThisThread(thread.get(), INFINITE);
    if (call.error) std::rethrow_exception(call.error);
}
