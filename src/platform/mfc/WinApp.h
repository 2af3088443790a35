// The application side of the MFC layer.
//   CCmdTarget  (platform/mfc/CmdTarget.h) root of every class with a message map
//   CWinApp     the one application object: InitInstance, Run, ExitInstance
//   AfxWinMain  the program entry that drives the application object
#pragma once

#include "platform/mfc/UnicodeOnly.h"

#include <windows.h>

#include <string>

#include "platform/mfc/CmdTarget.h"
#include "platform/mfc/MessageMap.h"

class CWnd;

// Command id of the help request.
constexpr UINT ID_HELP = 0xE146;


class CWinApp : public CCmdTarget {
public:
    // With no name the application is named after its program file.
    explicit CWinApp(const wchar_t* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    // The message loop, entered when InitInstance returns true; its result
    // is ExitInstance's.
    virtual int Run();
    // The program's exit code: the WM_QUIT code when Run ran, else 0.
    virtual int ExitInstance();

    // Names the registry key under which the application's settings would
    // be kept (HKCU\Software\<key>\<application>); touches no registry.
    void SetRegistryKey(const wchar_t* key);

    HICON LoadIcon(UINT id) const;

    // Help for the application. This layer ships no help viewer: the command
    // is accepted and ends here.
    void OnHelp();

    HINSTANCE m_hInstance = nullptr;
    const wchar_t* m_pszAppName = nullptr;
    const wchar_t* m_pszRegistryKey = nullptr;  // null until SetRegistryKey
    const wchar_t* m_pszProfileName = nullptr;  // null until SetRegistryKey
    CWnd* m_pMainWnd = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;

    DECLARE_MESSAGE_MAP()

private:
    std::wstring appName_;
    std::wstring registryKey_;
    std::wstring profileName_;
    int exitCode_ = 0;
    CWinApp* previous_;
};

// The application object made last and still alive; null when there is none.
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// Module that dialogs, icons and strings are loaded from; the program's own
// module unless set.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
// Containers for ActiveX controls. Dialogs of this layer hold only Windows
// controls, so there is nothing to enable; kept for the programs that call it.
void AfxEnableControlContainer();

// Runs the application object: InitInstance, then Run when it returned true,
// else ExitInstance. Returns the program's exit code; -1 without an
// application object.
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);
