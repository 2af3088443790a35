// The kit's picture control.
//   VqImage  a windowless control that shows a TPicture: stretched to the
//            control, or, for a 32-bit picture with alpha, blended at its own
//            size with a constant alpha; it can also paint itself into a
//            bitmap for a parent that renders off-screen
#pragma once

#include <cstdint>
#include <memory>

#include "gui/controls/VqAlphaFormat.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"

class VqImage : public TGraphicControl {
public:
    explicit VqImage(TComponent* owner);
    ~VqImage() override;
    const char* ClassName() const override { return "VqImage"; }

    // Copies picture into the control's own picture (which stays).
    TPicture* Picture() { return picture_.get(); }
    void SetPicture(TPicture* picture) { picture_->Assign(picture); }

    // Use the picture's per-pixel alpha when its bitmap is pf32bit.
    bool AlphaChannel() const { return alphaChannel_; }
    void SetAlphaChannel(bool value);
    // Apply AlphaValue as a constant alpha.
    bool AlphaBlend() const { return alphaBlend_; }
    void SetAlphaBlend(bool value);
    std::uint8_t AlphaValue() const { return alphaValue_; }
    // Repaints only while AlphaBlend is set.
    void SetAlphaValue(std::uint8_t value);
    // vafPremultiplied: the system's AlphaBlend; anything else: the software blend.
    VqAlphaFormat AlphaFormat() const { return alphaFormat_; }
    void SetAlphaFormat(VqAlphaFormat format) { alphaFormat_ = format; }

    // The picture's region (0, 0, Width, Height) copied into target at (0, 0).
    virtual void PaintTo(TBitmap* target);
    // The picture blended (constant alpha 255) into target at the control's
    // place; recurse is ignored.
    virtual void PaintOnParent(TBitmap* target, bool recurse);

    // With AutoSize, a picture with a size sizes the control; always repaints.
    void PictureChanged(TObject* sender);

protected:
    bool CanAutoSize(int& newWidth, int& newHeight) override;
    void Paint() override;

private:
    std::unique_ptr<TPicture> picture_;
    bool alphaChannel_ = true;
    bool alphaBlend_ = true;
    std::uint8_t alphaValue_ = 255;
    VqAlphaFormat alphaFormat_ = vafPremultiplied;
};
