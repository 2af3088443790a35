// Forms, the application object, the screen and the mouse.
//
//   TModalResult   what ends a modal form (mrNone, mrOk, mrCancel)
//   TCustomForm    a top-level window described in code (border, icons,
//                  client size, colour, font, handlers); OnCreate after the
//                  constructor; Show, Hide, ShowModal with its own modal
//                  loop, Close with CloseQuery and OnClose
//   TForm          the form class that windows derive from
//   GetParentForm  the form a control sits on
//   TApplication   the running program: its forms (it owns them), the main
//                  form, the message loop, exceptions shown to the user,
//                  waits that keep the windows answering
//   TScreen        the size of the screen
//   TMouse         the cursor's position
//   Application, Screen, Mouse  the one instance of each, there from
//                  program start
//
// Forms and the application belong to the main thread, which runs the
// message loop; other threads reach them through TThread::Synchronize.
#pragma once

#include <windows.h>

#include <new>
#include <type_traits>

#include "platform/vcl/Controls.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/Types.h"
#include "platform/vcl/VclString.h"

using TModalResult = int;

constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;

// An operation that the object's state does not allow.
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow };

enum TBorderIcon { biSystemMenu, biMinimize, biMaximize };
using TBorderIcons = vcl::EnumSet<TBorderIcon>;

// What Close does after OnClose: caNone keeps the form open.
enum TCloseAction { caNone, caHide };

using TCloseEvent = TClosure<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TClosure<void(TObject* Sender, bool& CanClose)>;

class TCustomForm : public TWinControl {
public:
    // A hidden form without a parent: bsSizeable with every border icon,
    // colour clBtnFace. The deriving class describes the rest in its own
    // constructor, in place of a form resource.
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;
    const char* ClassName() const override { return "TCustomForm"; }

    // Runs OnCreate, once. The creator calls it when the constructor has
    // returned (TApplication::CreateForm does); Show and ShowModal call it
    // for a form whose creator did not.
    void AfterConstruction();

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    // Both remake an existing window.
    void SetBorderStyle(TFormBorderStyle value);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons value);

    // The size inside the border; sets Width and Height accordingly.
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int value);
    void SetClientHeight(int value);

    TModalResult ModalResult() const { return modalResult_; }
    // During ShowModal a value other than mrNone ends the modal loop once
    // the loop has run CloseQuery and OnClose; it also wakes the loop when
    // it is set by a call that arrived from another thread.
    void SetModalResult(TModalResult value);
    bool Modal() const { return modal_; }

    // Makes the form visible (creating its window) and brings it to the
    // front; Hide makes it invisible.
    void Show();
    void Hide();
    // Shows the form and handles the thread's messages until ModalResult is
    // set (or the program is ending: mrCancel); the thread's other windows
    // are disabled meanwhile. Hides the form and returns ModalResult.
    // Throws EInvalidOperation for a form that is visible already.
    TModalResult ShowModal();
    // A modal form: ModalResult := mrCancel. Otherwise CloseQuery, then
    // OnClose; unless the action is caNone the form hides, and the main
    // form also ends the program's message loop.
    void Close();
    // Whether the form may close: OnCloseQuery decides (default yes).
    virtual bool CloseQuery();

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

protected:
    void CreateParams(TCreateParams& params) override;
    void WndProc(TMessage& message) override;
    void VisibleChanged() override;
    void BoundsChanged(const TRect& oldBounds) override;
    virtual void DoCreate() { OnCreate(this); }

private:
    // Width and height of the border that the style adds to the client area.
    SIZE FrameSize() const;
    void RecreateWindow();
    // The modal loop's check of a set ModalResult: false keeps the form open.
    bool CloseModal();
    void TakeBoundsFromWindow();

    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
    TModalResult modalResult_ = mrNone;
    bool created_ = false;
    bool modal_ = false;
    bool takingBounds_ = false;
};

class TForm : public TCustomForm {
public:
    explicit TForm(TComponent* owner) : TCustomForm(owner) {}
    const char* ClassName() const override { return "TForm"; }
};

// The form at the top of control's chain of parents (control itself when it
// is a form); null when that top control is no form or control is null.
TCustomForm* GetParentForm(TControl* control);

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;
    const char* ClassName() const override { return "TApplication"; }

    // Readies the main thread: COM for the shell's dialogs and the thread's
    // part in TThread::Synchronize.
    void Initialize();

    // This layer has no hidden application window: the main form always
    // carries the program's taskbar button. Kept for the programs that set it.
    bool MainFormOnTaskBar() const { return mainFormOnTaskBar_; }
    void SetMainFormOnTaskBar(bool value) { mainFormOnTaskBar_ = value; }

    // Creates a form of class T owned by the application. reference names
    // the form already while its constructor runs (code in it may reach the
    // form through its global); then OnCreate runs, and the first form made
    // this way becomes the main form. When the constructor throws, reference
    // is null again and the exception goes on.
    template <class T>
    void CreateForm(T*& reference);

    TCustomForm* MainForm() const { return mainForm_; }

    // Shows the main form and handles messages until Terminate; returns at
    // once without a main form.
    void Run();
    // Ends Run (and any modal loop) from any thread.
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Handles every message waiting for the calling thread.
    void ProcessMessages();
    // Waits for object while it handles the thread's messages, so that the
    // thread's windows keep answering (a broadcast of another program, a
    // call of TThread::Synchronize). Returns WAIT_OBJECT_0, WAIT_TIMEOUT or
    // WAIT_FAILED. A quit message met meanwhile marks the program ended.
    DWORD WaitFor(HANDLE object, DWORD milliseconds);

    // The exception's message in a box (the message-box seam) titled with
    // Title, with the stop icon.
    void ShowException(const Exception* exception);

    // Full path of the running program's file.
    UnicodeString ExeName() const;
    // The program file's name without its extension.
    UnicodeString Title() const;

private:
    friend class TCustomForm;
    void AdoptForm(TCustomForm* form);
    void FormGone(TCustomForm* form);
    // Dispatches one message; false for the quit message.
    bool HandleMessage(const MSG& message);

    TCustomForm* mainForm_ = nullptr;
    bool mainFormOnTaskBar_ = false;
    bool terminated_ = false;
    bool comStarted_ = false;
};

extern TApplication* Application;

template <class T>
void TApplication::CreateForm(T*& reference) {
    static_assert(std::is_base_of<TCustomForm, T>::value, "CreateForm makes forms");
    void* memory = ::operator new(sizeof(T));
    reference = static_cast<T*>(memory);
    T* form = nullptr;
    try {
        form = new (memory) T(this);
    } catch (...) {
        reference = nullptr;
        ::operator delete(memory);
        throw;
    }
    AdoptForm(form);
}

class TScreen {
public:
    // The primary screen's size in pixels.
    int Width() const;
    int Height() const;
};

extern TScreen* Screen;

class TMouse {
public:
    // The cursor's position in screen coordinates.
    TPoint CursorPos() const;
};

extern TMouse* Mouse;
