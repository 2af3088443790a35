// Text and button widgets of the kit.
//   vq::WdgCustomControl  a widget with a caption laid out in its rectangle
//                         (word wrap, alignment, vertical layout, margins) and
//                         drawn through a text painter chosen by visual state
//   vq::WdgButton         four state images and a glowing caption per state,
//                         with a small normal / pressed / hovered / disabled
//                         state machine driven by the widget's mouse hooks
#pragma once

#include <windows.h>

#include <memory>

#include "gui/Painter/TextPainter.h"
#include "gui/controls/VqButtonAppearance.h"
#include "gui/controls/VqTextEffects.h"
#include "gui/controls/VqWidget.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Types.h"

namespace vq {

class WdgCustomControl : public VqWidget {
public:
    WdgCustomControl();
    ~WdgCustomControl() override;

    // Draws Caption into target, laid out in TextRect, with the painter of
    // the state.
    virtual void DrawText(TBitmap* target, int state);
    // The painter for a visual state; the widget does not free it.
    virtual TTextPainter* GetTextPainter(int state) = 0;
    // Store only: no repaint.
    virtual void SetAlignment(TAlignment value) { alignment_ = value; }
    virtual void SetLayout(TTextLayout value) { layout_ = value; }
    // Copies the values into the widget's own margins, which stay (a null
    // source is the assignment error).
    virtual void SetTextMargins(VqTextMargins* value);

    // The DrawText format flags of Alignment, Layout and WordWrap. A
    // single-line caption always carries DT_VCENTER.
    UINT DrawTextFlags() const;
    // (0, 0, Width, Height) inset by the margins.
    TRect TextRect() const;

    TAlignment Alignment() const { return alignment_; }
    TTextLayout Layout() const { return layout_; }
    VqTextMargins* TextMargins() const { return textMargins_.get(); }
    bool WordWrap() const { return wordWrap_; }
    // Store only, as the host writes the setting.
    void SetWordWrap(bool value) { wordWrap_ = value; }

private:
    bool wordWrap_ = false;
    TAlignment alignment_ = taCenter;
    TTextLayout layout_ = tlCenter;
    std::unique_ptr<VqTextMargins> textMargins_;
};

class WdgButton : public WdgCustomControl {
public:
    // Visual states; the same numbers index the appearance's images and the
    // text effect's states.
    static constexpr int StateNormal = 0;
    static constexpr int StatePressed = 1;
    static constexpr int StateHovered = 2;
    static constexpr int StateDisabled = 3;

    WdgButton();
    // Frees the appearance, then the text effect.
    ~WdgButton() override;

    // With TransparentHit the rectangle alone; otherwise also a point of the
    // state image whose alpha exceeds HitAlphaLimit. An image without alpha
    // (24-bit) takes every point inside it.
    bool HitTest(int x, int y) override;
    // Also ends a press in progress.
    void SetEnabled(bool value) override;
    // The state image with the caption drawn on a copy of it.
    void Paint(TBitmap* target, const TRect& rect) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseLeave() override;
    TTextPainter* GetTextPainter(int state) override;

    bool IsHovered() const { return Hovered(); }
    bool IsPressed() const { return pressed_; }
    // The state last painted (or reset by a leave).
    int State() const { return state_; }

    // The widget's own settings objects; they live as long as the widget.
    VqButtonAppearance* Appearance() const { return appearance_.get(); }
    VqButtonOuterGlowTextEffect* TextEffect() const { return textEffect_.get(); }
    // Copy the values into the widget's own objects, which stay bound to the
    // widget (a null source is the assignment error).
    void SetAppearance(VqButtonAppearance* value);
    void SetTextEffect(VqButtonOuterGlowTextEffect* value);

    // The appearance's change report: a new Raised image sizes the widget;
    // other images change nothing.
    void AppearanceChanged(TObject* sender, int index);

private:
    // copy := image, into copy's own pixels when the size and format match.
    static void CopyImage(TBitmap* copy, TBitmap* image);

    TBitmap face_;  // the state image with its caption, painted into the target
    std::unique_ptr<VqButtonAppearance> appearance_;
    std::unique_ptr<VqButtonOuterGlowTextEffect> textEffect_;
    int state_ = StateNormal;
    bool pressed_ = false;
};

}  // namespace vq
