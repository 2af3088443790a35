// Where a rectangle's pixels lie in a bitmap: the glow filter and the text
// layer walk them alike.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/Types.h"

namespace painter {

inline BYTE* PixelAt(TBitmap* bitmap, int x, int y, int bytesPerPixel) {
    return static_cast<BYTE*>(bitmap->ScanLine(y)) + static_cast<std::ptrdiff_t>(x) * bytesPerPixel;
}

// The rows and columns of a rectangle (in pixels) that lie inside the bitmap,
// as offsets from the rectangle's corner.
struct Span {
    int rowFrom, rowTo, colFrom, colTo;
};

inline Span InsideBitmap(const TBitmap* bitmap, const TRect& rect) {
    return Span{std::max(0, -rect.Top), std::min(rect.Height(), bitmap->Height() - rect.Top),
                std::max(0, -rect.Left), std::min(rect.Width(), bitmap->Width() - rect.Left)};
}

}  // namespace painter
