// The install and uninstall runs of the installer window, apart from the
// window that shows them:
//   RunView              what a run reads and writes of the window; the form
//                        carries every call out on its own thread
//   ControlsRunView      RunView over the window's list, status line, percent
//                        label and progress bar, each call run on the
//                        window's thread
//   RunMode              the command line's choices that a run looks at
//   RunFinishing         the engine's finishing steps as a run calls them;
//                        HelperFinishing is the real one over CSetupHelper
//   SetupRun             the two workers and their steps
//   RunSilentUninstall   the silent mode's selection and run
//   RunPackageSetupAt    starts the package setup program and waits for it
//   RunOnWorker          runs work on a thread of its own while the calling
//                        thread keeps handling messages
// The machine steps the runs take (closing the suite's programs, the lock
// file, the registry records) are in setup/engine/RunSteps.h; the finishing
// steps, the cache folder's removal among them, in setup/engine/SetupHelper.h.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/VclString.h"
#include "setup/engine/RunSteps.h"
#include "setup/engine/Suite.h"

class CSetupHelper;
class CSetupManager;
class TControl;
class TListView;
class VqCustomProgressBar_Temp;

// An entry's texts are its sub items, by the numbers of suite::ListSubItem.
class RunView {
public:
    virtual ~RunView() = default;

    virtual int EntryCount() = 0;
    virtual bool EntryChecked(int index) = 0;
    virtual UnicodeString EntryText(int index, int column) = 0;
    virtual void SetEntryText(int index, int column, const UnicodeString& text) = 0;
    // Never called in a silent run: it has no controls.
    virtual void SetStatusText(const UnicodeString& text) = 0;
    virtual void SetPercentText(const UnicodeString& text) = 0;
    virtual void SetProgressRange(int min, int max) = 0;
    // Position := Position + 1; the new position and the maximum come back.
    virtual void StepProgress(int& position, int& max) = 0;
    // The suite's programs did not close (fromUninstall: the uninstall
    // worker): the window shows its error and closes.
    virtual void ReportSuiteRunning(bool fromUninstall) = 0;
    // The run is over: the window shows the completion message (one that
    // claims success only when succeeded) and the restart question, and
    // closes. True when the restart was asked for.
    virtual bool ReportComplete(bool succeeded) = 0;
};

class ControlsRunView : public RunView {
public:
    using RunningReport = std::function<void(bool fromUninstall)>;
    using CompleteReport = std::function<bool(bool succeeded)>;

    // list: the form's member, read at each call (the window frees the list
    // when it closes). The status, percent and progress controls are null in
    // a silent run. The reports are called on the window's thread.
    ControlsRunView(TListView* const* list, TControl* status, TControl* percent, VqCustomProgressBar_Temp* progress,
                    RunningReport reportRunning, CompleteReport reportComplete);

    int EntryCount() override;
    bool EntryChecked(int index) override;
    UnicodeString EntryText(int index, int column) override;
    void SetEntryText(int index, int column, const UnicodeString& text) override;
    void SetStatusText(const UnicodeString& text) override;
    void SetPercentText(const UnicodeString& text) override;
    void SetProgressRange(int min, int max) override;
    void StepProgress(int& position, int& max) override;
    void ReportSuiteRunning(bool fromUninstall) override;
    bool ReportComplete(bool succeeded) override;

private:
    TListView* const* list_;
    TControl* status_;
    TControl* percent_;
    VqCustomProgressBar_Temp* progress_;
    RunningReport reportRunning_;
    CompleteReport reportComplete_;
};

struct RunMode {
    bool uninstall = false;
    bool silent = false;
    bool hasArgs = false;  // the package setup program then gets "-s"
};

class RunFinishing {
public:
    virtual ~RunFinishing() = default;
    // Both folders end with a backslash and are never empty. False when the
    // copy into the cache or the uninstall entry failed.
    virtual bool InstallComplete(const std::string& root, const std::string& cache) = 0;
    // Links, uninstall entry and the suite's registry key; false when one of
    // them stays. The cache folder is not touched here: the rest of the run
    // (the boxes' texts, the package setup program) may still need it.
    virtual bool UninstallComplete(const std::string& cache) = 0;
    // The cache folder, once nothing of the run needs it any more, and only
    // after UninstallComplete reported success; cache may be empty (there is
    // no data folder), which then does nothing.
    virtual void RemoveCacheFolder(const std::string& cache) = 0;
};

class HelperFinishing : public RunFinishing {
public:
    explicit HelperFinishing(CSetupHelper& helper) : helper_(helper) {}
    bool InstallComplete(const std::string& root, const std::string& cache) override;
    bool UninstallComplete(const std::string& cache) override;
    // The engine's uninstall finish in two parts, so that the cache goes
    // last: RemoveRegistration, and DeleteCacheFolder (which schedules what
    // stays, such as the running Setup.exe, for deletion at restart).
    void RemoveCacheFolder(const std::string& cache) override;

private:
    CSetupHelper& helper_;
};

class SetupRun {
public:
    SetupRun(RunView& view, CSetupManager& manager, RunFinishing& finishing, RunMode mode);
    SetupRun(const SetupRun&) = delete;
    SetupRun& operator=(const SetupRun&) = delete;

    // The workers; both return 0. allChecked: every entry was checked at the
    // window's last selection update (never so in a silent run).
    int InstallSelected();
    int UninstallSelected(bool allChecked);

    void InstallApp(const wchar_t* key, const UnicodeString& name);
    // True when the uninstall reported success; otherwise its box was shown.
    bool UninstallApp(const wchar_t* key, const UnicodeString& name, bool removeAll);
    void ShowPreparing();
    void ShowComplete();
    // Reports the end to the window, runs the package setup program to its
    // end, removes the cache folder when a complete uninstall left that to
    // it, and only then restarts the computer when that was asked for.
    void Complete(bool succeeded);
    void RunPackageSetup();

private:
    void ProgressStep();
    int CheckedCount();

    RunView& view_;
    CSetupManager& manager_;
    RunFinishing& finishing_;
    RunMode mode_;
    std::string cacheToRemove_;  // set by a complete uninstall's finishing step
};

// The silent mode's run once the selection is made (the default one, with
// the entries captioned "Skylet" or "Farlet" checked): when one of those was
// found, every checked entry is uninstalled, otherwise only the package
// setup program runs. The work runs on a worker while this (the window's)
// thread handles messages; no control but the list is touched and no box
// but an uninstall's failure is shown. list: the form's member.
// reportComplete: the end of the run, called on this thread (the window's
// handler, which in a silent run only writes its diagnostic); none is fine.
void RunSilentUninstall(TListView* const* list, CSetupManager& manager, RunFinishing& finishing, bool hasArgs,
                        bool found, const std::function<void()>& reportComplete = {});

// Starts the program hidden, without the shell's error box, and waits for
// it; on the window's thread the wait handles messages. Nothing happens for
// an empty path or a missing file. False when nothing was started.
bool RunPackageSetupAt(const std::wstring& path, const std::wstring& parameters);

// Runs work on a new thread and waits for it; on the window's thread the
// wait handles messages, so the work may call back into the window.
void RunOnWorker(const std::function<void()>& work);

// Waits for object; on the window's thread (the process's first) the wait
// handles messages, elsewhere it is a plain wait through the waits seam.
DWORD WaitOnThisThread(HANDLE object, DWORD milliseconds);
