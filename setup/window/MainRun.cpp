// Where the runs begin. The runs themselves (the workers, the uninstall and
// install steps, the package setup program) are not built yet: the click
// makes the window busy and stops where the worker would start, and the
// silent run stops where the uninstall would start, ending the program as
// the run's end does.
#include "platform/Seams.h"
#include "setup/window/Main.h"

void TMainForm::InstallClick(TObject*) {
    m_bBusy = true;
    UpdateSelection();
    StartRun();
}

void TMainForm::StartRun() {}

void TMainForm::RunSilent(bool) { platform::EndProcess(0); }
