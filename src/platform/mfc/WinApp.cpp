/*
 * Implements the application side of the layer: the root message map and command dispatch, the map
 * lookup, the application object's lifetime and message loop, and the Afx accessors. Constructing
 * a CWinApp makes it the current application in g_app and remembers the one before it. AfxWinMain
 * then drives that object through InitInstance, Run and ExitInstance. The accessors read g_app and
 * the optional resource module, falling back to the program's own module.
 */
#include "platform/mfc/WinApp.h"

#include "platform/mfc/Wnd.h"

namespace {

CWinApp* g_app = nullptr;
// Null until AfxSetResourceHandle; while null, resources come from the instance handle.
HINSTANCE g_resourceHandle = nullptr;

std::wstring ProgramBaseName() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path, length);
    // For "C:\Tools\app.exe" this keeps "app.exe", then drops ".exe". With no separator, npos + 1
    // wraps to 0 and the whole name is kept.
    name = name.substr(name.find_last_of(L"\\/") + 1);
    const size_t dot = name.find_last_of(L'.');
    // dot > 0 leaves a name that only starts with a dot, such as ".app", whole.
    if (dot != std::wstring::npos && dot > 0) name.erase(dot);
    return name;
}

}  // namespace

// ---- CCmdTarget -------------------------------------------------------------

const ::mfc::MessageMap* CCmdTarget::GetThisMessageMap() {
    // The root map has only the terminator and a null base, so every lookup ends here.
    static const ::mfc::MessageMapEntry entries[] = {{0, 0, nullptr}};
    static const ::mfc::MessageMap map = {nullptr, entries};
    return &map;
}

const ::mfc::MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT id) {
    const ::mfc::MessageMapEntry* entry = ::mfc::FindMessageEntry(GetMessageMap(), WM_COMMAND, id);
    if (entry == nullptr) return FALSE;
    // The id goes in the low word, as in a real WM_COMMAND; lParam 0 means no control sent it.
    entry->thunk(*this, MAKEWPARAM(id, 0), 0);
    return TRUE;
}

namespace mfc {

const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT commandId) {
    for (; map != nullptr; map = map->base) {
        // Stops at the message-0 terminator. Derived maps are searched first, so their entries
        // win.
        for (const MessageMapEntry* entry = map->entries; entry->message != 0; ++entry) {
            if (entry->message != message) continue;
            if (message == WM_COMMAND && entry->commandId != commandId) continue;
            return entry;
        }
    }
    return nullptr;
}

}  // namespace mfc

// ---- CWinApp ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(const wchar_t* appName)
    : appName_(appName ? appName : ProgramBaseName()), previous_(g_app) {
    // Points into appName_, so it is valid only while this object lives.
    m_pszAppName = appName_.c_str();
    m_hInstance = ::GetModuleHandleW(nullptr);
    g_app = this;
}

CWinApp::~CWinApp() {
    // Only the current application hands the slot back to the one made before it.
    if (g_app == this) g_app = previous_;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
    MSG message;
    BOOL got;
    while ((got = ::GetMessageW(&message, nullptr, 0, 0)) != 0) {
        // -1 means GetMessageW failed; the loop ends without a WM_QUIT.
        if (got == -1) break;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // Only a WM_QUIT supplies the code, its wParam from PostQuitMessage. After an error, exitCode_
    // keeps its earlier value.
    if (got == 0) exitCode_ = static_cast<int>(message.wParam);
    return ExitInstance();
}

int CWinApp::ExitInstance() { return exitCode_; }

void CWinApp::SetRegistryKey(const wchar_t* key) {
    registryKey_ = key ? key : L"";
    profileName_ = appName_;
    m_pszRegistryKey = registryKey_.c_str();
    m_pszProfileName = profileName_.c_str();
}

HICON CWinApp::LoadIcon(UINT id) const {
    return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id));
}

void CWinApp::OnHelp() {}

// ---- Afx functions -----------------------------------------------------------

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle() {
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : ::GetModuleHandleW(nullptr);
}

HINSTANCE AfxGetResourceHandle() {
    return g_resourceHandle ? g_resourceHandle : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE module) { g_resourceHandle = module; }

void AfxEnableControlContainer() {}

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return -1;
    if (instance) app->m_hInstance = instance;
    app->m_nCmdShow = showCommand;
    // Run is skipped, so unless ExitInstance is overridden the result is exitCode_'s initial 0.
    if (!app->InitInstance()) return app->ExitInstance();
    return app->Run();
}
