// The installer's own modal message box.
//   TMsgDlg  one box for the whole run: SetMessage, then ShowModal, whose
//            result is 1 for OK or YES and 2 for Cancel, NO or the close button
//   MsgDlg   the one instance, made by the program entry after the main window
//
// First cut: a plain form that keeps the texts and the mode; the skinned box
// with its buttons comes with its own change.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/VclString.h"

class TMsgDlg : public TForm {
public:
    explicit TMsgDlg(TComponent* owner);
    const char* ClassName() const override { return "TMsgDlg"; }

    // title and message in the system's ANSI code page; mode 0: OK alone,
    // 1: YES and NO, any other: the buttons as the previous message left them.
    void SetMessage(AnsiString title, AnsiString message, int mode);

    const AnsiString& Title() const { return title_; }
    const AnsiString& Message() const { return message_; }
    int Mode() const { return mode_; }

private:
    AnsiString message_ = "Message";
    AnsiString title_ = "Title";
    int mode_ = 0;
};

extern TMsgDlg* MsgDlg;
