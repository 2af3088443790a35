#include "SkyletServerLauncherDlg.h"

#include <shellapi.h>

#include <cwchar>

#include "AboutDlg.h"
#include "platform/Seams.h"
#include "resource.h"

namespace {

// One server per logon: whoever holds this mutex (an earlier launcher
// during its short life, or the server itself) keeps a second one away.
constexpr wchar_t kExecuteOnceMutexName[] = L"ZN_SKYLET_SERVER_EXECUTE_ONCE";
constexpr wchar_t kServerFileName[] = L"\\Skylet Server.exe";
constexpr size_t kPathCapacity = 260;

// The server's path next to the program into `path`; false when the
// program's own path or the server's does not fit, since a cut path would
// name another folder or file.
bool ServerPathNextToProgram(wchar_t (&path)[kPathCapacity]) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path, kPathCapacity);
    if (length == 0 || length >= kPathCapacity) return false;
    wchar_t* lastBackslash = std::wcsrchr(path, L'\\');
    if (lastBackslash == nullptr) return false;
    *lastBackslash = L'\0';
    const size_t folderLength = static_cast<size_t>(lastBackslash - path);
    if (folderLength + std::wcslen(kServerFileName) >= kPathCapacity) return false;
    std::wcsncat(path, kServerFileName, kPathCapacity - folderLength - 1);
    return true;
}

void StartServer() {
    wchar_t path[kPathCapacity] = {};
    if (!ServerPathNextToProgram(path)) return;
    // Not waited for and not checked: the launcher's work ends here.
    ::ShellExecuteW(nullptr, L"open", path, nullptr, nullptr, SW_HIDE);
    platform::DebugOutputW(path);
    platform::DebugOutputW(L"Create Server /n");
}

}  // namespace

BEGIN_MESSAGE_MAP(CSkyletServerLauncherDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_WINDOWPOSCHANGING()
END_MESSAGE_MAP()

CSkyletServerLauncherDlg::CSkyletServerLauncherDlg(CWnd* parent)
    : CDialog(IDD_SKYLETSERVERLAUNCHER_DIALOG, parent), m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME)) {}

CSkyletServerLauncherDlg::~CSkyletServerLauncherDlg() = default;

void CSkyletServerLauncherDlg::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

BOOL CSkyletServerLauncherDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    AddAboutItemToSystemMenu();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // Not closed on purpose: the handle keeps the mutex alive for as long as
    // this process lives.
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, kExecuteOnceMutexName);
    const DWORD code = ::GetLastError();
    platform::DebugOutputW(L"Create Mutex /n");
    if (mutex == nullptr) {
        // The name is taken by another kind of object, or access is denied:
        // start nothing and stay, hidden, until closed from outside.
        return TRUE;
    }

    platform::DebugOutputW(L"Create Mutex not NULL/n");
    wchar_t text[260];
    std::swprintf(text, sizeof(text) / sizeof(text[0]), L"Create Mutex failed, error code = %d\n",
                  static_cast<int>(code));
    platform::DebugOutputW(text);

    if (code == ERROR_ALREADY_EXISTS) {
        platform::DebugOutputW(L"Create Mutex exit 0 /n");
        ::ReleaseMutex(mutex);  // not owned: changes nothing
        platform::DebugOutputW(L"Create Mutex exit 0-1 /n");
        platform::EndProcess(0);
    }

    ::ReleaseMutex(mutex);  // not owned: changes nothing
    StartServer();
    platform::EndProcess(0);
}

void CSkyletServerLauncherDlg::AddAboutItemToSystemMenu() {
    static_assert((IDM_ABOUTBOX & 0xFFF0) == IDM_ABOUTBOX, "system commands keep the low four bits free");
    CMenu* systemMenu = GetSystemMenu(FALSE);
    if (systemMenu == nullptr) return;
    CString aboutText;
    aboutText.LoadString(IDS_ABOUTBOX);
    if (aboutText.IsEmpty()) return;
    systemMenu->AppendMenu(MF_SEPARATOR);
    systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutText);
}

void CSkyletServerLauncherDlg::OnSysCommand(UINT id, LPARAM lParam) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}

void CSkyletServerLauncherDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int iconWidth = ::GetSystemMetrics(SM_CXICON);
    const int iconHeight = ::GetSystemMetrics(SM_CYICON);
    RECT client;
    GetClientRect(&client);
    const int x = (client.right - client.left - iconWidth + 1) / 2;
    const int y = (client.bottom - client.top - iconHeight + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CSkyletServerLauncherDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CSkyletServerLauncherDlg::OnWindowPosChanging(WINDOWPOS* windowPos) {
    // Neither the template's visible style nor the modal loop may show it.
    windowPos->flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
    CDialog::OnWindowPosChanging(windowPos);
}
