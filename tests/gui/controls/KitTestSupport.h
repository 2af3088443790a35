// Fixtures of the kit's control tests: a hidden host window and bitmaps whose
// pixels the tests read and write directly.
#pragma once

#include <windows.h>

#include <cstdint>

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

// The DC's clip region equals `expected` (device coordinates).
inline bool ClipRegionIs(HDC dc, HRGN expected) {
    HRGN actual = CreateRectRgn(0, 0, 0, 0);
    const bool same = GetClipRgn(dc, actual) == 1 && EqualRgn(expected, actual);
    DeleteObject(actual);
    return same;
}

}  // namespace kittest
