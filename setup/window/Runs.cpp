#include "setup/window/Runs.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "gui/controls/VqScrollBar.h"
#include "platform/Assert.h"
#include "platform/Handles.h"
#include "platform/Seams.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/ComCtrls.h"
#include "setup/engine/CacheFolder.h"
#include "setup/engine/SetupHelper.h"
#include "setup/engine/SetupManager.h"
#include "platform/vcl/Forms.h"
#include "setup/engine/Suite.h"
#include "system/IniAccess.h"
#include "system/PowerMgr.h"

namespace {

using ScopedHandle = platform::KernelHandle;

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

void HelperFinishing::RemoveCacheFolder(const std::string& cache) { helper_.DeleteCacheFolder(cache); }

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
    // Once per run: the folder is checked, and made when it has to be.
    const std::string cache = PrepareCacheFolder();
    CreateLockFile(cache);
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
    platform::DebugOutputW(L"m_SetupHelper->InstallComplete(obj,path);");
    // Without a data folder that passed its check there is no cache for the
    // entry to name: the suite could not be removed through the list of
    // installed programs, so that is no success (the finish still makes the
    // main program's link and takes away an entry left from before).
    const bool finished = finishing_.InstallComplete(root, cache) && !cache.empty();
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
    const std::string cache = PrepareCacheFolder();
    CreateLockFile(cache);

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
        succeeded = finishing_.UninstallComplete(cache);
        // The cache is the program's own folder on the usual route: its
        // language files and the package setup program are still needed.
        // It goes only with the registration: an entry that stays names the
        // cache's Setup.exe.
        if (succeeded) cacheToRemove_ = cache;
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
