/*
 * Implements forms, the application object and the screen and mouse globals on top of Win32. A
 * form's window styles come from its border style and icons, and changing either remakes the
 * window while keeping the client size. Close and WM_CLOSE go through CloseQuery and OnClose.
 * ShowModal runs its own GetMessage loop while the thread's other windows are disabled, and it
 * ends when ModalResult is set and CloseModal agrees. TApplication owns the forms, tracks the main
 * form and runs the main loop until Terminate or a quit message sets terminated_.
 */
#include "platform/vcl/Forms.h"

#include <objbase.h>

#include <vector>

#include "platform/Seams.h"

namespace {

// The objects that the Application, Screen and Mouse pointers point at; the unnamed namespace
// keeps them private to this file.
TApplication theApplication;
TScreen theScreen;
TMouse theMouse;

// Carries the window to skip into the enumeration callback and gathers the results through its
// LPARAM.
struct WindowSearch {
    HWND except;
    std::vector<HWND> found;
};

// Returning TRUE keeps EnumThreadWindows going, so each window of the thread is looked at.
BOOL CALLBACK CollectEnabledWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    if (window != search->except && IsWindowVisible(window) && IsWindowEnabled(window)) {
        search->found.push_back(window);
    }
    return TRUE;
}

// Every top-level window of the calling thread that is visible and enabled,
// except `except`: what a modal loop disables.
std::vector<HWND> EnabledWindowsOfThread(HWND except) {
    WindowSearch search{except, {}};
    EnumThreadWindows(GetCurrentThreadId(), CollectEnabledWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Disables the windows for its lifetime (the windows that are gone by then
// are skipped).
class DisabledWindows {
public:
    // Windows that are already disabled are not collected, so the destructor re-enables only the
    // windows this object disabled.
    explicit DisabledWindows(HWND except) : windows_(EnabledWindowsOfThread(except)) {
        for (HWND window : windows_) EnableWindow(window, FALSE);
    }
    ~DisabledWindows() {
        for (HWND window : windows_) {
            if (IsWindow(window)) EnableWindow(window, TRUE);
        }
    }
    DisabledWindows(const DisabledWindows&) = delete;
    DisabledWindows& operator=(const DisabledWindows&) = delete;

private:
    std::vector<HWND> windows_;
};

}  // namespace

// Constant-initialised, so code that runs during static initialisation finds them.
TApplication* Application = &theApplication;
TScreen* Screen = &theScreen;
TMouse* Mouse = &theMouse;

// ---------------------------------------------------------------- TCustomForm

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
    SetVisible(false);
    SetColor(clBtnFace);
    // The main thread's forms take calls from other threads.
    TThread::PrepareSynchronize();
}

TCustomForm::~TCustomForm() {
    Application->FormGone(this);
    // The window goes while the form is still whole, so that its last
    // messages meet the form's own handling.
    DestroyHandle();
}

void TCustomForm::AfterConstruction() {
    // created_ makes OnCreate run once, although AdoptForm, Show and ShowModal all call this.
    if (created_) return;
    created_ = true;
    DoCreate();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
    if (value == borderStyle_) return;
    // The client size is read before the change because FrameSize depends on the style. Example:
    // Width 316 with a 16-pixel sizeable frame gives client 300; with a new 2-pixel frame, Width
    // becomes 302 and ClientWidth stays 300.
    const int clientWidth = ClientWidth();
    const int clientHeight = ClientHeight();
    borderStyle_ = value;
    RecreateWindow();
    SetClientWidth(clientWidth);
    SetClientHeight(clientHeight);
}

void TCustomForm::SetBorderIcons(TBorderIcons value) {
    if (value == borderIcons_) return;
    borderIcons_ = value;
    RecreateWindow();
}

void TCustomForm::RecreateWindow() {
    // Without a window there is nothing to remake; a later Handle() call makes a window with the
    // new styles.
    if (!HandleAllocated()) return;
    DestroyHandle();
    Handle();
}

SIZE TCustomForm::FrameSize() const {
    TCreateParams params;
    if (HandleAllocated()) {
        const HWND window = const_cast<TCustomForm*>(this)->Handle();
        params.Style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
        params.ExStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
        RECT frame = {0, 0, 0, 0};
        // AdjustWindowRectEx grows an empty client rectangle by the frame, so its extent is the
        // frame's total: a rectangle from -8 to 8 gives 16.
        AdjustWindowRectEx(&frame, params.Style, FALSE, params.ExStyle);
        return SIZE{frame.right - frame.left, frame.bottom - frame.top};
    }
    // Only the form's own style bits: a descendant's CreateParams may ask
    // other windows for their handles.
    const_cast<TCustomForm*>(this)->TCustomForm::CreateParams(params);
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRectEx(&frame, params.Style, FALSE, params.ExStyle);
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

int TCustomForm::ClientWidth() const { return Width() - FrameSize().cx; }
int TCustomForm::ClientHeight() const { return Height() - FrameSize().cy; }
void TCustomForm::SetClientWidth(int value) { SetWidth(value + FrameSize().cx); }
void TCustomForm::SetClientHeight(int value) { SetHeight(value + FrameSize().cy); }

void TCustomForm::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    // A form placed inside another control keeps TWinControl's child styles; the border and icons
    // apply only to top-level forms.
    if (Parent() != nullptr) return;
    // The window starts hidden; VisibleChanged shows it through ShowWindow.
    params.Style &= ~static_cast<DWORD>(WS_VISIBLE);
    switch (borderStyle_) {
    case bsNone:
        break;
    case bsSingle:
        params.Style |= WS_CAPTION | WS_BORDER;
        break;
    case bsSizeable:
        params.Style |= WS_CAPTION | WS_THICKFRAME;
        break;
    case bsDialog:
        params.Style |= WS_CAPTION | DS_MODALFRAME;
        params.ExStyle |= WS_EX_DLGMODALFRAME;
        break;
    case bsToolWindow:
        params.Style |= WS_CAPTION | WS_BORDER;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    // The icon bits are added for every border style, bsNone included.
    if (borderIcons_.Contains(biSystemMenu)) params.Style |= WS_SYSMENU;
    if (borderIcons_.Contains(biMinimize)) params.Style |= WS_MINIMIZEBOX;
    if (borderIcons_.Contains(biMaximize)) params.Style |= WS_MAXIMIZEBOX;
}

void TCustomForm::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_CLOSE:
        // Closing is the form's decision; the window stays.
        Close();
        // Not passing the message on keeps the default handling from destroying the window.
        message.Result = 0;
        return;
    case WM_WINDOWPOSCHANGED:
        TWinControl::WndProc(message);
        // The base handling runs first; then the window's screen rectangle is copied into the
        // form's bounds.
        TakeBoundsFromWindow();
        return;
    default:
        TWinControl::WndProc(message);
        return;
    }
}

void TCustomForm::TakeBoundsFromWindow() {
    // A minimised window's rectangle does not describe its normal place, and a child form keeps
    // its parent-relative bounds.
    if (!HandleAllocated() || Parent() != nullptr || IsIconic(Handle())) return;
    RECT place = {};
    GetWindowRect(Handle(), &place);
    // The flag makes BoundsChanged skip the base handling for this one change.
    takingBounds_ = true;
    SetBounds(place.left, place.top, place.right - place.left, place.bottom - place.top);
    takingBounds_ = false;
}

void TCustomForm::BoundsChanged(const TRect& oldBounds) {
    // The window moved by itself (dragged, or moved by the system): nothing to pass on.
    if (takingBounds_) return;
    TWinControl::BoundsChanged(oldBounds);
}

void TCustomForm::VisibleChanged() {
    if (Visible()) {
        // Showing goes through Handle(), which makes the window if needed; hiding never creates
        // one.
        ShowWindow(Handle(), SW_SHOW);
    } else if (HandleAllocated()) {
        ShowWindow(Handle(), SW_HIDE);
    }
}

void TCustomForm::Show() {
    // OnCreate runs before the window first appears.
    AfterConstruction();
    SetVisible(true);
    BringToFront();
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::SetModalResult(TModalResult value) {
    modalResult_ = value;
    // A loop asleep in GetMessage would not look again by itself.
    if (modal_ && value != mrNone && HandleAllocated()) {
        // WM_NULL does nothing by itself; it only makes ShowModal's GetMessage return so the loop
        // checks modalResult_ again.
        PostMessageW(Handle(), WM_NULL, 0, 0);
    }
}

TModalResult TCustomForm::ShowModal() {
    // modal_ stops a second ShowModal while the form's own loop is running.
    if (Visible() || modal_) {
        throw EInvalidOperation(L"Cannot make a visible window modal");
    }
    AfterConstruction();
    if (GetCapture() != nullptr) ReleaseCapture();
    modalResult_ = mrNone;
    modal_ = true;
    {
        const HWND window = Handle();
        // The form's own window is left out by its handle, so it stays enabled; the others stay
        // disabled until the block ends.
        DisabledWindows others(window);
        Show();
        SetActiveWindow(window);
        while (modalResult_ == mrNone) {
            MSG message;
            const BOOL got = GetMessageW(&message, nullptr, 0, 0);
            // GetMessage returns 0 for WM_QUIT and -1 on error; both end the loop with mrCancel.
            if (got == 0 || got == -1) {
                // The program is ending: leave the quit message for the loops outside.
                if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
                // This also stops Run's loop, which checks terminated_.
                Application->terminated_ = true;
                modalResult_ = mrCancel;
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
            // The window can be destroyed while a message is dispatched; the loop then ends with
            // mrCancel.
            if (!HandleAllocated()) {
                modalResult_ = mrCancel;
            } else if (modalResult_ != mrNone && !CloseModal()) {
                modalResult_ = mrNone;
            }
        }
        // Enabled again before the form hides, so that activation returns to them.
    }
    modal_ = false;
    Hide();
    return modalResult_;
}

bool TCustomForm::CloseModal() {
    // Unlike Close, this leaves the hiding to ShowModal after the loop.
    if (!CloseQuery()) return false;
    TCloseAction action = caHide;
    OnClose(this, action);
    return action != caNone;
}

void TCustomForm::Close() {
    if (modal_) {
        // The modal loop sees the result and runs CloseQuery and OnClose there.
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    OnClose(this, action);
    if (action == caNone) return;
    Hide();
    // Closing the main form ends the program's message loop.
    if (Application->MainForm() == this) Application->Terminate();
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    OnCloseQuery(this, canClose);
    return canClose;
}

TCustomForm* GetParentForm(TControl* control) {
    if (control == nullptr) return nullptr;
    while (control->Parent() != nullptr) {
        control = control->Parent();
    }
    return dynamic_cast<TCustomForm*>(control);
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
    // The forms go while the application is still whole (they tell it).
    while (ComponentCount() > 0) {
        // Each destroyed form leaves the list, so the count falls; taking the last index each time
        // keeps the index valid.
        delete Components(ComponentCount() - 1);
    }
    if (comStarted_) CoUninitialize();
}

void TApplication::Initialize() {
    if (!comStarted_) {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // SUCCEEDED also counts S_FALSE, which needs a matching CoUninitialize as well; a failure,
        // such as a different apartment mode, leaves comStarted_ false.
        comStarted_ = SUCCEEDED(result);
    }
    TThread::PrepareSynchronize();
}

void TApplication::AdoptForm(TCustomForm* form) {
    form->AfterConstruction();
    // The first adopted form becomes the main form; FormGone clears it when that form is
    // destroyed.
    if (mainForm_ == nullptr) mainForm_ = form;
}

void TApplication::FormGone(TCustomForm* form) {
    if (mainForm_ == form) mainForm_ = nullptr;
}

bool TApplication::HandleMessage(const MSG& message) {
    // The quit message is not dispatched; it only marks the program as ended.
    if (message.message == WM_QUIT) {
        terminated_ = true;
        return false;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
    return true;
}

void TApplication::Run() {
    if (mainForm_ == nullptr) return;
    mainForm_->Show();
    while (!terminated_) {
        MSG message;
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // On an error the loop simply stops. A 0 return means WM_QUIT was taken, so the message is
        // set to WM_QUIT and HandleMessage sets terminated_.
        if (got == -1) {
            terminated_ = true;
            break;
        }
        if (got == 0) message.message = WM_QUIT;
        HandleMessage(message);
    }
}

void TApplication::Terminate() {
    terminated_ = true;
    // PostQuitMessage posts only to the calling thread's queue, so another thread posts WM_QUIT to
    // the main thread by its id.
    if (GetCurrentThreadId() == TThread::MainThreadID()) {
        PostQuitMessage(0);
    } else {
        PostThreadMessageW(TThread::MainThreadID(), WM_QUIT, 0, 0);
    }
}

void TApplication::ProcessMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Stops at a quit message and leaves the rest queued.
        if (!HandleMessage(message)) return;
    }
}

DWORD TApplication::WaitFor(HANDLE object, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD left = INFINITE;
        if (milliseconds != INFINITE) {
            // Unsigned subtraction stays right across a GetTickCount wraparound. With a 5000 ms
            // limit and 1200 spent, 3800 remain; once spent reaches the limit, the wait is 0.
            const DWORD spent = GetTickCount() - start;
            left = spent >= milliseconds ? 0 : milliseconds - spent;
        }
        const DWORD result = MsgWaitForMultipleObjects(1, &object, FALSE, left, QS_ALLINPUT);
        // WAIT_OBJECT_0 + 1 means input arrived rather than the object; every other result ends
        // the wait.
        if (result != WAIT_OBJECT_0 + 1) return result;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            HandleMessage(message);
        }
    }
}

void TApplication::ShowException(const Exception* exception) {
    // A null exception shows an empty message.
    const UnicodeString text = exception != nullptr ? exception->Message() : UnicodeString();
    platform::ShowMessageBoxW(nullptr, text.c_str(), Title().c_str(), MB_OK | MB_ICONSTOP);
}

UnicodeString TApplication::ExeName() const {
    // The name is cut when it does not fit, so grow until it does.
    UnicodeString name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &name[0], static_cast<DWORD>(name.size()));
        if (length == 0) return UnicodeString();
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        // Once the buffer reaches 32768 characters it stops growing and returns empty.
        if (name.size() >= 32768) return UnicodeString();
        name.resize(name.size() * 2);
    }
}

UnicodeString TApplication::Title() const {
    const UnicodeString name = ExeName();
    // The length of the directory part is where the file name starts, so C:\App\tool.exe gives
    // tool.
    const size_t start = ExtractFilePath(name).size();
    UnicodeString file = name.substr(start);
    // Only the last dot is cut, so a.b.exe gives a.b; a name without a dot stays whole.
    const size_t dot = file.find_last_of(L'.');
    if (dot != UnicodeString::npos) file.resize(dot);
    return file;
}

// ---------------------------------------------------------------- TScreen, TMouse

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

TPoint TMouse::CursorPos() const {
    POINT position = {};
    GetCursorPos(&position);
    return TPoint(position);
}
