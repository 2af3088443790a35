#include "platform/mfc/Wnd.h"

#include "platform/mfc/WinApp.h"

// ---- CMenu ------------------------------------------------------------------

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idNewItem, const wchar_t* newItem) {
    return ::AppendMenuW(m_hMenu, flags, idNewItem, newItem);
}

// ---- CPaintDC ---------------------------------------------------------------

CPaintDC::CPaintDC(CWnd* window) : m_ps(), window_(window->m_hWnd) {
    m_hDC = ::BeginPaint(window_, &m_ps);
}

CPaintDC::~CPaintDC() { ::EndPaint(window_, &m_ps); }

// ---- CWnd -------------------------------------------------------------------

CMenu* CWnd::GetSystemMenu(BOOL revert) {
    const HMENU menu = ::GetSystemMenu(m_hWnd, revert);
    systemMenu_.m_hMenu = revert ? nullptr : menu;
    return systemMenu_.m_hMenu ? &systemMenu_ : nullptr;
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
    return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL,
                                                  reinterpret_cast<LPARAM>(icon)));
}

LRESULT CWnd::Default() {
    return ::CallWindowProcW(superProc_, m_hWnd, current_.message, current_.wParam, current_.lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Commands are menu items, accelerators and button clicks (notification
    // codes 0 and 1); other control notifications are not commands.
    const bool isCommand = message == WM_COMMAND && HIWORD(wParam) <= 1;
    if (message != WM_COMMAND || isCommand) {
        const UINT commandId = isCommand ? LOWORD(wParam) : 0;
        if (const ::mfc::MessageMapEntry* entry = ::mfc::FindMessageEntry(GetMessageMap(), message, commandId)) {
            return entry->thunk(*this, wParam, lParam);
        }
    }
    if (isCommand) {
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->OnCmdMsg(LOWORD(wParam))) return 0;
    }
    return Default();
}

void CWnd::SubclassAttach(HWND window) {
    m_hWnd = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    superProc_ = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StaticWindowProc)));
}

LRESULT CALLBACK CWnd::StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* self = reinterpret_cast<CWnd*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);

    // Handlers may send messages to their own window: keep the outer one.
    const CurrentMessage outer = self->current_;
    self->current_ = {message, wParam, lParam};
    const LRESULT result = self->WindowProc(message, wParam, lParam);
    self->current_ = outer;

    if (message == WM_NCDESTROY) {
        // The window is gone; the object outlives it (a dialog on the stack).
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(self->superProc_));
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->m_hWnd = nullptr;
        self->superProc_ = nullptr;
        self->systemMenu_.m_hMenu = nullptr;
    }
    return result;
}

// ---- CDialog ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDHelp(templateId), m_pParentWnd(parent) {}

INT_PTR CDialog::DoModal() {
    const HINSTANCE module = AfxGetResourceHandle();
    const HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(m_nIDHelp), RT_DIALOG);
    if (resource == nullptr) return -1;
    const HGLOBAL loaded = ::LoadResource(module, resource);
    const void* dialogTemplate = loaded ? ::LockResource(loaded) : nullptr;
    if (dialogTemplate == nullptr) return -1;
    return ::DialogBoxIndirectParamW(module, static_cast<const DLGTEMPLATE*>(dialogTemplate), OwnerWindow(),
                                     &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

HWND CDialog::OwnerWindow() const {
    if (m_pParentWnd != nullptr) return m_pParentWnd->m_hWnd;
    // Without a parent a dialog belongs to the main window, unless it is it.
    const CWnd* mainWindow = AfxGetMainWnd();
    if (mainWindow != nullptr && mainWindow != this) return mainWindow->m_hWnd;
    return nullptr;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    // Only the first message of our own goes here; from then on the window's
    // messages reach the message map through the subclassed procedure, and
    // this procedure leaves everything to the default dialog processing.
    if (message != WM_INITDIALOG) return FALSE;
    CDialog* self = reinterpret_cast<CDialog*>(lParam);
    self->SubclassAttach(window);
    return self->OnInitDialog();
}
