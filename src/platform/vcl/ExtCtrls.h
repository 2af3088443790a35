// Pictures of the platform layer.
//   TPicture  holds one image, a TBitmap that lives as long as the picture;
//             Assign copies into it and OnChange follows every change
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"

class TPicture : public TPersistent {
public:
    TPicture();
    const char* ClassName() const override { return "TPicture"; }

    // The picture's own bitmap (never replaced: copies land in it).
    TBitmap* Bitmap() { return &bitmap_; }
    TGraphic* Graphic() { return &bitmap_; }
    int Width() const { return bitmap_.Width(); }
    int Height() const { return bitmap_.Height(); }

    // Copies a TPicture's or a TBitmap's image into the picture's bitmap;
    // null empties it; any other source is the assignment error.
    void Assign(TPersistent* source) override;

    // Fired after every change of the image.
    TNotifyEvent OnChange;

private:
    void BitmapChanged(TObject*) { OnChange(this); }

    TBitmap bitmap_;
};
