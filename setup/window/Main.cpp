/*
 * Runs the main window's life. The constructor builds the form, picks the language from the
 * version file, starts GDI+ and the driver set-up, and reads the mode from the command line. It
 * then creates the setup objects and fills the list. A run reports back through three private
 * messages, which Dispatch routes to handlers that ask the final questions and close the window.
 * CloseQuery keeps the window open while a run is busy unless the run itself asked to close. The
 * destructor waits for the run's worker before the list and the setup objects go.
 */
#include "setup/window/Main.h"

#include <objidl.h>
#include <gdiplus.h>
#include <shellapi.h>

#include <cwchar>
#include <vector>

#include "platform/Assert.h"
#include "platform/Seams.h"
#include "setup/engine/SetupHelper.h"
#include "setup/engine/SetupManager.h"
#include "setup/engine/Suite.h"
#include "setup/window/PopupMsg.h"
#include "system/Helper.h"
#include "system/IniAccess.h"

TMainForm* MainForm = nullptr;

namespace {

Gdiplus::GdiplusStartupInput gdiplusStartupInput;
ULONG_PTR gdiplusToken = 0;

// GDI+ stays started for the life of the process; a second window (the
// tests make several) uses the same start.
void StartGdiPlus() {
    // A non-zero token marks GDI+ as started; StopGdiPlus sets it back to 0, so a later window
    // starts it again.
    if (gdiplusToken != 0) return;
    gdiplusStartupInput.GdiplusVersion = 1;
    gdiplusStartupInput.DebugEventCallback = nullptr;
    gdiplusStartupInput.SuppressBackgroundThread = FALSE;
    gdiplusStartupInput.SuppressExternalCodecs = FALSE;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusStartupInput, nullptr);
}

}  // namespace

void StopGdiPlus() {
    if (gdiplusToken == 0) return;
    Gdiplus::GdiplusShutdown(gdiplusToken);
    gdiplusToken = 0;
}

namespace {

void SelectLanguageFromVersionFile() {
    int id = 0;
    if (ParseLangId(ReadVersionIni(L"common", L"langid"), &id)) SelectLangID(id);
}

std::vector<UnicodeString> CommandLineArguments() {
    std::vector<UnicodeString> arguments;
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (split == nullptr) return arguments;
    // Index 0 is the program path and is skipped; a failed split gives no arguments.
    for (int i = 1; i < count; ++i) arguments.emplace_back(split[i]);
    LocalFree(split);
    return arguments;
}

UnicodeString LowerAsciiLetters(UnicodeString text) {
    for (wchar_t& c : text) {
        // Only ASCII capitals change, which is enough to match "-U" and "-S"; all other characters
        // are kept as they are.
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

// The message box takes texts in the system's ANSI code page.
AnsiString ToAnsi(const UnicodeString& text) {
    if (text.empty()) return AnsiString();
    const int length = static_cast<int>(text.size());
    // The first call only measures. With an explicit length no terminator is counted, so the
    // string holds exactly the converted characters.
    const int needed = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return AnsiString();
    AnsiString result(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), length, &result[0], needed, nullptr, nullptr);
    return result;
}

// SetMessage and ShowModal of the one message box; 0 when there is none.
int AskMessageBox(const UnicodeString& title, const UnicodeString& message, int mode) {
    if (MsgDlg == nullptr) return 0;
    MsgDlg->SetMessage(ToAnsi(title), ToAnsi(message), mode);
    return MsgDlg->ShowModal();
}

}  // namespace

bool ParseLangId(const UnicodeString& text, int* id) {
    if (text.empty()) return false;
    *id = static_cast<int>(std::wcstol(text.c_str(), nullptr, 16) & 0xFFFF);
    return true;
}

TMainForm::TMainForm(TComponent* Owner) : TForm(Owner) {
    BuildForm();
    SelectLanguageFromVersionFile();
    StartGdiPlus();
    StartDriverSetup();
    const bool res = ParseCommandLine();
    VQ_ASSERT(res);
    m_SetupManager = std::make_unique<CSetupManager>();
    m_SetupHelper = std::make_unique<CSetupHelper>();
    LoadAppList();
}

TMainForm::~TMainForm() {
    // The worker uses the catalogue and the finishing object to its end.
    WaitForRun();
    // The platform form destroys the windows after this object is gone; the
    // list's window procedure, replaced in uninstall mode, calls into it, so
    // the list goes first, whatever way the window was closed.
    FreeAppListView();
    StartPcaService();
    m_SetupHelper.reset();
    m_SetupManager.reset();
}

void TMainForm::ApplyArguments(int count, const UnicodeString* arguments) {
    m_bHasArgs = false;
    m_bUninstall = false;
    m_bSilent = false;
    for (int i = 0; i < count; ++i) {
        // Any argument, recognised or not, marks the start as having arguments. Flags are only
        // ever set, so "-u -s" and "-s -u" both give a silent uninstall.
        m_bHasArgs = true;
        const UnicodeString argument = LowerAsciiLetters(arguments[i]);
        if (argument == L"-u") {
            m_bUninstall = true;
        } else if (argument == L"-s") {
            m_bUninstall = true;
            m_bSilent = true;
        }
    }
    // With no argument at all, the start is a silent uninstall.
    if (count == 0) {
        m_bUninstall = true;
        m_bSilent = true;
    }
}

bool TMainForm::ParseCommandLine() {
    const std::vector<UnicodeString> arguments = CommandLineArguments();
    ApplyArguments(static_cast<int>(arguments.size()), arguments.data());
    // The installers may broadcast messages; this thread keeps answering.
    if (m_hDriverThread) Application->WaitFor(m_hDriverThread.get(), INFINITE);
    return true;
}

void TMainForm::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_SETUP_CLOSE:
        OnSetupClose(Message);
        return;
    case WM_SETUP_COMPELETE:
        OnSetupComplete(Message);
        return;
    case WM_SETUP_APP_RUNNING:
        OnSetupAppRunning(Message);
        return;
    default:
        TForm::Dispatch(Message);
    }
}

void TMainForm::OnSetupClose(TMessage&) {
    FreeAppListView();
    CloseForRun();
}

void TMainForm::OnSetupComplete(TMessage&) {
    platform::DebugOutputW(L"m_bSilent");
    if (m_bSilent) return;
    // After a failed run the message must not claim that all went.
    const wchar_t* finish = m_bUninstall ? (m_bRunSucceeded ? L"UninstallFinish" : L"UninstallIncomplete")
                                         : (m_bRunSucceeded ? L"InstallFinish" : L"InstallIncomplete");
    AskMessageBox(GetLangText(L"MissionComplete"), GetLangText(finish), 0);
    const UnicodeString question = GetLangText(L"RebootTips1") + L"\n" + GetLangText(L"RebootTips2");
    // The run restarts the computer once the package setup program is done.
    m_bRestartAsked = AskMessageBox(GetLangText(L"RebootTitle"), question, 1) == 1;
    // The message is sent, not posted: OnSetupClose has freed the list and asked the window to
    // close before this handler returns.
    SendMessageW(Handle(), WM_SETUP_CLOSE, 0, 0);
}

void TMainForm::OnSetupAppRunning(TMessage&) {
    if (!m_bSilent) AskMessageBox(GetLangText(L"Error"), GetLangText(L"TryAgainMessage"), 0);
    // Setting the flag first lets CloseQuery accept the WM_CLOSE below even while the run is busy.
    m_bCloseForRun = true;
    SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

void TMainForm::WaitForRun() {
    if (!m_hRunThread) return;
    // The worker's synchronous updates and reports need this thread.
    Application->WaitFor(m_hRunThread.get(), INFINITE);
    // Forgetting the handle makes the destructor's call return at once after RunSetupProgram has
    // already waited.
    m_hRunThread.reset();
}

bool TMainForm::CloseQuery() {
    if (m_bBusy && !m_bCloseForRun) return false;
    return TForm::CloseQuery();
}

void TMainForm::CloseForRun() {
    m_bCloseForRun = true;
    Close();
}

void TMainForm::FreeAppListView() {
    TListView* list = AppListView;
    // The member is cleared before the delete, so a second call (the close button, then the
    // destructor) deletes nothing.
    AppListView = nullptr;
    delete list;
}

// ---- the window frame: its buttons and the dragging of the borderless window

void TMainForm::CloseClick(TObject*) {
    FreeAppListView();
    Close();
}

void TMainForm::LeaveClick(TObject*) { Leave(); }

void TMainForm::Leave() {
    FreeAppListView();
    Close();
}

void TMainForm::MinimizeClick(TObject*) { Minimize(); }

void TMainForm::Minimize() { ShowWindow(Handle(), SW_SHOWMINIMIZED); }

void TMainForm::FormMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    // Screen positions are used, not the event's client X and Y, because the client point moves
    // with the window. A cursor going from (500,300) to (520,310) moves a window at (100,80) to
    // (120,90).
    m_DragStartCursor = Mouse->CursorPos();
    m_DragStartPos = TPoint(Left(), Top());
    m_bDragging = true;
}

void TMainForm::FormMouseMove(TObject*, TShiftState, int, int) {
    if (!m_bDragging) return;
    const TPoint cursor = Mouse->CursorPos();
    SetLeft(m_DragStartPos.x + (cursor.x - m_DragStartCursor.x));
    SetTop(m_DragStartPos.y + (cursor.y - m_DragStartCursor.y));
}

void TMainForm::FormMouseUp(TObject*, TMouseButton, TShiftState, int, int) { m_bDragging = false; }

void TMainForm::BuildForm() {
    SetName(L"MainForm");
    // Without a border the window has no caption bar, so the mouse handlers set below do the
    // dragging.
    SetBorderStyle(bsNone);
    SetBorderIcons(TBorderIcons{biMinimize, biMaximize});
    SetCaption(L"Korvane 3 Setup");
    SetClientWidth(556);
    SetClientHeight(538);
    SetColor(clBtnFace);
    Font()->SetName(L"Tahoma");
    Font()->SetHeight(-11);
    OnCreate = TNotifyEvent(this, &TMainForm::FormCreate);
    OnMouseDown = TMouseEvent(this, &TMainForm::FormMouseDown);
    OnMouseMove = TMouseMoveEvent(this, &TMainForm::FormMouseMove);
    OnMouseUp = TMouseEvent(this, &TMainForm::FormMouseUp);

    AppListView = new TListView(this);
    AppListView->SetName(L"AppListView");
    AppListView->SetParent(this);
    AppListView->SetCheckboxes(true);
    AppListView->SetViewStyle(vsReport);
    AppListView->SetReadOnly(true);
    AppListView->SetColumnClick(false);
    for (const wchar_t* caption : suite::kListColumnCaptionKeys) AppListView->Columns()->Add()->SetCaption(caption);
}
