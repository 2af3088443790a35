// Pictures of the platform layer.
//   TPicture  holds one image, a TBitmap that lives as long as the picture;
//             Assign copies into it and OnChange follows every change
//   TImage    a windowless control that shows a picture at its own size in
//             the top-left corner; with AutoSize it takes the picture's size
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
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

class TImage : public TGraphicControl {
public:
    // 105 x 105 pixels, like a fresh image control of the form designer.
    explicit TImage(TComponent* owner);
    const char* ClassName() const override { return "TImage"; }

    // The control's own picture (copies land in it); every change repaints.
    TPicture* Picture() { return &picture_; }
    void SetPicture(TPicture* picture) { picture_.Assign(picture); }

    // The canvas of the picture's bitmap: what is drawn on it changes the
    // picture (and so the control). The paint canvas is TGraphicControl's.
    TCanvas* Canvas() { return picture_.Bitmap()->Canvas(); }

protected:
    // The picture's size, when it has one.
    bool CanAutoSize(int& newWidth, int& newHeight) override;
    void Paint() override;

private:
    void PictureChanged(TObject*);

    TPicture picture_;
};
