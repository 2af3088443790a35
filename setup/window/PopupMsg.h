// The installer's own skinned, modal message box.
//   TMsgDlg  one box for the whole run: SetMessage, then ShowModal, whose
//            result is 1 for OK or YES and 2 for Cancel, NO or the close
//            button; a borderless, top-most tool window owned by the main
//            window, dragged by its background
//   MsgDlg   the one instance, made by the program entry after the main window
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclString.h"

class VqButton;
class VqLabel;

class TMsgDlg : public TForm {
public:
    // Builds the box from its background picture, centred on the screen;
    // without the picture, or with one too small for them, a plain box that
    // holds all its controls.
    explicit TMsgDlg(TComponent* owner);
    ~TMsgDlg() override;
    const char* ClassName() const override { return "TMsgDlg"; }

    // title and message in the system's ANSI code page. mode 0: one button,
    // OK, at the right; 1: YES and NO; any other: the buttons as the
    // previous message left them. Each of the two modes sets all its
    // captions and hints.
    void SetMessage(AnsiString title, AnsiString message, int mode);

    const AnsiString& Title() const { return title_; }
    const AnsiString& Message() const { return message_; }
    int Mode() const { return mode_; }

    // The whole window; its picture is also the buttons' background.
    TImage* Background = nullptr;

    // Drag the borderless window: a press of any button starts, moves
    // follow the cursor, the release ends.
    void FormMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void FormMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void FormMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);

    // For the tests and the main window's checks.
    VqButton* CloseButton() const { return closeButton_; }
    VqButton* OkButton() const { return okButton_; }
    VqButton* CancelButton() const { return cancelButton_; }
    VqLabel* TitleLabel() const { return titleLabel_; }
    VqLabel* MessageLabel() const { return messageLabel_; }

protected:
    // A pop-up tool window owned by the main form: no taskbar button, in
    // front of the main window.
    void CreateParams(TCreateParams& params) override;

private:
    void InitBackground();
    void InitButtons();
    void InitLabels();
    // Without a picture that holds the controls: a plain background as large
    // as they need, the picture (if any) at its top left.
    void FitBackgroundToControls();
    void ApplyMode();
    void CloseClick(TObject* sender);
    void CancelClick(TObject* sender);
    void OkClick(TObject* sender);

    VqButton* closeButton_ = nullptr;
    VqButton* okButton_ = nullptr;
    VqButton* cancelButton_ = nullptr;
    VqLabel* titleLabel_ = nullptr;
    VqLabel* messageLabel_ = nullptr;
    AnsiString message_ = "Message";
    AnsiString title_ = "Title";
    int mode_ = 0;
    bool dragging_ = false;
    TPoint cursorAtPress_;
    TPoint positionAtPress_;
};

extern TMsgDlg* MsgDlg;
