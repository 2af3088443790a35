// Forms and the application object.
//
//   TModalResult   what ends a modal form (mrNone, mrOk, mrCancel)
//   TCustomForm    a top-level window built in code; ModalResult
//   TForm          the form class that windows derive from
//   GetParentForm  the form a control sits on
//   TApplication   the running program: its executable's name
//   Application    the one instance, there from program start
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/VclString.h"

using TModalResult = int;

constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;

class TCustomForm : public TWinControl {
public:
    // A hidden form without a parent.
    explicit TCustomForm(TComponent* owner);
    const char* ClassName() const override { return "TCustomForm"; }

    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult value) { modalResult_ = value; }

private:
    TModalResult modalResult_ = mrNone;
};

class TForm : public TCustomForm {
public:
    explicit TForm(TComponent* owner) : TCustomForm(owner) {}
    const char* ClassName() const override { return "TForm"; }
};

// The form at the top of control's chain of parents (control itself when it
// is a form); null when that top control is no form or control is null.
TCustomForm* GetParentForm(TControl* control);

class TApplication {
public:
    TApplication() = default;
    virtual ~TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Full path of the running program's file.
    UnicodeString ExeName() const;
};

extern TApplication* Application;
