// Fixtures of the kit's control tests: a hidden host window and bitmaps whose
// pixels the tests read and write directly.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "gui/graphics/image.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "support/PixelProbe.h"

namespace kittest {

// A hidden top-level window for the controls under test. (Wine waits two
// seconds for the display when a shown top-level window goes away.)
class HiddenHost : public TCustomControl {
public:
    explicit HiddenHost(int width = 200, int height = 120) : TCustomControl(nullptr) {
        SetVisible(false);
        SetBounds(0, 0, width, height);
    }
};

// A pixel as its four bytes read as one number: 0xAARRGGBB.
using Pixel = std::uint32_t;

using testsupport::PixelBytes;

inline Pixel PixelAt(TBitmap& bitmap, int x, int y) { return testsupport::PixelArgb(bitmap, x, y); }

inline void SetPixelAt(TBitmap& bitmap, int x, int y, Pixel value) { testsupport::SetPixelArgb(bitmap, x, y, value); }

inline void Fill(TBitmap& bitmap, Pixel value) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            SetPixelAt(bitmap, x, y, value);
        }
    }
}

// A bitmap of the given format and size, every pixel `value`.
inline void Prepare(TBitmap& bitmap, TPixelFormat format, int width, int height, Pixel value) {
    bitmap.SetPixelFormat(format);
    bitmap.SetSize(width, height);
    Fill(bitmap, value);
}

// Every pixel of a different colour from its neighbours: a region copied
// from the wrong place shows.
inline void PrepareGradient(TBitmap& bitmap, int width, int height) {
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            SetPixelAt(bitmap, x, y, 0xFF000000u | static_cast<Pixel>(x * 2) << 16 | static_cast<Pixel>(y * 3) << 8 | 0x40);
        }
    }
}

// What a host control's face should be: its region of the background at
// (left, top), with `image` blended over it at (0, 0) by AlphaBlend.
inline void ExpectedFace(TBitmap& face, TBitmap& background, int left, int top, int width, int height,
                         TBitmap* image) {
    face.SetPixelFormat(pf32bit);
    face.SetSize(width, height);
    const TRect area(0, 0, width, height);
    const TPoint region(left, top);
    CopyBitmapToBitmap(&face, &area, &background, &region);
    if (image != nullptr) {
        const TRect box(0, 0, image->Width(), image->Height());
        const TPoint origin(0, 0);
        AlphaBlendBitmapClipped(&face, &box, image, &origin, 255);
    }
}

// Empty when both bitmaps have the same size and pixels (under mask);
// otherwise where and how they first differ.
inline std::string FirstDifference(TBitmap& expected, TBitmap& actual, Pixel mask = 0xFFFFFFFF) {
    if (expected.Width() != actual.Width() || expected.Height() != actual.Height()) {
        return "sizes differ";
    }
    for (int y = 0; y < expected.Height(); ++y) {
        for (int x = 0; x < expected.Width(); ++x) {
            const Pixel want = PixelAt(expected, x, y) & mask;
            const Pixel got = PixelAt(actual, x, y) & mask;
            if (want != got) {
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": expected " + std::to_string(want) +
                       ", got " + std::to_string(got);
            }
        }
    }
    return "";
}

// The DC's clip region equals `expected` (device coordinates).
inline bool ClipRegionIs(HDC dc, HRGN expected) {
    HRGN actual = CreateRectRgn(0, 0, 0, 0);
    const bool same = GetClipRgn(dc, actual) == 1 && EqualRgn(expected, actual);
    DeleteObject(actual);
    return same;
}

}  // namespace kittest
