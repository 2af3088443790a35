// The application object of Skylet Server Launcher.
#pragma once

#include "platform/mfc/Afx.h"

class CSkyletServerLauncherApp : public CWinApp {
public:
    CSkyletServerLauncherApp();
    ~CSkyletServerLauncherApp() override;

    // Runs the hidden main dialog, whose initialisation does the program's
    // work; false, so the program ends with the dialog.
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CSkyletServerLauncherApp theApp;
