// The window's part of the runs: the Install/Uninstall click starts the
// worker; the workers build a run (Runs.h) over this window's controls, its
// catalogue and its finishing steps; the silent run ends the program.
#include <windows.h>

#include <cwchar>

#include "gui/controls/VqLabel.h"
#include "platform/Seams.h"
#include "setup/engine/SetupHelper.h"
#include "setup/engine/SetupManager.h"
#include "setup/window/Main.h"
#include "setup/window/ProgressBar.h"
#include "setup/window/Runs.h"
#include "system/IniAccess.h"

namespace {

DWORD WINAPI InstallThreadProc(void* parameter) {
    return static_cast<DWORD>(static_cast<TMainForm*>(parameter)->InstallSelected());
}

DWORD WINAPI UninstallThreadProc(void* parameter) {
    return static_cast<DWORD>(static_cast<TMainForm*>(parameter)->UninstallSelected());
}

}  // namespace

HANDLE StartInstallThread(TMainForm* form) { return CreateThread(nullptr, 0, InstallThreadProc, form, 0, nullptr); }

HANDLE StartUninstallThread(TMainForm* form) {
    return CreateThread(nullptr, 0, UninstallThreadProc, form, 0, nullptr);
}

void TMainForm::InstallClick(TObject*) {
    BeginRun();
    StartRun();
}

void TMainForm::BeginRun() {
    m_bBusy = true;
    UpdateSelection();
}

void TMainForm::RunNotStarted(DWORD error) {
    // Nothing would ever report back: the window would stay busy for good.
    wchar_t text[64];
    std::swprintf(text, sizeof(text) / sizeof(text[0]), L"Can not start the run! Error code = %lu",
                  static_cast<unsigned long>(error));
    platform::ShowMessageBoxW(nullptr, text, L"Error", MB_OK);
    CloseForRun();
}

void TMainForm::StartRun() {
    HANDLE worker = m_bUninstall ? StartUninstallThread(this) : StartInstallThread(this);
    if (worker == nullptr) {
        RunNotStarted(GetLastError());
        return;
    }
    SetRunThread(worker);
}

namespace {

// The run over the window: its controls, and its reports as the window's
// own messages (the view sends them on the window's thread).
class FormRun {
public:
    FormRun(TMainForm* form, bool* succeeded, bool* restartAsked)
        : finishing_(*form->SetupHelper()),
          view_(&form->AppListView, form->StatusLabel, form->PercentLabel, form->SetupProgressBar,
                [form](bool fromUninstall) {
                    SendMessageW(form->Handle(), WM_SETUP_APP_RUNNING, fromUninstall ? 1 : 0, 0);
                },
                [form, succeeded, restartAsked](bool ok) {
                    *succeeded = ok;
                    *restartAsked = false;
                    SendMessageW(form->Handle(), WM_SETUP_COMPELETE, 0, 0);
                    return *restartAsked;
                }),
          run_(view_, *form->SetupManager(), finishing_,
               RunMode{form->IsUninstallMode(), form->IsSilent(), form->HasArgs()}) {}
    SetupRun& run() { return run_; }

private:
    HelperFinishing finishing_;
    ControlsRunView view_;
    SetupRun run_;
};

}  // namespace

int TMainForm::InstallSelected() {
    FormRun run(this, &m_bRunSucceeded, &m_bRestartAsked);
    return run.run().InstallSelected();
}

int TMainForm::UninstallSelected() {
    // m_bAllChecked is not written while the run is busy.
    FormRun run(this, &m_bRunSucceeded, &m_bRestartAsked);
    return run.run().UninstallSelected(m_bAllChecked);
}

void TMainForm::RunSilent(bool found) {
    {
        HelperFinishing finishing(*m_SetupHelper);
        // The window hears of the end as in every run; silent, its handler
        // only writes its diagnostic.
        RunSilentUninstall(&AppListView, *m_SetupManager, finishing, m_bHasArgs, found,
                           [this] { Perform(WM_SETUP_COMPELETE, 0, 0); });
    }
    // The end of an orderly shutdown, before any window was shown: the
    // service that the uninstalls stopped runs again, the driver thread's
    // handle and GDI+ go, then the program ends.
    m_hDriverThread.reset();
    StartPcaService();
    m_SetupHelper.reset();
    m_SetupManager.reset();
    StopGdiPlus();
    platform::EndProcess(0);
}
