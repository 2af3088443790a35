// Test helpers that read and write single pixels of a TBitmap and build
// small bitmaps of one colour. Shared by the graphics test programs.
#pragma once

#include <windows.h>

#include <memory>
#include <ostream>

#include "platform/vcl/Graphics.h"
#include "support/PixelProbe.h"

namespace probe {

// One pixel's channels in the order PixelAt's bytes hold them: blue at byte 0, green 1, red 2,
// alpha 3. They are stored as int, and Set keeps only the low byte of each, so 256 is written as
// 0.
struct Bgra {
    int b = 0;
    int g = 0;
    int r = 0;
    int a = 0;
};

// All four channels must match. A pixel read from a 24-bit bitmap reads alpha as 0, so it equals
// only an expected value whose a is also 0.
inline bool operator==(const Bgra& x, const Bgra& y) {
    return x.b == y.b && x.g == y.g && x.r == y.r && x.a == y.a;
}
inline bool operator!=(const Bgra& x, const Bgra& y) { return !(x == y); }
// Lets gtest print a mismatch readably, for example "(b 255, g 0, r 0, a 0)".
inline std::ostream& operator<<(std::ostream& out, const Bgra& p) {
    return out << "(b " << p.b << ", g " << p.g << ", r " << p.r << ", a " << p.a << ")";
}

using testsupport::BytesPerPixel;

inline BYTE* PixelAt(TBitmap& bitmap, int x, int y) { return testsupport::PixelBytes(bitmap, x, y); }

// Alpha reads as 0 for a 24-bit bitmap.
inline Bgra Get(TBitmap& bitmap, int x, int y) {
    const BYTE* p = PixelAt(bitmap, x, y);
    // Byte 3 is read only at four bytes per pixel. At three it belongs to the next pixel.
    return Bgra{p[0], p[1], p[2], BytesPerPixel(bitmap) == 4 ? p[3] : 0};
}

inline void Set(TBitmap& bitmap, int x, int y, const Bgra& value) {
    BYTE* p = PixelAt(bitmap, x, y);
    p[0] = static_cast<BYTE>(value.b);
    p[1] = static_cast<BYTE>(value.g);
    p[2] = static_cast<BYTE>(value.r);
    // A 24-bit bitmap has no alpha byte, so value.a is dropped.
    if (BytesPerPixel(bitmap) == 4) {
        p[3] = static_cast<BYTE>(value.a);
    }
}

// Writes every pixel row by row through Set. A bitmap of zero width or height is left as it is.
inline void Fill(TBitmap& bitmap, const Bgra& value) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            Set(bitmap, x, y, value);
        }
    }
}

// The format is set before the size and Fill runs last, so every pixel of the new bitmap holds
// value, which is all zeros by default.
inline std::unique_ptr<TBitmap> MakeBitmap(int width, int height, TPixelFormat format,
                                           const Bgra& value = Bgra{}) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(width, height);
    Fill(*bitmap, value);
    return bitmap;
}

}  // namespace probe
