/*
 * Implements the probe classes. ProbeDialog's message map sends system commands, paint, drag-icon
 * queries and window-position changes to handlers that record what arrived and, where told to,
 * pass it to CDialog. OnInitDialog runs the base first, then arms a one-shot timer for onTimer and
 * calls onInit. ProbeApp counts the ID_HELP and IDOK commands that reach it, and InitInstance
 * returns initResult, first posting a quit when asked to.
 */
#include "MfcTestSupport.h"

BEGIN_MESSAGE_MAP(ProbeDialog, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_WINDOWPOSCHANGING()
END_MESSAGE_MAP()

namespace {
// The timer callback is a captureless lambda with no access to this, so the dialog is kept here;
// only one timed dialog can run at once.
ProbeDialog* g_timerDialog = nullptr;
}

BOOL ProbeDialog::OnInitDialog() {
    const BOOL result = CDialog::OnInitDialog();
    ++initCount;
    if (onTimer) {
        g_timerDialog = this;
        ::SetTimer(m_hWnd, 1, 300, [](HWND window, UINT, UINT_PTR id, DWORD) {
            ::KillTimer(window, id);
            // Killing the timer first makes onTimer run only once.
            g_timerDialog->onTimer(*g_timerDialog);
        });
    }
    if (onInit) onInit(*this);
    return result;
}

void ProbeDialog::OnSysCommand(UINT id, LPARAM lParam) {
    sysCommands.push_back(id);
    // The low four bits of a system command id are reserved by Windows and masked off. 0x0010 is
    // absorbed; anything else, such as SC_CLOSE, goes to the base.
    if ((id & 0xFFF0) != 0x0010) CDialog::OnSysCommand(id, lParam);
}

void ProbeDialog::OnPaint() {
    ++paints;
    // CPaintDC begins painting here and ends it at scope end, which validates the window.
    CPaintDC dc(this);
    paintHadDc = dc.GetSafeHdc() != nullptr;
}

void ProbeDialog::OnWindowPosChanging(WINDOWPOS* windowPos) {
    // Cleared before the base sees it, so a WS_VISIBLE template is never shown.
    if (keepHidden) windowPos->flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
    CDialog::OnWindowPosChanging(windowPos);
}

BEGIN_MESSAGE_MAP(ProbeApp, CWinApp)
    ON_COMMAND(ID_HELP, &ProbeApp::OnProbeHelp)
    ON_COMMAND(IDOK, &ProbeApp::OnProbeOk)
END_MESSAGE_MAP()

BOOL ProbeApp::InitInstance() {
    CWinApp::InitInstance();
    // Posted before Run, so the loop meets WM_QUIT carrying quitCode.
    if (postQuitInInit) ::PostQuitMessage(quitCode);
    return initResult;
}
