// Windowed controls of the kit that host a windowless widget.
//   VqCustomControl  a windowed control holding one root widget: turns the
//                    window's mouse, key and focus messages into calls on the
//                    widget, tracks the mouse's entry, leave and rest (hover
//                    repeats a held button when Repeated is set), and paints
//                    the widget off-screen over its region of a background
//                    bitmap that the parent supplies
//   VqCustomButton   a host control with a caption of its own, a choice of
//                    background sources (the parent button's face, the
//                    InputBkgnd bitmap, an image control), kit children
//                    painted into bitmaps and a constant alpha that cascades
//                    into them; its root widget is a text widget
//   VqButton         the image button: state images and a glowing caption per
//                    state, a cache of its face for children, the form's
//                    ModalResult on a click, the size of its normal image
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "gui/controls/VqWidget.h"
#include "gui/controls/WdgButton.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

class VqImage;

class VqCustomControl : public TCustomControl {
public:
    explicit VqCustomControl(TComponent* owner);
    // Deletes the root widget (and its children) before the window goes.
    ~VqCustomControl() override;
    const char* ClassName() const override { return "VqCustomControl"; }

    void SetEnabled(bool value) override;
    // WM_ERASEBKGND is answered here (nothing erased); WM_CAPTURECHANGED ends
    // a left press; WM_PAINT of the window itself first calls
    // BeforeWindowPaint.
    void WndProc(TMessage& message) override;
    // WM_MOUSEHOVER and WM_MOUSELEAVE; everything else goes on.
    void Dispatch(TMessage& message) override;

    // The control's face rendered into target, which takes the control's size.
    virtual void GetBackground(TBitmap* target);
    // The control and its kit children painted into target, whose
    // coordinates are those of the control's parent.
    virtual void PaintWithChildren(TBitmap* target, bool recurse, bool force);
    // Hit test in client coordinates.
    virtual bool PtInControl(int x, int y);
    // The control takes the root widget's size.
    virtual void AdjustSizeToWidget();
    // The background region, then the root widget, into target; with
    // drawToCanvas also target onto the control's canvas at (0, 0).
    virtual void PaintToBitmap(TBitmap* target, bool drawToCanvas);
    // Hook of WM_ERASEBKGND; nothing here.
    virtual void EraseBackground() {}

    // The root widget, made on first use. A widget made while the control
    // has no size gives the control its size; one made after the control
    // was sized takes the control's size.
    vq::VqWidget* GetWidget();

    // The parent's background bitmap, not owned: it must outlive the control
    // or be set back to null first. The control copies its own region (at
    // Left, Top) from it as its background.
    TBitmap* InputBkgnd() const { return inputBkgnd_; }
    void SetInputBkgnd(TBitmap* value);
    // A further background source of the buttons, not owned.
    VqImage* BackgroundImage() const { return backgroundImage_; }
    void SetBackgroundImage(VqImage* image) { backgroundImage_ = image; }

    // Hover messages repeat the press of a held mouse button.
    bool Repeated() const { return repeated_; }
    void SetRepeated(bool value) { repeated_ = value; }
    // Stored only.
    VqAlphaFormat AlphaFormat() const { return alphaFormat_; }
    void SetAlphaFormat(VqAlphaFormat format) { alphaFormat_ = format; }

    // Fired after every Paint.
    TNotifyEvent OnPaint;

protected:
    // The descendant's root widget, newly allocated, never null.
    virtual vq::VqWidget* CreateWidget() = 0;
    // The root widget when it exists already (null before the first GetWidget).
    vq::VqWidget* ExistingWidget() const { return widget_.get(); }

    void Paint() override;
    // Called when the window itself is to be painted, before its painting
    // starts: what asks for a repaint here is painted by this painting.
    virtual void BeforeWindowPaint() {}
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyUp(WORD& key, TShiftState shift) override;

    // Asks for WM_MOUSELEAVE, and with Repeated for WM_MOUSEHOVER after the
    // current hover time.
    void ArmMouseTracking();
    void WMMouseHover(TMessage& message);
    void WMMouseLeave(TMessage& message);

private:
    static constexpr DWORD kHoverTime = 200;

    std::unique_ptr<vq::VqWidget> widget_;
    bool repeated_ = false;
    bool mouseInside_ = false;     // the last move lay inside the control
    bool keyDown_ = false;         // Space or Enter is held
    bool leftButtonDown_ = false;  // a left press on the control awaits its release
    TBitmap* inputBkgnd_ = nullptr;
    TBitmap paintBuffer_;  // Paint's off-screen bitmap
    VqImage* backgroundImage_ = nullptr;
    VqAlphaFormat alphaFormat_ = vafDefined;
    DWORD hoverTime_ = kHoverTime;
};

class VqCustomButton : public VqCustomControl {
public:
    // Turns AutoSize on; the root widget is not made here.
    explicit VqCustomButton(TComponent* owner);
    const char* ClassName() const override { return "VqCustomButton"; }

    // The button draws its face alone: the background, then the root widget.
    void PaintToBitmap(TBitmap* target, bool drawToCanvas) override;
    // Clipped to the button's box in its parent's coordinates; with recurse
    // also the kit children, hidden ones only with force.
    void PaintWithChildren(TBitmap* target, bool recurse, bool force) override;
    // Only the kit children, into a bitmap whose (0, 0) is the point origin
    // of the button's client area, clipped to the bitmap.
    virtual void PaintChildrenTo(TBitmap* target, TPoint origin, bool force);

    // The button's own text (not the window's): it reaches the root widget
    // at the next painting. Hides the platform's non-virtual Caption.
    const UnicodeString& Caption() const { return caption_; }
    virtual void SetCaption(const UnicodeString& value);

    // The root widget's constant alpha; writing it also reaches the visible
    // kit children (a host control's own children too).
    std::uint8_t AlphaValue() { return GetWidget()->AlphaValue(); }
    void SetAlphaValue(std::uint8_t value);

    // The root widget's caption layout; none of these repaints.
    bool WordWrap() { return TextWidget()->WordWrap(); }
    void SetWordWrap(bool value) { TextWidget()->SetWordWrap(value); }
    TAlignment Alignment() { return TextWidget()->Alignment(); }
    void SetAlignment(TAlignment value) { TextWidget()->SetAlignment(value); }
    TTextLayout Layout() { return TextWidget()->Layout(); }
    void SetLayout(TTextLayout value) { TextWidget()->SetLayout(value); }
    // The widget's own margins; writing copies the values into them.
    VqTextMargins* TextMargins() { return TextWidget()->TextMargins(); }
    void SetTextMargins(VqTextMargins* value) { TextWidget()->SetTextMargins(value); }
    bool TransparentHit() { return GetWidget()->TransparentHit(); }
    void SetTransparentHit(bool value) { GetWidget()->SetTransparentHit(value); }
    std::uint8_t HitAlphaLimit() { return GetWidget()->HitAlphaLimit(); }
    void SetHitAlphaLimit(std::uint8_t value) { GetWidget()->SetHitAlphaLimit(value); }

    // Take the background from the parent's face, when the parent is a
    // button; otherwise the next source applies.
    bool ParentBackground() const { return parentBackground_; }
    void SetParentBackground(bool value) { parentBackground_ = value; }

protected:
    // The root widget's size, every time; no change while there is no widget.
    bool CanAutoSize(int& newWidth, int& newHeight) override;
    // The caption reaches an existing root widget before the painting
    // starts, so that its repaint request is part of this painting and not
    // a second one after it.
    void BeforeWindowPaint() override;
    vq::WdgCustomControl* TextWidget();

private:
    // Copies the first background source that applies into target.
    void PaintBackground(TBitmap* target);

    UnicodeString caption_;
    bool parentBackground_ = false;
};

class VqButton : public VqCustomButton {
public:
    // Makes the root widget, binds its size to the button's and the
    // button's font to the normal caption, then sizes itself.
    explicit VqButton(TComponent* owner);
    // Frees the face cache; the root widget goes with the base.
    ~VqButton() override;
    const char* ClassName() const override { return "VqButton"; }

    // Also the child controls (which may show this face); the face cache
    // is out of date from here on.
    void Invalidate() override;
    // From the face cache while it is up to date, else rendered afresh.
    void GetBackground(TBitmap* target) override;
    // Renders, then keeps a copy of the face.
    void PaintToBitmap(TBitmap* target, bool drawToCanvas) override;

    // Given to the parent form on a click.
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult value) { modalResult_ = value; }

    // The root widget's own objects; writing copies the values into them.
    VqButtonAppearance* Appearance() { return ButtonWidget()->Appearance(); }
    void SetAppearance(VqButtonAppearance* value) { ButtonWidget()->SetAppearance(value); }
    VqButtonOuterGlowTextEffect* TextEffect() { return ButtonWidget()->TextEffect(); }
    void SetTextEffect(VqButtonOuterGlowTextEffect* value) { ButtonWidget()->SetTextEffect(value); }

protected:
    // The normal-state image's size, every time.
    bool CanAutoSize(int& newWidth, int& newHeight) override;
    vq::VqWidget* CreateWidget() override { return new vq::WdgButton(); }
    // The parent form's ModalResult := ModalResult, then OnClick.
    void Click() override;
    // In place of the platform's handling: the normal-state caption takes
    // the button's font; the other states keep theirs.
    void FontChanged(TObject* sender) override;
    vq::WdgButton* ButtonWidget();

private:
    TBitmap faceCache_;
    // Dirty from the start: a clean empty cache would give a child no background.
    bool cacheDirty_ = true;
    TModalResult modalResult_ = 0;
};
