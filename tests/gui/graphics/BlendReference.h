// The software blend's straightforward algorithm, one channel at a time in
// extended precision, as BlendPixels computed it before its fast path: the
// tests hold the fast path to it byte for byte.
#pragma once

#include <algorithm>

#include "gui/graphics/image.h"

namespace reference {

inline void BlendPixels(TBitmap* dest, const TRect* rect, TBitmap* src, const TPoint* point,
                        BYTE alpha) {
    if (dest->PixelFormat() != pf24bit) {
        dest->SetPixelFormat(pf24bit);
    }
    ExtendedPrecisionScope precision;
    const double k1 = static_cast<double>(alpha * kByteToFraction);
    for (int i = 0; i < rect->Height(); ++i) {
        const int sy = point->y + i;
        const int dy = rect->Top + i;
        if (sy < 0 || sy >= src->Height() || dy < 0 || dy >= dest->Height()) {
            continue;
        }
        const BYTE* srcRow = static_cast<const BYTE*>(src->ScanLine(sy));
        BYTE* destRow = static_cast<BYTE*>(dest->ScanLine(dy));
        for (int j = 0; j < rect->Width(); ++j) {
            const int sx = point->x + j;
            const int dx = rect->Left + j;
            if (sx < 0 || sx >= src->Width() || dx < 0 || dx >= dest->Width()) {
                continue;
            }
            const BYTE* s = srcRow + 4 * sx;
            BYTE* d = destRow + 3 * dx;
            const double kA = static_cast<double>(s[3] * kByteToFraction);
            const double k = static_cast<double>(static_cast<long double>(k1) * kA);
            const double m = static_cast<double>(1.0L - k);
            for (int c = 0; c < 3; ++c) {
                const long double value =
                    static_cast<long double>(s[c]) * k + static_cast<long double>(d[c]) * m;
                d[c] = static_cast<BYTE>(static_cast<long long>(value) & 0xFF);
            }
        }
    }
}

}  // namespace reference
