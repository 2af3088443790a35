/*
 * Sets up common controls and MFC, then runs the launcher dialog modally as the main window.
 * Returning FALSE from InitInstance means no message loop follows.
 */
#include "SkyletServerLauncher.h"

#include <commctrl.h>

#include "SkyletServerLauncherDlg.h"

BEGIN_MESSAGE_MAP(CSkyletServerLauncherApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CSkyletServerLauncherApp theApp;

CSkyletServerLauncherApp::CSkyletServerLauncherApp() = default;

CSkyletServerLauncherApp::~CSkyletServerLauncherApp() = default;

BOOL CSkyletServerLauncherApp::InitInstance() {
    INITCOMMONCONTROLSEX controls = {};
    static_assert(sizeof(controls) == 8, "the size field is 8 on every build");
    controls.dwSize = sizeof(controls);
    // ICC_WIN95_CLASSES registers the standard common control classes before any dialog is
    // created.
    controls.dwICC = ICC_WIN95_CLASSES;
    ::InitCommonControlsEx(&controls);

    CWinApp::InitInstance();
    AfxEnableControlContainer();
    SetRegistryKey(L"Local AppWizard-Generated Applications");

    CSkyletServerLauncherDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    // The dialog lived on this stack; nothing may reach it through the
    // application object any more.
    m_pMainWnd = nullptr;
    return FALSE;
}
