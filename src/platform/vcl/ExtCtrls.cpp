/*
 * Implements the picture holder and the image control. A change to the picture's bitmap fires
 * TPicture::OnChange, which the image handles by calling SetBounds again when AutoSize is on and
 * then repainting. Paint draws the bitmap at the control's top-left corner.
 */
#include "platform/vcl/ExtCtrls.h"

TPicture::TPicture() { bitmap_.OnChange = TNotifyEvent(this, &TPicture::BitmapChanged); }

void TPicture::Assign(TPersistent* source) {
    if (auto* picture = dynamic_cast<TPicture*>(source)) {
        bitmap_.Assign(picture->Bitmap());
    } else if (source == nullptr || dynamic_cast<TBitmap*>(source) != nullptr) {
        bitmap_.Assign(source);
    } else {
        TPersistent::Assign(source);
    }
}

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
    picture_.OnChange = TNotifyEvent(this, &TImage::PictureChanged);
    SetBounds(0, 0, 105, 105);
}

bool TImage::CanAutoSize(int& newWidth, int& newHeight) {
    // An empty picture leaves the proposed size unchanged; the answer is true either way.
    if (picture_.Width() > 0 && picture_.Height() > 0) {
        newWidth = picture_.Width();
        newHeight = picture_.Height();
    }
    return true;
}

void TImage::PictureChanged(TObject*) {
    if (AutoSize()) {
        SetBounds(Left(), Top(), Width(), Height());
    }
    Invalidate();
}

void TImage::Paint() {
    if (picture_.Width() > 0 && picture_.Height() > 0) {
        TGraphicControl::Canvas()->Draw(0, 0, picture_.Bitmap());
    }
}
