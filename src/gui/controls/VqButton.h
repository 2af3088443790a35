// Windowed controls of the kit that host a windowless widget.
//   VqCustomControl  a windowed control holding one root widget: turns the
//                    window's mouse, key and focus messages into calls on the
//                    widget, tracks the mouse's entry, leave and rest (hover
//                    repeats a held button when Repeated is set), and paints
//                    the widget off-screen over its region of a background
//                    bitmap that the parent supplies
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "gui/controls/VqWidget.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

class VqImage;

class VqCustomControl : public TCustomControl {
public:
    explicit VqCustomControl(TComponent* owner);
    // Deletes the root widget (and its children) before the window goes.
    ~VqCustomControl() override;
    const char* ClassName() const override { return "VqCustomControl"; }

    void SetEnabled(bool value) override;
    // WM_ERASEBKGND is answered here (nothing erased); WM_CAPTURECHANGED ends
    // a left press.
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
    VqImage* backgroundImage_ = nullptr;
    VqAlphaFormat alphaFormat_ = vafDefined;
    DWORD hoverTime_ = kHoverTime;
};
