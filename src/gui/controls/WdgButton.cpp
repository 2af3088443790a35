/*
 * Lays a caption out inside a widget's rectangle and builds a four-state image button on top of
 * it. WdgCustomControl turns alignment, layout and wrapping into DrawText flags and a rectangle
 * inset by the margins, and asks the subclass for a text painter per state. WdgButton keeps only
 * pressed_ from its mouse hooks and works out the visual state at paint time from Enabled, Hovered
 * and pressed_; the hooks merely invalidate when the painted state would differ. Each paint copies
 * the state image into face_, draws the caption on the copy and blends it into the target, and a
 * new Raised image resizes the widget.
 */
#include "gui/controls/WdgButton.h"

#include <cstring>

namespace vq {

// ---------------------------------------------------------------- WdgCustomControl

WdgCustomControl::WdgCustomControl() : textMargins_(std::make_unique<VqTextMargins>()) {}

WdgCustomControl::~WdgCustomControl() = default;

void WdgCustomControl::SetTextMargins(VqTextMargins* value) { textMargins_->Assign(value); }

// Example: right alignment, bottom layout and no wrap give DT_RIGHT | DT_BOTTOM | DT_SINGLELINE |
// DT_VCENTER.
UINT WdgCustomControl::DrawTextFlags() const {
    UINT flags = 0;
    switch (alignment_) {
    case taRightJustify:
        flags |= DT_RIGHT;
        break;
    case taCenter:
        flags |= DT_CENTER;
        break;
    case taLeftJustify:
        break;
    }
    switch (layout_) {
    case tlCenter:
        flags |= DT_VCENTER;
        break;
    case tlBottom:
        flags |= DT_BOTTOM;
        break;
    case tlTop:
        break;
    }
    flags |= wordWrap_ ? UINT{DT_WORDBREAK} : UINT{DT_SINGLELINE | DT_VCENTER};
    return flags;
}

TRect WdgCustomControl::TextRect() const {
    return TRect(textMargins_->Left(), textMargins_->Top(), Width() - textMargins_->Right(),
                 Height() - textMargins_->Bottom());
}

void WdgCustomControl::DrawText(TBitmap* target, int state) {
    TRect rect = TextRect();
    const UINT flags = DrawTextFlags();
    if (!Enabled()) {
        target->Canvas()->Font()->SetColor(clGrayText);
    }
    TTextPainter* painter = GetTextPainter(state);
    // DrawText places only single-line text vertically; a wrapped caption is
    // moved down here by its measured height.
    if (wordWrap_ && layout_ != tlTop) {
        TRect measured = rect;
        painter->CalcRect(target->Canvas(), Caption().c_str(), &measured, flags);
        // Example: a 40-pixel rectangle with 16 pixels of text gives a slack of 24, which moves a
        // centred caption down 12 and a bottom one down 24. Text taller than the rectangle stays
        // at the top.
        const int slack = rect.Height() - measured.Height();
        if (slack > 0) {
            rect.Top += layout_ == tlCenter ? slack / 2 : slack;
        }
    }
    painter->DrawText(target, Caption().c_str(), &rect, flags, false, true);
}

// ---------------------------------------------------------------- WdgButton

WdgButton::WdgButton()
    : appearance_(std::make_unique<VqButtonAppearance>(
          VqAppearanceChangeEvent(this, &WdgButton::AppearanceChanged))),
      textEffect_(std::make_unique<VqButtonOuterGlowTextEffect>()) {}

WdgButton::~WdgButton() {
    // Without these resets, member order would destroy the text effect first.
    appearance_.reset();
    textEffect_.reset();
}

bool WdgButton::HitTest(int x, int y) {
    if (!VqWidget::HitTest(x, y)) {
        return false;
    }
    if (TransparentHit()) {
        return true;
    }
    TBitmap* image = appearance_->GetStateImage(state_);
    // x and y are in the parent's coordinates; subtracting the position reaches the image, which
    // may be smaller than the bounds.
    const int px = x - Left();
    const int py = y - Top();
    if (px < 0 || px >= image->Width() || py < 0 || py >= image->Height()) {
        return false;
    }
    // Only a 32-bit image has an alpha byte to read.
    if (image->PixelFormat() == pf24bit) {
        return true;
    }
    // Flushes pending GDI drawing before the bitmap's bits are read directly.
    GdiFlush();
    const BYTE* pixel = static_cast<const BYTE*>(image->ScanLine(py)) + 4 * px;
    // Byte 3 of a 32-bit pixel is its alpha: with a limit of 40, alpha 40 misses and 41 hits.
    return pixel[3] > HitAlphaLimit();
}

void WdgButton::SetEnabled(bool value) {
    WdgCustomControl::SetEnabled(value);
    // Cleared even when the value is unchanged and the base returns early.
    pressed_ = false;
}

void WdgButton::Paint(TBitmap* target, const TRect& rect) {
    if (!Enabled()) {
        // Disabled outranks hover, and Pressed shows only while the button is also hovered.
        state_ = StateDisabled;
    } else if (!Hovered()) {
        state_ = StateNormal;
    } else {
        state_ = pressed_ ? StatePressed : StateHovered;
    }
    // A copy: the caption and any premultiplication must not reach the
    // appearance's own images. The copy's bitmap is kept between paints.
    CopyImage(&face_, appearance_->GetStateImage(state_));
    if (!Caption().empty()) {
        DrawText(&face_, state_);
    }
    DrawImage(target, rect.TopLeft(), &face_);
}

void WdgButton::CopyImage(TBitmap* copy, TBitmap* image) {
    if (image->Empty() || copy->Width() != image->Width() || copy->Height() != image->Height() ||
        copy->PixelFormat() != image->PixelFormat()) {
        copy->Assign(image);
        return;
    }
    // Assumes a 24- or 32-bit image: 64 pixels of 32-bit are 256 bytes per row.
    const size_t rowBytes = static_cast<size_t>(image->Width()) * (image->PixelFormat() == pf24bit ? 3 : 4);
    for (int y = 0; y < image->Height(); ++y) {
        std::memcpy(copy->ScanLine(y), image->ScanLine(y), rowBytes);
    }
}

void WdgButton::MouseMove(TShiftState, int, int) {
    // Example: after entering, state_ is Normal and pressed_ is false, so the first move
    // invalidates; the paint sets Hovered and later moves do nothing.
    if ((pressed_ && state_ != StatePressed) || (!pressed_ && state_ != StateHovered)) {
        Invalidate();  // the state is recomputed when painting
    }
}

void WdgButton::MouseDown(TMouseButton button, TShiftState, int, int) {
    if (button == mbLeft) {
        if (!pressed_) {
            pressed_ = true;
            Invalidate();
        }
    } else if (pressed_) {
        pressed_ = false;
        Invalidate();
    }
}

void WdgButton::MouseUp(TMouseButton, TShiftState, int, int) {
    if (pressed_) {
        pressed_ = false;
        Invalidate();
    }
}

void WdgButton::MouseLeave() {
    if (state_ != StateNormal) {
        // Resets state_ directly so that the next MouseMove compares against Normal; pressed_ is
        // left as it is.
        state_ = StateNormal;
        Invalidate();
    }
}

TTextPainter* WdgButton::GetTextPainter(int state) { return textEffect_->GetPainter(state); }

void WdgButton::SetAppearance(VqButtonAppearance* value) { appearance_->Assign(value); }

void WdgButton::SetTextEffect(VqButtonOuterGlowTextEffect* value) { textEffect_->Assign(value); }

void WdgButton::AppearanceChanged(TObject*, int index) {
    if (index != VqButtonAppearance::RaisedIndex) {
        return;
    }
    // Width and height are set by two separate SetBounds calls, so OnResize can fire twice and
    // CheckNewSize may adjust each value.
    SetWidth(appearance_->Raised()->Width());
    SetHeight(appearance_->Raised()->Height());
}

}  // namespace vq
