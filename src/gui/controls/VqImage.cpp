/*
 * Holds a TPicture whose changes resize the control (with AutoSize) and repaint it. Paint picks
 * one of three drawing paths from AlphaChannel, the bitmap's pixel format, AlphaBlend and
 * AlphaFormat. PaintTo and PaintOnParent instead copy or blend the bitmap into a bitmap supplied
 * by the caller.
 */
#include "gui/controls/VqImage.h"

#include "gui/graphics/image.h"

VqImage::VqImage(TComponent* owner) : TGraphicControl(owner), picture_(std::make_unique<TPicture>()) {
    // Every change to the picture goes through PictureChanged.
    picture_->OnChange = TNotifyEvent(this, &VqImage::PictureChanged);
}

VqImage::~VqImage() = default;

void VqImage::SetAlphaChannel(bool value) {
    if (value != alphaChannel_) {
        alphaChannel_ = value;
        PictureChanged(this);
    }
}

void VqImage::SetAlphaBlend(bool value) {
    if (value != alphaBlend_) {
        alphaBlend_ = value;
        PictureChanged(this);
    }
}

void VqImage::SetAlphaValue(std::uint8_t value) {
    if (value == alphaValue_) {
        return;
    }
    alphaValue_ = value;
    if (alphaBlend_) {
        PictureChanged(this);
    }
}

void VqImage::PictureChanged(TObject*) {
    // A picture with no width or height leaves the bounds as they are but still repaints.
    if (AutoSize() && picture_->Width() > 0 && picture_->Height() > 0) {
        SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
    }
    Invalidate();
}

bool VqImage::CanAutoSize(int& newWidth, int& newHeight) {
    // The layer knows no alignment: every control counts as unaligned.
    newWidth = picture_->Width();
    newHeight = picture_->Height();
    return true;
}

void VqImage::Paint() {
    TBitmap* bitmap = picture_->Bitmap();
    // A control or bitmap with no area draws nothing.
    if (Width() == 0 || Height() == 0 || bitmap->Width() == 0 || bitmap->Height() == 0) {
        return;
    }
    const TRect area(0, 0, Width(), Height());
    // Without per-pixel alpha, the bitmap is stretched to fill the whole control.
    if (!alphaChannel_ || bitmap->PixelFormat() != pf32bit) {
        Canvas()->StretchDraw(area, bitmap);
        return;
    }
    const TPoint origin(0, 0);
    if (!alphaBlend_) {
        // With AlphaBlend off, the bitmap is still blended by its per-pixel alpha, using constant
        // alpha 255.
        DrawBlendedSoftware(Canvas(), &area, bitmap, &origin, 255);
    } else if (alphaFormat_ == vafPremultiplied) {
        DrawBlended(Canvas(), &area, bitmap, &origin, alphaValue_);
    } else {
        DrawBlendedSoftware(Canvas(), &area, bitmap, &origin, alphaValue_);
    }
}

void VqImage::PaintTo(TBitmap* target) {
    const TRect area(0, 0, Width(), Height());
    const TPoint origin(0, 0);
    CopyBitmapToBitmap(target, &area, picture_->Bitmap(), &origin);
}

void VqImage::PaintOnParent(TBitmap* target, bool) {
    const TRect area(Left(), Top(), Left() + Width(), Top() + Height());
    const TPoint origin(0, 0);
    AlphaBlendBitmapClipped(target, &area, picture_->Bitmap(), &origin, 255);
}
