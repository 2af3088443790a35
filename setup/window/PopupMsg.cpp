/*
 * Builds the installer's skinned message box. The constructor creates the window, loads the
 * background picture and sizes and centres the window to it. It then adds the three image buttons
 * and two labels, and grows the background when the picture is missing or too small to hold them.
 * SetMessage stores the ANSI title and message, and ApplyMode lays out the buttons for the mode
 * and re-captions both labels. The form and the background share the three mouse handlers, which
 * drag the borderless window by the cursor's screen offset since the press. The click handlers set
 * the modal result that ends ShowModal.
 */
#include "setup/window/PopupMsg.h"

#include <windows.h>

#include <string>

#include "gui/controls/VqButton.h"
#include "gui/controls/VqLabel.h"
#include "setup/window/ControlFactories.h"
#include "setup/window/ImageFiles.h"
#include "setup/window/PictureFit.h"
#include "system/IniAccess.h"

TMsgDlg* MsgDlg = nullptr;

namespace {

// The form's own size, kept when the background picture is missing and the
// controls need no more.
constexpr int kResourceWidth = 347;
constexpr int kResourceHeight = 240;
// The skin's dark face, the plain fill of a box without its picture.
constexpr COLORREF kPlainFill = RGB(24, 32, 42);
const TColor kTitleColor = static_cast<TColor>(0xDCFF3B);

// Left edges of the two button slots. Mode 1 puts OK in the first and Cancel in the second, and
// mode 0 moves OK into the second.
constexpr int kLeftButtonLeft = 113;
constexpr int kRightButtonLeft = 245;

// The system's ANSI code page to wide text; what it cannot map was lost
// on the way in already.
UnicodeString AnsiToWide(const AnsiString& text) {
    // Empty text returns at once, before any conversion call.
    if (text.empty()) return UnicodeString();
    const int size = static_cast<int>(text.size());
    // The call with a null buffer only asks for the number of wide characters needed, and a
    // failure gives empty text. The second call fills a buffer of exactly that size, with no
    // terminator since an explicit length is passed.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return UnicodeString();
    UnicodeString wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, &wide[0], length);
    return wide;
}

void SetCaptionAndHint(VqButton* button, const UnicodeString& text) {
    button->SetCaption(text);
    button->SetHint(text);
}

}  // namespace

// The order of the calls below matters. InitButtons reads Background's bitmap, so InitBackground
// must run first, and FitBackgroundToControls can only measure the buttons and labels once they
// exist.
TMsgDlg::TMsgDlg(TComponent* owner) : TForm(owner) {
    // What the form's description gives.
    SetName(L"MsgDlg");
    SetBorderStyle(bsNone);
    SetCaption(L"MsgDlg");
    SetClientWidth(kResourceWidth);
    SetClientHeight(kResourceHeight);
    SetColor(clBtnFace);
    Font()->SetName(L"Tahoma");
    Font()->SetHeight(-11);
    OnMouseDown = TMouseEvent(this, &TMsgDlg::FormMouseDown);
    OnMouseMove = TMouseMoveEvent(this, &TMsgDlg::FormMouseMove);
    OnMouseUp = TMouseEvent(this, &TMsgDlg::FormMouseUp);

    // Asking for the handle makes the window (through CreateParams).
    SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    InitBackground();
    InitButtons();
    InitLabels();
    FitBackgroundToControls();
}

TMsgDlg::~TMsgDlg() {
    delete closeButton_;
    closeButton_ = nullptr;
    delete okButton_;
    okButton_ = nullptr;
    delete cancelButton_;
    cancelButton_ = nullptr;
    delete titleLabel_;
    titleLabel_ = nullptr;
    delete messageLabel_;
    messageLabel_ = nullptr;
}

void TMsgDlg::CreateParams(TCreateParams& params) {
    TForm::CreateParams(params);
    params.Style |= WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    params.ExStyle |= WS_EX_TOOLWINDOW;
    TCustomForm* mainForm = Application->MainForm();
    // The owner is the main form only when there is one and it is not this box; otherwise the
    // window gets no owner.
    params.WndParent = mainForm != nullptr && mainForm != this ? mainForm->Handle() : nullptr;
}

void TMsgDlg::InitBackground() {
    TBitmap picture;
    picture.SetPixelFormat(pf32bit);
    // A picture that fails to load leaves its size for FitBackgroundToControls to judge, which
    // treats 0 x 0 as not loaded.
    LoadPng((GetImageResourceDir() + L"popup\\popup_01.png").c_str(), &picture);
    Background = new TImage(this);
    Background->SetParent(this);
    // With AutoSize the image control takes the picture's size, so the Width and Height read below
    // are the picture's.
    Background->SetAutoSize(true);
    // The loaded picture is not used again: its pixels are taken, not copied.
    Background->Picture()->Bitmap()->TakeImage(&picture);
    Background->OnMouseDown = TMouseEvent(this, &TMsgDlg::FormMouseDown);
    Background->OnMouseMove = TMouseMoveEvent(this, &TMsgDlg::FormMouseMove);
    Background->OnMouseUp = TMouseEvent(this, &TMsgDlg::FormMouseUp);
    Background->SetTop(0);
    Background->SetLeft(0);
    // The window exists already: sized and centred in one move.
    CentreOnScreen(this, Background->Width(), Background->Height());
}

void TMsgDlg::InitButtons() {
    const UnicodeString dir = GetImageResourceDir();
    TBitmap* background = Background->Picture()->Bitmap();
    // Each button has four images in the order CreateImageButton takes them, and the close button
    // repeats its normal image in the last slot.
    const std::wstring closeImages[4] = {dir + L"x\\x_n.png", dir + L"x\\x_d.png", dir + L"x\\x_o.png",
                                         dir + L"x\\x_n.png"};
    const std::wstring buttonImages[4] = {dir + L"button\\n.png", dir + L"button\\d.png",
                                          dir + L"button\\o.png", dir + L"button\\un.png"};
    const UnicodeString closeText = GetLangText(L"Close");
    const UnicodeString okText = GetLangText(L"OK");
    const UnicodeString cancelText = GetLangText(L"Cancel");
    CreateImageButton(this, background, &closeButton_, 351, 4, closeImages, L"", closeText.c_str());
    CreateImageButton(this, background, &okButton_, kLeftButtonLeft, 156, buttonImages, okText.c_str(),
                      okText.c_str());
    CreateImageButton(this, background, &cancelButton_, kRightButtonLeft, 156, buttonImages,
                      cancelText.c_str(), cancelText.c_str());
    // Without their pictures the buttons keep the room the layout gives them.
    GivePlainFace(closeButton_, 32, 24);
    GivePlainFace(okButton_, 120, 30);
    GivePlainFace(cancelButton_, 120, 30);
    closeButton_->OnClick = TNotifyEvent(this, &TMsgDlg::CloseClick);
    okButton_->OnClick = TNotifyEvent(this, &TMsgDlg::OkClick);
    cancelButton_->OnClick = TNotifyEvent(this, &TMsgDlg::CancelClick);
}

void TMsgDlg::InitLabels() {
    // At this point title_ and message_ still hold their defaults; SetMessage replaces the
    // captions later.
    titleLabel_ = CreateLabel(this, AnsiToWide(title_));
    titleLabel_->SetLeft(13);
    titleLabel_->SetTop(10);
    titleLabel_->Font()->SetColor(kTitleColor);
    messageLabel_ = CreateLabel(this, AnsiToWide(message_));
    // A fixed 360 x 120 box with word wrap keeps a long message inside the label's area instead of
    // widening it.
    messageLabel_->SetAutoSize(false);
    messageLabel_->SetBounds(22, 45, 360, 120);
    messageLabel_->SetWordWrap(true);
}

void TMsgDlg::FitBackgroundToControls() {
    TBitmap* picture = Background->Picture()->Bitmap();
    // A box of 0 x 0, or one that cuts off its buttons, could not be
    // answered and would block its caller for good.
    const bool loaded = picture->Width() > 0 && picture->Height() > 0;
    // Example: with a 0 x 0 picture and the plain 32-pixel close button at 351, the width becomes
    // 351 + 32 + 10 = 393. The height stays at the 240 minimum, since the lowest control ends at
    // 156 + 30 = 186.
    if (!GrowPictureToControls(this, Background, picture, loaded, SIZE{kResourceWidth, kResourceHeight}, kPlainFill)) {
        return;
    }
    // The grown picture is repainted, and the form takes the image's new size and is centred
    // again.
    Background->Invalidate();
    SetWidth(Background->Width());
    SetHeight(Background->Height());
    CentreOnScreen(this);
}

void TMsgDlg::SetMessage(AnsiString title, AnsiString message, int mode) {
    title_ = std::move(title);
    message_ = std::move(message);
    mode_ = mode;
    ApplyMode();
}

void TMsgDlg::ApplyMode() {
    // Cancel's left is only ever set to kRightButtonLeft, so a lone OK lands at 245.
    if (mode_ == 0) {
        cancelButton_->SetVisible(false);
        SetCaptionAndHint(okButton_, GetLangText(L"OK"));
        okButton_->SetLeft(cancelButton_->Left());
    } else if (mode_ == 1) {
        cancelButton_->SetVisible(true);
        SetCaptionAndHint(cancelButton_, GetLangText(L"NO"));
        SetCaptionAndHint(okButton_, GetLangText(L"YES"));
        okButton_->SetLeft(kLeftButtonLeft);
        cancelButton_->SetLeft(kRightButtonLeft);
    }
    // Any other mode skips both branches, but the labels are still re-captioned.
    titleLabel_->SetCaption(AnsiToWide(title_));
    messageLabel_->SetCaption(AnsiToWide(message_));
}

void TMsgDlg::FormMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    // Screen coordinates are used because the handler's x and y are relative to a window that
    // moves during the drag.
    cursorAtPress_ = Mouse->CursorPos();
    positionAtPress_ = TPoint(Left(), Top());
    dragging_ = true;
}

void TMsgDlg::FormMouseMove(TObject*, TShiftState, int, int) {
    if (!dragging_) return;
    const TPoint cursor = Mouse->CursorPos();
    // The new position is the press position plus the cursor's travel. For example, a window at
    // (200,150) pressed with the cursor at (500,300), and a cursor now at (520,310), goes to
    // (220,160). The size is passed unchanged, so only the position moves.
    SetBounds(positionAtPress_.x + (cursor.x - cursorAtPress_.x), positionAtPress_.y + (cursor.y - cursorAtPress_.y),
              Width(), Height());
}

void TMsgDlg::FormMouseUp(TObject*, TMouseButton, TShiftState, int, int) { dragging_ = false; }

// The close button and Cancel give the same result, mrCancel.
void TMsgDlg::CloseClick(TObject*) { SetModalResult(mrCancel); }
void TMsgDlg::CancelClick(TObject*) { SetModalResult(mrCancel); }
void TMsgDlg::OkClick(TObject*) { SetModalResult(mrOk); }
