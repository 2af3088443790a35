/*
 * Keeps a progress bar's range and position in step with the filled length in pixels, and leaves
 * the track geometry and painting to a descendant. SetPosition clamps the value, stores it and
 * derives the pixel length through PositionToPixels. PixelsToPosition maps a length back into the
 * range. SetMin and SetMax only store and repaint.
 */
#include "gui/controls/VqScrollBar.h"

#include <algorithm>
#include <cmath>

VqCustomProgressBar_Temp::VqCustomProgressBar_Temp(TComponent* owner) : VqCustomControl(owner) {
    // Called only for its effect: the root widget is made here, not at first use.
    GetWidget();
}

VqCustomProgressBar_Temp::VqCustomProgressBar_Temp(TComponent* owner, bool reversed)
    : VqCustomControl(owner), reversed_(reversed) {}

void VqCustomProgressBar_Temp::SetMax(int value) {
    if (value == max_) {
        return;
    }
    max_ = value;
    Invalidate();
}

void VqCustomProgressBar_Temp::SetMin(int value) {
    if (value == min_) {
        return;
    }
    min_ = value;
    Invalidate();
}

void VqCustomProgressBar_Temp::SetPosition(int value) {
    // Before the clamping: a value that clamps to the current one still counts as new.
    if (value == position_) {
        return;
    }
    if (value > max_) {
        value = max_;
    }
    if (value < min_) {
        value = min_;
    }
    position_ = value;
    // The pixel length uses the track length of this moment; a later change of track length or
    // range leaves it as it is.
    pixelPosition_ = PositionToPixels(value);
    Invalidate();
}

int VqCustomProgressBar_Temp::PositionToPixels(int position) {
    const int length = GetTrackLength();
    const int limit = std::max(length, 0);
    // Differences in 64 bits: Max - Min of a wide range does not fit an int.
    const long long range = static_cast<long long>(max_) - min_;
    int pixels = 0;
    if (range != 0 && limit > 0) {
        const double fraction =
            static_cast<double>(static_cast<long long>(position) - min_) / static_cast<double>(range);
        // Rounds half up. With Min 0, Max 10, a 200-pixel track and position 3: 0.3 * 200 + 0.5 =
        // 60.5, so 60 pixels. A position below Min gives a negative value and so 0.
        const double value = fraction * length + 0.5;
        // Clamped before the conversion, which is undefined outside int.
        pixels = value <= 0.0 ? 0 : value >= limit ? limit : static_cast<int>(value);
    }
    return reversed_ ? -pixels : pixels;
}

int VqCustomProgressBar_Temp::PixelsToPosition(int pixels) {
    const int length = GetTrackLength();
    if (length == 0) {
        // No ratio: Min, clamped as any result (Max wins when Max < Min).
        return max_ < min_ ? max_ : min_;
    }
    const long long filled = reversed_ ? -static_cast<long long>(pixels) : pixels;
    const long long range = static_cast<long long>(max_) - min_;
    // The inverse, with the same rounding. 60 pixels on a 200-pixel track over 0..10 give 60 / 200
    // * 10 + 0 + 0.5 = 3.5, which truncates to 3. When Reversed, -60 is first turned into 60.
    double value = std::trunc(static_cast<double>(filled) / length * static_cast<double>(range) + min_ + 0.5);
    if (value < min_) {
        value = min_;
    }
    if (value > max_) {
        value = max_;
    }
    return static_cast<int>(value);
}

void VqCustomProgressBar_Temp::WndProc(TMessage& message) {
    if (message.Msg == WM_ERASEBKGND) {
        // A nonzero result tells Windows the background is already erased, so no default erase
        // runs before the descendant paints.
        message.Result = 1;
        return;
    }
    VqCustomControl::WndProc(message);
}

void VqCustomProgressBar_Temp::SetBounds(int left, int top, int width, int height) {
    VqCustomControl::SetBounds(left, top, width, height);
    // A zero or negative size leaves the widget's own size unchanged.
    if (width > 0) {
        GetWidget()->SetWidth(width);
    }
    if (height > 0) {
        GetWidget()->SetHeight(height);
    }
}
