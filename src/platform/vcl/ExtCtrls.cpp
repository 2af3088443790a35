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
