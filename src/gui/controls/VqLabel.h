// The kit's glowing label.
//   vq::VqComponent  what a host control needs of a kit child it paints
//                    off-screen: PaintTo, PaintOnParent
//   VqRadiation      the label's glow settings; holds no values, reads and
//                    writes the label's glow painter
//   VqLabel          a platform label whose caption is drawn through its own
//                    outer-glow painter, on its window or into a bitmap
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "gui/Painter/TextPainter.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Types.h"

namespace vq {

class VqComponent {
public:
    virtual ~VqComponent() = default;
    // Sizes target to the component and draws it at (0, 0).
    virtual void PaintTo(TBitmap* target) = 0;
    // Draws the component at its own place into its parent's bitmap.
    virtual void PaintOnParent(TBitmap* target, bool flag) = 0;
};

}  // namespace vq

class VqLabel;

class VqRadiation : public TPersistent {
public:
    explicit VqRadiation(VqLabel* owner) : owner_(owner) {}
    const char* ClassName() const override { return "VqRadiation"; }

    std::uint8_t Opacity() const;
    unsigned Radius() const;
    std::uint8_t Spread() const;
    TColor Color() const;
    int X() const;
    int Y() const;
    // A setter that changes the value calls Changed; an equal value is not
    // stored again.
    void SetOpacity(std::uint8_t value);
    void SetRadius(unsigned value);
    void SetSpread(std::uint8_t value);
    void SetColor(TColor value);
    void SetX(int value);
    void SetY(int value);

    VqLabel* Owner() const { return owner_; }

protected:
    // Copies the six values into another VqRadiation's painter, then calls
    // its Changed once.
    void AssignTo(TPersistent* dest) override;
    // The owner sizes itself again, unless it is being read from a form.
    void Changed();

private:
    TOuterGlowTextPainter* Painter() const;

    VqLabel* owner_;
};

class VqLabel : public TCustomLabel, public vq::VqComponent {
public:
    explicit VqLabel(TComponent* owner);
    // Releases the glow painter, frees Radiation, then the platform label goes.
    ~VqLabel() override;
    const char* ClassName() const override { return "VqLabel"; }

    // Measures with DT_CALCRECT in flags, else draws, through the glow
    // painter; the ellipsis flag of EllipsisPosition is added.
    void DoDrawText(TRect& rect, int flags) override;
    // Target takes the label's size; the caption is drawn at (0, 0). An empty
    // caption leaves target as it is.
    void PaintTo(TBitmap* target) override;
    // The caption at (Left, Top) of target, which keeps its size; flag has no
    // effect. Callers move the viewport origin to the parent's first.
    void PaintOnParent(TBitmap* target, bool flag) override;

    VqRadiation* Radiation() const { return radiation_.get(); }
    // Copies the values: the label keeps its own object (a null source is
    // the assignment error).
    void SetRadiation(VqRadiation* value) { radiation_->Assign(value); }

    // Written by a parent skinned button; the drawing does not read it.
    std::uint8_t AlphaValue() const { return alphaValue_; }
    void SetAlphaValue(std::uint8_t value) { alphaValue_ = value; }

    // DT_EXPANDTABS with the alignment, word-wrap and ellipsis flags;
    // DT_NOPREFIX when ShowAccelChar is off, so that data keeps its "&".
    UINT DrawTextFlags() const;
    void CalcCaptionRect(TCanvas* canvas, TRect& rect, unsigned flags);
    // Fills rect with Color unless Transparent, then the caption: glowing
    // when enabled, plain in clGrayText when disabled.
    void DrawCaption(TCanvas* canvas, TRect& rect, unsigned flags);
    // Moves rect down by the free height below the measured caption (half of
    // it, truncated, for tlCenter); nothing for tlTop.
    void AdjustLayout(TCanvas* canvas, TRect& rect, unsigned flags);

protected:
    // For a test or a form reader that marks the label as being read.
    void SetReading(bool reading) {
        if (reading) {
            IncludeComponentState(csReading);
        } else {
            ExcludeComponentState(csReading);
        }
    }

private:
    friend class VqRadiation;

    struct PainterRelease {
        void operator()(TTextPainter* painter) const { painter->Release(); }
    };
    void PaintIn(TBitmap* target, TRect rect);

    std::unique_ptr<TOuterGlowTextPainter, PainterRelease> glowPainter_;
    std::unique_ptr<VqRadiation> radiation_;
    std::uint8_t alphaValue_ = 255;
};
