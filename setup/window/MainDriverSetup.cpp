// The window's side of the driver set-up: the thread and its start.
#include "setup/window/DriverSetup.h"
#include "setup/window/Main.h"

DWORD WINAPI DriverThreadProc(void* parameter) {
    return static_cast<DWORD>(static_cast<TMainForm*>(parameter)->SetupDrivers());
}

void TMainForm::StartDriverSetup() {
    m_hDriverThread.reset(CreateThread(nullptr, 0, DriverThreadProc, this, 0, nullptr));
    // Without a thread the drivers are set up here, before anything else.
    if (!m_hDriverThread) SetupDrivers();
    RecordProgramName();
}

int TMainForm::SetupDrivers() { return SetupDriverSteps(m_pfnInstallSensorService); }
