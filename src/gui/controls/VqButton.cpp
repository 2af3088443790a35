#include "gui/controls/VqButton.h"

#include <algorithm>

#include "gui/controls/VqEdit.h"
#include "gui/controls/VqImage.h"
#include "gui/controls/VqLabel.h"
#include "gui/graphics/image.h"
#include "platform/Assert.h"
#include "platform/Handles.h"
#include "platform/Seams.h"

namespace {

// Moves a DC's viewport origin for a while and puts the old one back.
class ViewportShift {
public:
    ViewportShift(HDC dc, int dx, int dy) : dc_(dc) {
        GetViewportOrgEx(dc_, &saved_);
        SetViewportOrgEx(dc_, saved_.x + dx, saved_.y + dy, nullptr);
    }
    ~ViewportShift() { SetViewportOrgEx(dc_, saved_.x, saved_.y, nullptr); }
    ViewportShift(const ViewportShift&) = delete;
    ViewportShift& operator=(const ViewportShift&) = delete;

private:
    HDC dc_;
    POINT saved_ = {};
};

// The shift state of a hover message's key flags, as the press it repeats
// would have had.
TShiftState HoverShiftState(WPARAM keys) {
    TShiftState shift;
    if ((keys & MK_LBUTTON) != 0) shift << ssLeft;
    if ((keys & MK_RBUTTON) != 0) shift << ssRight;
    if ((keys & MK_MBUTTON) != 0) shift << ssMiddle;
    if ((keys & MK_SHIFT) != 0) shift << ssShift;
    if ((keys & MK_CONTROL) != 0) shift << ssCtrl;
    return shift;
}

bool IsPressKey(WORD key) { return key == VK_SPACE || key == VK_RETURN; }

POINT ViewportOrigin(HDC dc) {
    POINT origin = {};
    GetViewportOrgEx(dc, &origin);
    return origin;
}

// A kit child painted into a bitmap in its parent's coordinates: hosts with
// their children, labels and images at their place, edit boxes copied.
void PaintKitChild(TControl* child, TBitmap* target, bool recurse, bool force) {
    if (auto* control = dynamic_cast<VqCustomControl*>(child)) {
        control->PaintWithChildren(target, recurse, force);
    } else if (auto* label = dynamic_cast<VqLabel*>(child)) {
        label->PaintOnParent(target, recurse);
    } else if (auto* image = dynamic_cast<VqImage*>(child)) {
        image->PaintOnParent(target, recurse);
    } else if (auto* edit = dynamic_cast<VqEdit*>(child)) {
        edit->PaintToBackBuffer(target, recurse, force);
    }
}

// The constant alpha of a host control's root widget and of its visible kit
// children, whatever the host's class.
void CascadeAlpha(VqCustomControl* host, std::uint8_t value) {
    host->GetWidget()->SetAlphaValue(value);
    for (int index = 0; index < host->ControlCount(); ++index) {
        TControl* child = host->Controls(index);
        if (!child->Visible()) {
            continue;
        }
        if (auto* control = dynamic_cast<VqCustomControl*>(child)) {
            CascadeAlpha(control, value);
        } else if (auto* label = dynamic_cast<VqLabel*>(child)) {
            label->SetAlphaValue(value);
        } else if (auto* image = dynamic_cast<VqImage*>(child)) {
            image->SetAlphaValue(value);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- VqCustomControl

VqCustomControl::VqCustomControl(TComponent* owner) : TCustomControl(owner) { SetParentFont(false); }

VqCustomControl::~VqCustomControl() { widget_.reset(); }

vq::VqWidget* VqCustomControl::GetWidget() {
    if (!widget_) {
        widget_.reset(CreateWidget());
        VQ_ASSERT(widget_ != nullptr);
        widget_->SetHost(this);
        if (widget_->Width() == 0 && widget_->Height() == 0 && (Width() != 0 || Height() != 0)) {
            // A widget of 0 x 0 made after the control was sized: sizing the
            // control to it would shrink the control to nothing.
            widget_->SetBounds(widget_->Left(), widget_->Top(), std::max(Width(), 0), std::max(Height(), 0));
        } else {
            // The platform's own sizing: a descendant's SetBounds may ask for the widget.
            TCustomControl::SetBounds(Left(), Top(), widget_->Width(), widget_->Height());
        }
    }
    return widget_.get();
}

void VqCustomControl::SetInputBkgnd(TBitmap* value) {
    if (value == inputBkgnd_) {
        return;
    }
    inputBkgnd_ = value;
    Invalidate();
}

bool VqCustomControl::PtInControl(int x, int y) { return x >= 0 && x < Width() && y >= 0 && y < Height(); }

void VqCustomControl::AdjustSizeToWidget() {
    vq::VqWidget* widget = GetWidget();
    SetBounds(Left(), Top(), widget->Width(), widget->Height());
}

void VqCustomControl::GetBackground(TBitmap* target) {
    target->SetWidth(Width());
    target->SetHeight(Height());
    PaintToBitmap(target, false);
}

void VqCustomControl::SetEnabled(bool value) {
    TCustomControl::SetEnabled(value);
    GetWidget()->SetEnabled(value);
    Invalidate();
}

void VqCustomControl::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_ERASEBKGND:
        // Paint covers the whole client area; erasing first would flicker.
        EraseBackground();
        message.Result = 1;
        return;
    case WM_CAPTURECHANGED:
        leftButtonDown_ = false;
        break;
    case WM_PAINT:
        // Without a DC of its own the window is painted through BeginPaint.
        if (message.WParam == 0) {
            BeforeWindowPaint();
        }
        break;
    default:
        break;
    }
    TCustomControl::WndProc(message);
}

void VqCustomControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_MOUSEHOVER:
        WMMouseHover(message);
        return;
    case WM_MOUSELEAVE:
        WMMouseLeave(message);
        return;
    default:
        TCustomControl::Dispatch(message);
        return;
    }
}

// ---- Painting

void VqCustomControl::Paint() {
    // Kept between paints: a new bitmap costs a DIB, a DC and its objects.
    PrepareKeptBitmap(&paintBuffer_, pf32bit, Width(), Height());
    PaintToBitmap(&paintBuffer_, true);
    OnPaint(this);
}

void VqCustomControl::PaintToBitmap(TBitmap* target, bool drawToCanvas) {
    if (inputBkgnd_ != nullptr) {
        const TRect area(0, 0, Width(), Height());
        const TPoint from(Left(), Top());
        CopyBitmapToBitmap(target, &area, inputBkgnd_, &from);
    }
    vq::VqWidget* widget = GetWidget();
    widget->SetCaption(Text());
    widget->PaintTo(target);
    if (drawToCanvas) {
        Canvas()->Draw(0, 0, target);
    }
}

void VqCustomControl::PaintWithChildren(TBitmap* target, bool recurse, bool force) {
    HDC dc = target->Canvas()->Handle();
    vq::VqWidget* widget = GetWidget();
    widget->SetLeft(Left());
    widget->SetTop(Top());
    widget->SetCaption(Text());
    widget->PaintTo(target);
    widget->SetLeft(0);
    widget->SetTop(0);
    const ViewportShift shift(dc, Left(), Top());
    if (!recurse) {
        return;
    }
    for (int index = 0; index < ControlCount(); ++index) {
        TControl* child = Controls(index);
        if (dynamic_cast<VqCustomControl*>(child) != nullptr || dynamic_cast<VqLabel*>(child) != nullptr) {
            PaintKitChild(child, target, recurse, false);
        }
    }
}

// ---- Mouse

void VqCustomControl::ArmMouseTracking() {
    TRACKMOUSEEVENT tracking = {};
    tracking.cbSize = sizeof(tracking);
    tracking.dwFlags = TME_LEAVE | (repeated_ ? TME_HOVER : 0);
    tracking.hwndTrack = Handle();
    tracking.dwHoverTime = hoverTime_;
    platform::TrackMouse(&tracking);
    platform::DebugOutputA("TrackMouseEvent");
}

void VqCustomControl::MouseMove(TShiftState shift, int x, int y) {
    if (!shift.Contains(ssLeft)) {
        hoverTime_ = kHoverTime;
    }
    if (PtInControl(x, y)) {
        // While a left press lasts, every move re-arms: the hover wait starts again.
        if (!mouseInside_ || leftButtonDown_) {
            const bool entry = !mouseInside_ && !leftButtonDown_;
            ArmMouseTracking();
            mouseInside_ = true;
            if (entry) {
                MouseEnter();
            }
        }
    } else {
        mouseInside_ = false;  // only WM_MOUSELEAVE reports the leave
    }
    GetWidget()->HandleMouseMove(shift, x, y);
    TCustomControl::MouseMove(shift, x, y);
}

void VqCustomControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        leftButtonDown_ = true;
    }
    GetWidget()->HandleMouseDown(button, shift, x, y);
    TCustomControl::MouseDown(button, shift, x, y);
}

void VqCustomControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        leftButtonDown_ = false;
    }
    hoverTime_ = kHoverTime;
    GetWidget()->HandleMouseUp(button, shift, x, y);
    TCustomControl::MouseUp(button, shift, x, y);
}

void VqCustomControl::WMMouseLeave(TMessage& message) {
    mouseInside_ = false;
    GetWidget()->HandleMouseLeave();
    MouseLeave();
    message.Result = 0;
}

void VqCustomControl::WMMouseHover(TMessage& message) {
    const TShiftState shift = HoverShiftState(message.WParam);
    // Signed, as in every other mouse message: left of or above the control is negative.
    const int x = static_cast<short>(LOWORD(message.LParam));
    const int y = static_cast<short>(HIWORD(message.LParam));
    if (shift.Contains(ssLeft)) {
        MouseDown(mbLeft, shift, x, y);
    } else if (shift.Contains(ssRight)) {
        MouseDown(mbRight, shift, x, y);
    } else if (shift.Contains(ssMiddle)) {
        MouseDown(mbMiddle, shift, x, y);
    }
    if (shift.Contains(ssLeft)) {
        hoverTime_ = hoverTime_ >= 40 ? hoverTime_ - 20 : 20;
    } else {
        hoverTime_ = kHoverTime;
    }
    ArmMouseTracking();
    message.Result = 0;
}

// ---- Keys and focus

void VqCustomControl::KeyDown(WORD& key, TShiftState shift) {
    // The keyboard's auto-repeat reaches the widget once per press.
    if (IsPressKey(key) && !keyDown_) {
        keyDown_ = true;
        GetWidget()->HandleKeyDown(key, shift);
    }
    TCustomControl::KeyDown(key, shift);
}

void VqCustomControl::KeyUp(WORD& key, TShiftState shift) {
    if (IsPressKey(key) && keyDown_) {
        keyDown_ = false;
        GetWidget()->HandleKeyUp(key, shift);
    }
    TCustomControl::KeyUp(key, shift);
}

void VqCustomControl::DoEnter() {
    Invalidate();
    TCustomControl::DoEnter();
}

void VqCustomControl::DoExit() {
    Invalidate();
    TCustomControl::DoExit();
}

// ---------------------------------------------------------------- VqCustomButton

VqCustomButton::VqCustomButton(TComponent* owner) : VqCustomControl(owner) {
    TControlStyle style = ControlStyle();
    style << csOpaque;
    SetControlStyle(style);
    // No widget exists yet, so this sizes nothing; VqButton sizes itself
    // once it has made its widget.
    SetAutoSize(true);
}

vq::WdgCustomControl* VqCustomButton::TextWidget() {
    auto* widget = dynamic_cast<vq::WdgCustomControl*>(GetWidget());
    VQ_ASSERT(widget != nullptr);
    return widget;
}

void VqCustomButton::SetCaption(const UnicodeString& value) {
    if (value != caption_) {
        caption_ = value;
    }
}

void VqCustomButton::BeforeWindowPaint() {
    if (vq::VqWidget* widget = ExistingWidget()) {
        widget->SetCaption(caption_);
    }
}

bool VqCustomButton::CanAutoSize(int& newWidth, int& newHeight) {
    // A base constructor must not reach CreateWidget, which only the
    // descendant supplies.
    const vq::VqWidget* widget = ExistingWidget();
    if (widget == nullptr) {
        return true;
    }
    newWidth = widget->Width();
    newHeight = widget->Height();
    return true;
}

void VqCustomButton::SetAlphaValue(std::uint8_t value) { CascadeAlpha(this, value); }

void VqCustomButton::PaintBackground(TBitmap* target) {
    const TRect area(0, 0, Width(), Height());
    if (parentBackground_) {
        // A form or any other parent has no face to give: the next source applies.
        if (auto* parent = dynamic_cast<VqCustomButton*>(Parent())) {
            TBitmap face;
            face.SetPixelFormat(pf24bit);
            parent->GetBackground(&face);
            const TPoint from(Left(), Top());
            CopyBitmapToBitmap(target, &area, &face, &from);
            return;
        }
    }
    if (InputBkgnd() != nullptr) {
        const TPoint from(Left(), Top());
        CopyBitmapToBitmap(target, &area, InputBkgnd(), &from);
        return;
    }
    if (VqImage* image = BackgroundImage()) {
        const TPoint from(Left() - image->Left(), Top() - image->Top());
        CopyBitmapToBitmap(target, &area, image->Picture()->Bitmap(), &from);
    }
}

void VqCustomButton::PaintToBitmap(TBitmap* target, bool drawToCanvas) {
    PaintBackground(target);
    vq::VqWidget* widget = GetWidget();
    widget->SetCaption(caption_);
    widget->PaintTo(target);
    if (drawToCanvas) {
        Canvas()->Draw(0, 0, target);
    }
}

void VqCustomButton::PaintWithChildren(TBitmap* target, bool recurse, bool force) {
    if (!Visible() && !force) {
        return;
    }
    const platform::DcPlacement placement(target->Canvas()->Handle(), Left(), Top(), Width(), Height());
    vq::VqWidget* widget = GetWidget();
    widget->SetCaption(caption_);
    widget->PaintTo(target);
    if (!recurse) {
        return;
    }
    for (int index = 0; index < ControlCount(); ++index) {
        TControl* child = Controls(index);
        if (child->Visible() || force) {
            PaintKitChild(child, target, recurse, force);
        }
    }
}

void VqCustomButton::PaintChildrenTo(TBitmap* target, TPoint origin, bool force) {
    if (!Visible() && !force) {
        return;
    }
    HDC dc = target->Canvas()->Handle();
    // Clipped to the target's own pixels (a clip of the target's size at the
    // shifted origin would cut off its right and bottom strips), then the
    // origin moved so that the button's point `origin` lands on (0, 0).
    const POINT saved = ViewportOrigin(dc);
    const platform::DcPlacement whole(dc, -saved.x, -saved.y, target->Width(), target->Height());
    const ViewportShift shift(dc, saved.x - origin.x, saved.y - origin.y);
    for (int index = 0; index < ControlCount(); ++index) {
        TControl* child = Controls(index);
        if (child->Visible() || force) {
            PaintKitChild(child, target, true, true);
        }
    }
}

// ---------------------------------------------------------------- VqButton

VqButton::VqButton(TComponent* owner) : VqCustomButton(owner) {
    vq::VqWidget* widget = GetWidget();
    widget->OnResize = [this](vq::VqWidget*) { AdjustSizeToWidget(); };
    // With the widget there, the automatic size applies.
    SetBounds(Left(), Top(), Width(), Height());
}

VqButton::~VqButton() = default;

vq::WdgButton* VqButton::ButtonWidget() {
    auto* widget = dynamic_cast<vq::WdgButton*>(GetWidget());
    VQ_ASSERT(widget != nullptr);
    return widget;
}

bool VqButton::CanAutoSize(int& newWidth, int& newHeight) {
    if (ExistingWidget() == nullptr) {
        return true;
    }
    // The image's size every time: answering "no change" for an equal size
    // would let the next SetBounds shrink the button.
    const TBitmap* image = Appearance()->Raised();
    newWidth = image->Width();
    newHeight = image->Height();
    return true;
}

void VqButton::Invalidate() {
    VqCustomButton::Invalidate();
    for (int index = 0; index < ControlCount(); ++index) {
        Controls(index)->Invalidate();
    }
    cacheDirty_ = true;
}

void VqButton::GetBackground(TBitmap* target) {
    if (cacheDirty_) {
        VqCustomButton::GetBackground(target);
    } else {
        target->Assign(&faceCache_);
    }
}

void VqButton::PaintToBitmap(TBitmap* target, bool drawToCanvas) {
    VqCustomButton::PaintToBitmap(target, drawToCanvas);
    if (faceCache_.Width() == target->Width() && faceCache_.Height() == target->Height() &&
        faceCache_.PixelFormat() == target->PixelFormat() && !faceCache_.Empty()) {
        // Every paint refreshes the cache: copying into the bitmap it has
        // spares making a new one each time.
        const TRect area(0, 0, target->Width(), target->Height());
        const TPoint origin(0, 0);
        CopyBitmapToBitmap(&faceCache_, &area, target, &origin);
    } else {
        faceCache_.Assign(target);
    }
    cacheDirty_ = false;
}

void VqButton::Click() {
    if (TCustomForm* form = GetParentForm(this)) {
        form->SetModalResult(modalResult_);
    }
    VqCustomButton::Click();
}

void VqButton::FontChanged(TObject*) { TextEffect()->Raised()->SetFont(Font()); }
