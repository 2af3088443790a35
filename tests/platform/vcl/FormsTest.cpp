/*
 * Exercises the forms layer of the VCL port on live Win32 windows. It covers the executable name,
 * GetParentForm, CreateForm with OnCreate and main-form bookkeeping, and border styles and icons
 * as window styles around a fixed client size. It also covers closing through CloseQuery and
 * OnClose, a full Run scenario in which ShowModal runs its own loop, Synchronize with WaitFor and
 * ProcessMessages, exception display and conversion, FloatToStr formatting, and Screen and Mouse.
 * The tests share the global Application, so any test that creates forms through it deletes them
 * again, leaving ComponentCount at 0 and MainForm null. Watchdog threads make a stuck message loop
 * end within seconds instead of hanging the run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"
#include "support/TestSupport.h"

namespace {

TEST(TApplication, ExeNameIsTheFullPathOfTheRunningProgram) {
    ASSERT_NE(nullptr, Application);
    // ExeName is read once in the normal folder and once with a temporary folder as the current
    // directory. The directory is restored before any ASSERT can return early, so a failing check
    // cannot leave the process in the temporary folder.
    const UnicodeString before = Application->ExeName();
    // Not taken from the current folder.
    testsupport::TempDir elsewhere;
    wchar_t saved[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, saved);
    SetCurrentDirectoryW(testsupport::Widen(elsewhere.path()).c_str());
    const UnicodeString name = Application->ExeName();
    SetCurrentDirectoryW(saved);

    EXPECT_EQ(before, name);
    EXPECT_EQ(testsupport::Widen(testsupport::ProgramFolder()), ExtractFilePath(name));
    // The part after the last backslash must be the test binary's own file name.
    const size_t slash = name.find_last_of(L'\\');
    ASSERT_NE(UnicodeString::npos, slash);
    EXPECT_EQ(L"vcl_tests.exe", name.substr(slash + 1));
    EXPECT_TRUE(testsupport::FileExists(testsupport::Narrow(name)));
}

}  // namespace

namespace {

// ---- GetParentForm: the form at the top of the parent chain, or none

TEST(GetParentForm, FindsTheFormAtTheTopOfTheParentChain) {
    // Owner and parent differ on purpose: inner is owned by the form but parented to the panel, so
    // the lookup must follow parents. The chains are form, panel, inner; a plain control holding a
    // child; a parentless control; and a host control holding a form that holds a child.
    TForm form(nullptr);
    auto* panel = new TCustomControl(&form);
    panel->SetParent(&form);
    auto* inner = new TGraphicControl(&form);
    inner->SetParent(panel);
    TCustomControl formless(nullptr);
    auto* onFormless = new TGraphicControl(&formless);
    onFormless->SetParent(&formless);
    TGraphicControl orphan(nullptr);
    // A form parented to another control is not the top of the chain.
    TCustomControl host(nullptr);
    auto* embedded = new TForm(&host);
    embedded->SetParent(&host);
    auto* onEmbedded = new TGraphicControl(embedded);
    onEmbedded->SetParent(embedded);

    const struct {
        const char* what;
        TControl* control;
        TCustomForm* expected;
    } rows[] = {
        {"the form itself", &form, &form},
        {"a child of the form", panel, &form},
        {"a grandchild of the form", inner, &form},
        {"a control on a control that is no form", onFormless, nullptr},
        {"a control without a parent", &orphan, nullptr},
        {"a control on a form inside a control", onEmbedded, nullptr},
        {"null", nullptr, nullptr},
    };
    // Each row's label is streamed into the failure message, so a failure names its case.
    for (const auto& row : rows) {
        EXPECT_EQ(row.expected, GetParentForm(row.control)) << row.what;
    }
}

TEST(TCustomForm, StartsHiddenWithNoModalResult) {
    TForm form(nullptr);
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(mrNone, form.ModalResult());
    form.SetModalResult(mrOk);
    EXPECT_EQ(mrOk, form.ModalResult());
    // The numeric values matter: the Run scenario below expects "result 2" after the box is
    // closed.
    EXPECT_EQ(1, mrOk);
    EXPECT_EQ(2, mrCancel);
}

}  // namespace

namespace {

// ---- OnCreate runs after the constructor; CreateForm names the form meanwhile

class DescribedForm;
// CreateForm writes the new form into this variable. The constructor copies it, which shows the
// pointer is already set while the constructor body runs.
DescribedForm* describedForm = nullptr;

// A form described in code, as the programs' forms are.
class DescribedForm : public TForm {
public:
    explicit DescribedForm(TComponent* owner) : TForm(owner) {
        referenceDuringConstructor = describedForm;
        SetBorderStyle(bsNone);
        SetCaption(L"Described");
        SetClientWidth(347);
        SetClientHeight(240);
        Font()->SetName(L"Tahoma");
        Font()->SetHeight(-11);
        // OnCreate is assigned here, but it runs only after this constructor has returned. Hence
        // the handler logs "constructed yes".
        OnCreate = TNotifyEvent(this, &DescribedForm::FormCreate);
        // Set last: OnCreate must see it.
        constructed = true;
    }
    void FormCreate(TObject* sender) {
        // "other" is expected even though this form becomes the main form. MainForm is therefore
        // set only after OnCreate has run.
        log.push_back(std::string("OnCreate, constructed ") + (constructed ? "yes" : "no") + ", main form " +
                      (Application->MainForm() == this ? "this" : "other"));
    }

    TForm* referenceDuringConstructor = nullptr;
    bool constructed = false;
    std::vector<std::string> log;
};

class ThrowingForm : public TForm {
public:
    // Throwing from the constructor body makes CreateForm deal with a form that never finished
    // construction.
    explicit ThrowingForm(TComponent* owner) : TForm(owner) { throw Exception(L"no resources"); }
};

TEST(TApplication, CreateFormRunsOnCreateAfterTheConstructorAndMakesTheFirstFormTheMainForm) {
    // The test depends on no earlier test having left a main form behind.
    ASSERT_EQ(nullptr, Application->MainForm());
    Application->CreateForm(describedForm);
    ASSERT_NE(nullptr, describedForm);
    DescribedForm* first = describedForm;
    EXPECT_EQ(first, first->referenceDuringConstructor);
    EXPECT_EQ((std::vector<std::string>{"OnCreate, constructed yes, main form other"}), first->log);
    EXPECT_EQ(first, Application->MainForm());
    EXPECT_EQ(Application, first->Owner());
    // What the description set.
    EXPECT_EQ(347, first->Width());
    EXPECT_EQ(240, first->Height());
    EXPECT_EQ(L"Tahoma", first->Font()->Name());
    // The color was never set in the constructor, so the form's default color shows. CreateForm
    // neither shows the form nor creates its window.
    EXPECT_EQ(clBtnFace, first->Color());
    EXPECT_FALSE(first->Visible());
    EXPECT_FALSE(first->HandleAllocated());

    // OnCreate runs once, also when a creator calls AfterConstruction again.
    first->AfterConstruction();
    EXPECT_EQ(1u, first->log.size());

    // A second form does not replace the main form.
    Application->CreateForm(describedForm);
    DescribedForm* second = describedForm;
    EXPECT_EQ((std::vector<std::string>{"OnCreate, constructed yes, main form other"}), second->log);
    EXPECT_EQ(first, Application->MainForm());

    // The application forgets a main form that is freed.
    delete first;
    EXPECT_EQ(nullptr, Application->MainForm());
    delete second;
    // Both forms were owned by Application. Deleting them empties its component list, which later
    // tests assume.
    EXPECT_EQ(0, Application->ComponentCount());
    describedForm = nullptr;
}

TEST(TApplication, AConstructorThatThrowsLeavesNoFormBehind) {
    // The pointer is set to its own address only to make it non-null; it is never dereferenced.
    // After the throw, CreateForm must have written null into it.
    ThrowingForm* form = reinterpret_cast<ThrowingForm*>(&form);  // anything but null
    EXPECT_THROW(Application->CreateForm(form), Exception);
    EXPECT_EQ(nullptr, form);
    EXPECT_EQ(0, Application->ComponentCount());
    EXPECT_EQ(nullptr, Application->MainForm());
}

// ---- Border styles and icons become window styles; the client size is kept

TEST(TCustomForm, BorderStylesAndIconsBecomeWindowStylesAroundTheClientSize) {
    const DWORD caption = WS_CAPTION;
    // on lists bits that must be set, off lists bits that must be clear, and exOn lists
    // extended-style bits that must be set, for each pairing of border style and icons.
    const struct {
        TFormBorderStyle style;
        TBorderIcons icons;
        DWORD on;
        DWORD off;
        DWORD exOn;
    } rows[] = {
        // Borderless popup: no caption or frame, only what the icons ask.
        {bsNone, {biMinimize, biMaximize}, WS_POPUP | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
         caption | WS_THICKFRAME | WS_SYSMENU | WS_CHILD, 0},
        {bsSingle, {biSystemMenu}, WS_POPUP | caption | WS_SYSMENU, WS_THICKFRAME | WS_MINIMIZEBOX, 0},
        {bsSizeable, {biSystemMenu, biMinimize, biMaximize},
         caption | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0},
        {bsDialog, {biSystemMenu}, caption | DS_MODALFRAME, WS_THICKFRAME, WS_EX_DLGMODALFRAME},
        {bsToolWindow, {}, caption, WS_SYSMENU | WS_THICKFRAME, WS_EX_TOOLWINDOW},
    };
    for (const auto& row : rows) {
        // A fresh form per row keeps styles from carrying over between rows.
        TForm form(nullptr);
        form.SetBorderStyle(row.style);
        form.SetBorderIcons(row.icons);
        form.SetClientWidth(347);
        form.SetClientHeight(240);
        // Handle() creates the window here, after every property is set, and it still stays
        // hidden.
        const HWND window = form.Handle();
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
        const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
        EXPECT_EQ(row.on, style & row.on) << "style " << row.style;
        EXPECT_EQ(0u, style & row.off) << "style " << row.style;
        EXPECT_EQ(row.exOn, exStyle & row.exOn) << "style " << row.style;
        EXPECT_FALSE(IsWindowVisible(window));
        RECT client = {};
        GetClientRect(window, &client);
        // Whatever frame the style adds, the client rect stays 347 by 240. Width must then match
        // the outer window rect, frame included.
        EXPECT_EQ((TRect(0, 0, 347, 240)), TRect(client)) << "style " << row.style;
        EXPECT_EQ(347, form.ClientWidth());
        EXPECT_EQ(240, form.ClientHeight());
        RECT outer = {};
        GetWindowRect(window, &outer);
        EXPECT_EQ(form.Width(), outer.right - outer.left);
    }
}

TEST(TCustomForm, ChangingTheBorderRemakesTheWindowAndKeepsTheClientSize) {
    TForm form(nullptr);
    form.SetClientWidth(200);
    form.SetClientHeight(100);
    // Creating the window first makes the border change apply to a live window.
    form.Handle();
    EXPECT_GT(form.Width(), 200);  // sizeable: a frame around the client area
    form.SetBorderStyle(bsNone);
    ASSERT_TRUE(form.HandleAllocated());
    EXPECT_EQ(0, GetWindowLongPtrW(form.Handle(), GWL_STYLE) & WS_CAPTION);
    // With the frame gone, the outer size shrinks back to the kept client size of 200 by 100.
    EXPECT_EQ(200, form.Width());
    EXPECT_EQ(100, form.Height());
}

// What the message box of the installer asks of its window.
class OwnedToolForm : public TForm {
public:
    OwnedToolForm(TComponent* owner, TWinControl* ownerWindow) : TForm(owner), ownerWindow_(ownerWindow) {
        SetBorderStyle(bsNone);
    }

protected:
    // The base parameters come first, then popup and clipping bits and the tool-window extended
    // style are added. ownerWindow_'s window becomes the owner, and calling its Handle() here
    // creates that window on demand.
    void CreateParams(TCreateParams& params) override {
        TForm::CreateParams(params);
        params.Style |= WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        params.WndParent = ownerWindow_->Handle();
    }

private:
    TWinControl* ownerWindow_;
};

TEST(TCustomForm, ADescendantsCreateParamsMakeAnOwnedToolWindow) {
    TForm main(nullptr);
    OwnedToolForm box(nullptr, &main);
    box.SetClientWidth(50);
    // Setting the client size does not touch the owner window. main gets a handle only when
    // box.Handle() runs CreateParams.
    EXPECT_FALSE(main.HandleAllocated());  // the client size asks nobody else
    const HWND window = box.Handle();
    EXPECT_EQ(main.Handle(), GetWindow(window, GW_OWNER));
    EXPECT_NE(0, GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    // Width equals the client width of 50, because the style set in the constructor is bsNone.
    EXPECT_EQ(50, box.Width());
}

// ---- The bounds follow the window, also when it is moved from outside

TEST(TCustomForm, BoundsFollowTheWindowMovedFromOutside) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(10, 20, 300, 200);
    const HWND window = form.Handle();
    // The window is moved by Win32 directly, to x 110..430 and y 70..280. BoundsRect must report
    // that, and SetLeft(140) must then move the real window while keeping its 320 by 210 size.
    SetWindowPos(window, nullptr, 110, 70, 320, 210, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ((TRect(110, 70, 430, 280)), form.BoundsRect());
    form.SetLeft(140);
    RECT place = {};
    GetWindowRect(window, &place);
    EXPECT_EQ((TRect(140, 70, 460, 280)), TRect(place));
}

// ---- Close asks CloseQuery and OnClose; WM_CLOSE closes without destroying

TEST(TCustomForm, CloseAsksCloseQueryThenOnCloseAndKeepsTheWindow) {
    TForm form(nullptr);
    std::vector<std::string> log;
    bool canClose = false;
    form.OnCloseQuery = [&](TObject*, bool& can) {
        log.push_back("CloseQuery");
        can = canClose;
    };
    form.OnClose = [&](TObject*, TCloseAction& action) {
        log.push_back(action == caHide ? "OnClose caHide" : "OnClose other");
    };
    const HWND window = form.Handle();
    // canClose is still false, so CloseQuery refuses and OnClose is not called. The second request
    // through Close is allowed, and OnClose then sees the default action caHide.
    SendMessageW(window, WM_CLOSE, 0, 0);  // refused
    canClose = true;
    form.Close();
    EXPECT_EQ((std::vector<std::string>{"CloseQuery", "CloseQuery", "OnClose caHide"}), log);
    // Closing hides the form and keeps the window: the handle still exists.
    EXPECT_TRUE(IsWindow(window));
}

// ---- ShowModal: its own loop, the other windows disabled, ended by ModalResult

// The main form of the scenario: shown by Run, it opens the modal box when
// it receives kOpenBox and closes itself afterwards.
constexpr UINT kOpenBox = WM_APP + 10;
// kStep drives ModalBox through its two steps.
constexpr UINT kStep = WM_APP + 11;
// Watchdog posts kWatchdog on a timeout.
constexpr UINT kWatchdog = WM_APP + 12;

// Unless it is gone within 10 s, posts kWatchdog to the window, or without
// a window ends the message loop: a hanging loop fails the test quickly.
class Watchdog {
public:
    // The stop event is manual-reset and starts unsignalled. The watch thread starts at once.
    explicit Watchdog(HWND window) : window_(window), stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        thread_ = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
    }
    // Signalling the stop event wakes the watch thread early, so normally nothing is posted. The
    // destructor waits up to 10 s for the thread before closing both handles.
    ~Watchdog() {
        SetEvent(stop_);
        WaitForSingleObject(thread_, 10000);
        CloseHandle(thread_);
        CloseHandle(stop_);
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static DWORD WINAPI Watch(void* data) {
        auto* self = static_cast<Watchdog*>(data);
        // Only a timeout acts; a signalled stop event returns quietly.
        if (WaitForSingleObject(self->stop_, 10000) == WAIT_TIMEOUT) {
            if (self->window_ != nullptr) {
                PostMessageW(self->window_, kWatchdog, 0, 0);
            } else {
                Application->Terminate();
            }
        }
        return 0;
    }

    HWND window_;
    HANDLE stop_;
    HANDLE thread_ = nullptr;
};

class ModalBox : public OwnedToolForm {
public:
    ModalBox(TComponent* owner, TWinControl* mainForm, std::vector<std::string>& log)
        : OwnedToolForm(owner, mainForm), main_(mainForm), log_(log) {
        SetClientWidth(120);
        SetClientHeight(80);
        OnCloseQuery = [this](TObject*, bool& can) {
            ++closeQueries;
            // The first close request is refused and later ones pass. This makes the first
            // SetModalResult fail to end the modal loop.
            can = closeQueries > 1;  // the first request is refused
        };
        OnClose = [this](TObject*, TCloseAction&) { log_.push_back("box OnClose"); };
    }
    // The two test messages are handled first, and then every message goes on to the base
    // Dispatch.
    void Dispatch(TMessage& message) override {
        if (message.Msg == kStep) {
            Step();
        } else if (message.Msg == kWatchdog) {
            log_.push_back("watchdog");
            // On a timeout, the modal loop is ended with a result. "watchdog" enters the log, so
            // the expected list fails.
            SetModalResult(99);
        }
        OwnedToolForm::Dispatch(message);
    }
    void Step() {
        ++steps;
        if (steps == 1) {
            // This runs inside box.ShowModal's loop. It records that the box is modal and visible,
            // that the main form is disabled, and that the topmost style set before ShowModal
            // survived.
            log_.push_back(std::string("modal ") + (Modal() ? "yes" : "no") + ", visible " +
                           (IsWindowVisible(Handle()) ? "yes" : "no") + ", main enabled " +
                           (IsWindowEnabled(main_->Handle()) ? "yes" : "no") + ", topmost " +
                           ((GetWindowLongPtrW(Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) ? "yes" : "no"));
            SetModalResult(mrOk);  // CloseQuery refuses this one
            // Posting kStep again continues the scenario inside the same modal loop.
            PostMessageW(Handle(), kStep, 0, 0);
        } else if (steps == 2) {
            // The refused close left ModalResult at 0, which the expected log shows.
            log_.push_back(std::string("after the refusal: result ") + std::to_string(ModalResult()));
            // Closed from another thread: the loop has no posted message to wake it.
            worker = CreateThread(nullptr, 0, CloseFromWorker, this, 0, nullptr);
        }
    }

    static DWORD WINAPI CloseFromWorker(void* self) {
        // Synchronize runs Close on the main thread while the modal loop waits. CloseQuery's
        // second call allows the close, OnClose logs, and ShowModal returns 2.
        TThread::Synchronize([self] { static_cast<ModalBox*>(self)->Close(); });
        return 0;
    }

    TWinControl* main_;
    std::vector<std::string>& log_;
    int closeQueries = 0;
    int steps = 0;
    HANDLE worker = nullptr;
};

class ScenarioMain : public TForm {
public:
    explicit ScenarioMain(TComponent* owner) : TForm(owner) {
        SetBorderStyle(bsNone);
        SetBounds(40, 40, 200, 150);
        // The lambda captures nothing and writes through the static log pointer.
        OnClose = [](TObject*, TCloseAction&) { scenarioLog->push_back("main OnClose"); };
    }
    void Dispatch(TMessage& message) override {
        if (message.Msg == kOpenBox) {
            // The box lives on this stack frame, and its window is made topmost before ShowModal.
            ModalBox box(nullptr, this, *scenarioLog);
            SetWindowPos(box.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            try {
                // Run has already shown the main form, so making it modal throws
                // EInvalidOperation. Its message becomes the first log entry.
                ShowModal();
            } catch (const EInvalidOperation& error) {
                scenarioLog->push_back("visible form refused: " + std::string(error.what()));
            }
            // kStep is posted before ShowModal so the box's own loop handles it. The watchdog is
            // bound to the box's window.
            PostMessageW(box.Handle(), kStep, 0, 0);
            Watchdog watchdog(box.Handle());
            const TModalResult result = box.ShowModal();
            scenarioLog->push_back("result " + std::to_string(result) + ", box visible " +
                                   (IsWindowVisible(box.Handle()) ? "yes" : "no") + ", main enabled " +
                                   (IsWindowEnabled(Handle()) ? "yes" : "no"));
            // The worker's Synchronize call uses the box. The worker must end before the box
            // leaves this scope.
            if (box.worker != nullptr) {
                WaitForSingleObject(box.worker, 10000);
                CloseHandle(box.worker);
            }
            // Closing the main form ends Run, which the test sees as Terminated.
            Close();
        }
        TForm::Dispatch(message);
    }

    static std::vector<std::string>* scenarioLog;
};

std::vector<std::string>* ScenarioMain::scenarioLog = nullptr;
ScenarioMain* scenarioMain = nullptr;

// Two shown windows in one scenario (each shown window costs Wine seconds).
TEST(TApplication, RunShowsTheMainFormAndShowModalRunsItsOwnLoopUntilModalResult) {
    std::vector<std::string> log;
    ScenarioMain::scenarioLog = &log;
    // CreateForm makes this the main form. kOpenBox is posted before Run, so the box opens once
    // Run's loop starts dispatching.
    Application->CreateForm(scenarioMain);
    ASSERT_EQ(scenarioMain, Application->MainForm());
    PostMessageW(scenarioMain->Handle(), kOpenBox, 0, 0);
    // Should the main form not close, the program's end comes from here.
    {
        // With no window, the watchdog ends Run through Terminate after 10 s. Leaving this block
        // stops the watchdog.
        Watchdog watchdog(nullptr);
        Application->Run();
    }

    EXPECT_EQ((std::vector<std::string>{
                  "visible form refused: Cannot make a visible window modal",
                  "modal yes, visible yes, main enabled no, topmost yes",
                  "after the refusal: result 0",
                  "box OnClose",
                  "result 2, box visible no, main enabled yes",
                  "main OnClose",
              }),
              log);
    EXPECT_TRUE(Application->Terminated());
    // The main form was hidden by its close, not destroyed.
    EXPECT_FALSE(scenarioMain->Visible());
    // The form is owned by Application. Deleting it here keeps the component list empty for later
    // tests.
    delete scenarioMain;
    scenarioMain = nullptr;
    ScenarioMain::scenarioLog = nullptr;
}

}  // namespace

namespace {

// ---- Synchronize: direct on the main thread, a sent call elsewhere

struct SyncProbe {
    DWORD ranOn = 0;
    std::string error;
};

DWORD WINAPI SynchronizeFromWorker(void* data) {
    auto* probe = static_cast<SyncProbe*>(data);
    // The first call records the thread it ran on. The second throws on the main thread, and the
    // exception reaches the worker, which keeps its message.
    TThread::Synchronize([probe] { probe->ranOn = GetCurrentThreadId(); });
    try {
        TThread::Synchronize([] { throw Exception(L"raised on the main thread"); });
    } catch (const Exception& error) {
        probe->error = error.what();
    }
    return 0;
}

TEST(TThread, SynchronizeRunsOnTheMainThreadWhileItWaitsHandlingMessages) {
    // This is called on the test's thread before the worker exists.
    TThread::PrepareSynchronize();
    SyncProbe probe;
    const HANDLE worker = CreateThread(nullptr, 0, SynchronizeFromWorker, &probe, 0, nullptr);
    ASSERT_NE(nullptr, worker);
    // A plain wait here would never end: the worker waits for this thread.
    EXPECT_EQ(WAIT_OBJECT_0, Application->WaitFor(worker, 10000));
    CloseHandle(worker);
    // The callback ran on the thread that Synchronize calls the main thread, and that is this
    // test's thread.
    EXPECT_EQ(TThread::MainThreadID(), probe.ranOn);
    EXPECT_EQ(GetCurrentThreadId(), probe.ranOn);
    EXPECT_EQ("raised on the main thread", probe.error);
}

TEST(TThread, SynchronizeOnTheMainThreadIsADirectCall) {
    std::vector<std::string> log;
    // On the main thread the callback runs before Synchronize returns, so "called" precedes
    // "returned".
    TThread::Synchronize([&log] { log.push_back("called"); });
    log.push_back("returned");
    EXPECT_EQ((std::vector<std::string>{"called", "returned"}), log);
}

TEST(TApplication, WaitForEndsAtItsTimeOutAndHandlesMessagesMeanwhile) {
    // The manual-reset event is never set, so WaitFor ends at its 50 ms time-out. The posted
    // WM_CLOSE was still dispatched meanwhile, as handled shows.
    const HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    TForm form(nullptr);
    bool handled = false;
    form.OnCloseQuery = [&handled](TObject*, bool& can) {
        handled = true;
        can = false;
    };
    PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), Application->WaitFor(never, 50));
    EXPECT_TRUE(handled);
    CloseHandle(never);
}

TEST(TApplication, ProcessMessagesHandlesWhatIsWaitingAndReturns) {
    TForm form(nullptr);
    int closeRequests = 0;
    form.OnCloseQuery = [&closeRequests](TObject*, bool& can) {
        ++closeRequests;
        can = false;
    };
    // Both posted requests are dispatched by one ProcessMessages call, which then returns with the
    // queue empty.
    PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
    PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(2, closeRequests);
    MSG left;
    EXPECT_FALSE(PeekMessageW(&left, nullptr, 0, 0, PM_NOREMOVE));
}

// ---- Exceptions shown to the user

TEST(TApplication, ShowExceptionShowsTheMessageTitledWithTheProgramsName) {
    // seams records the message boxes ShowException asks for, and the test reads them back from
    // seams.boxes.
    testsupport::RecordingSeams seams;
    const Exception error(L"Something failed");
    Application->ShowException(&error);
    const Exception empty(L"");
    Application->ShowException(&empty);
    ASSERT_EQ(2u, seams.boxes.size());
    EXPECT_EQ("Something failed", seams.boxes[0].text);
    // The caption is the program's name without folder or extension.
    EXPECT_EQ("vcl_tests", seams.boxes[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONSTOP), seams.boxes[0].type);
    // An empty message still produces a box, with empty text.
    EXPECT_EQ("", seams.boxes[1].text);
}

TEST(Exception, KeepsTheWideMessageAndGivesItInTheAnsiCodePage) {
    // Message keeps the wide text unchanged. what() gives it converted to the ANSI code page.
    const Exception error(L"caf\u00e9 \u4e2d");
    EXPECT_EQ(L"caf\u00e9 \u4e2d", error.Message());
    EXPECT_EQ("caf\xe9 ?", std::string(error.what()));  // cp1252 has no such character
    const std::exception& base = error;
    // The same text comes through a std::exception reference.
    EXPECT_STREQ(error.what(), base.what());
}

// ---- FloatToStr: general format, 15 significant digits

TEST(FloatToStr, WritesTheGeneralFormatWithTheUsersDecimalSeparator) {
    // The expected strings use "."; withSeparator swaps the first dot for the user's decimal
    // separator read from the locale.
    wchar_t separator[8] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
    auto withSeparator = [&separator](UnicodeString text) {
        const size_t dot = text.find(L'.');
        if (dot != UnicodeString::npos) text.replace(dot, 1, separator);
        return text;
    };
    // Up to 15 digits before the point print in fixed notation, so 1e15, with 16, turns
    // scientific. Small values stay fixed down to 0.00001, while 1E-6 turns scientific. Negative
    // zero prints "0", and NaN and infinities print NAN, INF and -INF.
    const struct {
        double value;
        const wchar_t* expected;  // with "." for the separator
    } rows[] = {
        {0.0, L"0"},
        {-0.0, L"0"},
        {35.0, L"35"},
        {12.5, L"12.5"},
        {147.5, L"147.5"},
        {-3.25, L"-3.25"},
        {100.0, L"100"},
        {0.1 + 0.2, L"0.3"},  // cut to 15 digits
        {1.0 / 3.0, L"0.333333333333333"},
        {123456789012345.0, L"123456789012345"},
        {999999999999999.0, L"999999999999999"},
        {1e15, L"1E15"},  // 16 digits before the point: scientific
        {1.5e20, L"1.5E20"},
        {0.00001, L"0.00001"},
        {0.0000123, L"0.0000123"},
        {0.000001, L"1E-6"},
        {-2.5e-7, L"-2.5E-7"},
        {std::nan(""), L"NAN"},
        {HUGE_VAL, L"INF"},
        {-HUGE_VAL, L"-INF"},
    };
    for (const auto& row : rows) {
        // The expected text is narrowed into the failure message to name the row.
        EXPECT_EQ(withSeparator(row.expected), FloatToStr(row.value)) << testsupport::Narrow(row.expected);
    }
}

// ---- Screen and mouse

TEST(TScreen, IsTheSizeOfThePrimaryScreen) {
    RECT desktop = {};
    GetWindowRect(GetDesktopWindow(), &desktop);
    // The screen's size must equal the desktop window's rectangle.
    EXPECT_EQ(desktop.right - desktop.left, Screen->Width());
    EXPECT_EQ(desktop.bottom - desktop.top, Screen->Height());
    EXPECT_GT(Screen->Width(), 0);
}

TEST(TMouse, CursorPosIsTheCursorsScreenPosition) {
    POINT saved = {};
    GetCursorPos(&saved);
    // If the cursor cannot be moved, the test stops here. Nothing was moved, so nothing needs
    // restoring.
    ASSERT_TRUE(SetCursorPos(57, 63));
    EXPECT_EQ(TPoint(57, 63), Mouse->CursorPos());
    // The saved cursor position is put back for later tests.
    SetCursorPos(saved.x, saved.y);
}

}  // namespace
