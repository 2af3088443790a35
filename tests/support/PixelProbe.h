// Reading and writing single pixels of a TBitmap, for every test that looks
// at what was drawn. GDI is flushed first, so pending drawing has landed.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/vcl/Graphics.h"

namespace testsupport {

// 3 for pf24bit, 4 for pf32bit and pfDevice.
inline int BytesPerPixel(const TBitmap& bitmap) { return bitmap.PixelFormat() == pf24bit ? 3 : 4; }

// The first byte (blue) of pixel (x, y); row 0 is the top row.
inline BYTE* PixelBytes(TBitmap& bitmap, int x, int y) {
    GdiFlush();
    return static_cast<BYTE*>(bitmap.ScanLine(y)) + static_cast<std::ptrdiff_t>(x) * BytesPerPixel(bitmap);
}

// The pixel as 0xAARRGGBB (alpha 0 for a 24-bit bitmap).
inline std::uint32_t PixelArgb(TBitmap& bitmap, int x, int y) {
    const BYTE* p = PixelBytes(bitmap, x, y);
    const std::uint32_t alpha = BytesPerPixel(bitmap) == 4 ? p[3] : 0;
    return (alpha << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

inline void SetPixelArgb(TBitmap& bitmap, int x, int y, std::uint32_t value) {
    BYTE* p = PixelBytes(bitmap, x, y);
    p[0] = static_cast<BYTE>(value);
    p[1] = static_cast<BYTE>(value >> 8);
    p[2] = static_cast<BYTE>(value >> 16);
    if (BytesPerPixel(bitmap) == 4) {
        p[3] = static_cast<BYTE>(value >> 24);
    }
}

// The pixel's colour as a TColor (0x00BBGGRR), alpha dropped.
inline TColor PixelColor(TBitmap& bitmap, int x, int y) {
    const BYTE* p = PixelBytes(bitmap, x, y);
    return RGB(p[2], p[1], p[0]);
}

}  // namespace testsupport
