// Bars of the kit.
//   VqCustomProgressBar_Temp  abstract base of the progress bars: a range
//                             (Min, Max), a Position inside it and the filled
//                             length in pixels that goes with it; the
//                             descendant supplies the track length and paints
#pragma once

#include "gui/controls/VqButton.h"

class VqCustomProgressBar_Temp : public VqCustomControl {
public:
    // Max 10, Min 0, Position 10; the root widget is made at once.
    explicit VqCustomProgressBar_Temp(TComponent* owner);
    // The same values; the root widget is made at its first use.
    VqCustomProgressBar_Temp(TComponent* owner, bool reversed);
    const char* ClassName() const override { return "VqCustomProgressBar_Temp"; }

    // Store and repaint; Position is not clamped again and the pixel
    // position keeps its value until the next SetPosition.
    int Max() const { return max_; }
    void SetMax(int value);
    int Min() const { return min_; }
    void SetMin(int value);
    int Position() const { return position_; }
    // A new value is clamped (Max first, then Min, so Min wins when
    // Max < Min), stored with its pixel position, and repainted.
    void SetPosition(int value);
    bool Reversed() const { return reversed_; }

    // Filled length in pixels, negative when Reversed.
    int GetPixelPosition() const { return pixelPosition_; }
    void SetPixelPosition(int value) { pixelPosition_ = value; }

    // Answers WM_ERASEBKGND with 1 and nothing else.
    void WndProc(TMessage& message) override;
    // The platform's SetBounds; a positive width or height also reaches the
    // root widget.
    void SetBounds(int left, int top, int width, int height) override;
    // The bar draws nothing of its own: its descendant paints.
    void PaintWithChildren(TBitmap* target, bool recurse, bool force) override {}
    void PaintToBitmap(TBitmap* target, bool drawToCanvas) override {}

    // Pixels that the filled part spans at Max.
    virtual int GetTrackLength() = 0;
    // Where the filled part begins inside the track (for the descendant's drawing).
    virtual int GetTrackOffset() = 0;
    // The filled length of a position, within 0 and the track length (0
    // when Max equals Min or the track has no length); negative when Reversed.
    virtual int PositionToPixels(int position);
    // The position of a filled length, within Min and Max (Max wins when
    // Max < Min); Min for a track without length.
    virtual int PixelsToPosition(int pixels);

protected:
    vq::VqWidget* CreateWidget() override { return new vq::VqWidget(); }

private:
    bool reversed_ = false;
    int max_ = 10;
    int min_ = 0;
    int position_ = 10;
    int pixelPosition_ = 0;
};
