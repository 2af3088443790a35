// The glow's straightforward algorithms, one pixel and one cell at a time,
// as the painter computed them before its fast paths: the tests hold the
// fast paths to these byte for byte.
#pragma once

#include <algorithm>

#include "gui/Painter/GlowFilter.h"
#include "gui/graphics/image.h"

namespace reference {

// Reads the part of the bitmap under rect into an int grid of grey values. Row i of the grid is
// bitmap row rect.Top + i. A negative width or height counts as zero. Cells whose pixel lies
// outside the bitmap stay 0. A bitmap that is neither 24 nor 32 bit is converted to 24 bit in
// place, so the caller's bitmap changes.
inline void BitmapToGrayGrid(TBitmap* bitmap, const TRect& rect, int**& grid) {
    const int height = std::max(rect.Height(), 0);
    const int width = std::max(rect.Width(), 0);
    // The grid is sized before the format check, so a zero-sized rect still gets a grid.
    AllocGrid(grid, static_cast<unsigned>(height), width);
    if (bitmap->PixelFormat() != pf24bit && bitmap->PixelFormat() != pf32bit) {
        bitmap->SetPixelFormat(pf24bit);
    }
    // Both accepted formats store blue, green, red first, so only the pixel stride differs.
    const int bytes = bitmap->PixelFormat() == pf32bit ? 4 : 3;
    ExtendedPrecisionScope precision;
    for (int i = 0; i < height; ++i) {
        // Each row is cleared before reading, so rows and columns outside the bitmap read as 0
        // rather than as what the grid held before.
        std::fill(grid[i], grid[i] + width, 0);
        const int y = rect.Top + i;
        if (y < 0 || y >= bitmap->Height()) {
            continue;
        }
        const BYTE* row = static_cast<const BYTE*>(bitmap->ScanLine(y));
        for (int j = 0; j < width; ++j) {
            const int x = rect.Left + j;
            if (x < 0 || x >= bitmap->Width()) {
                continue;
            }
            const BYTE* p = row + x * bytes;
            // p[2] is red, p[1] green and p[0] blue. Adding one half before the int cast rounds to
            // nearest: a white pixel sums to about 255.5 and gives 255.
            const long double grey = static_cast<long double>(p[2]) * static_cast<long double>(0.299) +
                                     static_cast<long double>(p[1]) * static_cast<long double>(0.587) +
                                     static_cast<long double>(p[0]) * static_cast<long double>(0.114) +
                                     static_cast<long double>(0.5f);
            grid[i][j] = static_cast<int>(grey);
        }
    }
}

// Cell (i, j): the strongest in-grid neighbour times its weight, divided.
inline int NeighborMaximum(NeighborWeightedFilter* filter, int** source, int rows, int cols, int i,
                           int j) {
    // rx spans rows and ry spans columns, so the kernel is read as (2 rx + 1) rows by (2 ry + 1)
    // columns, centred at [rx][ry].
    const int rx = filter->Rx();
    const int ry = filter->Ry();
    // Starting at 0 means a cell whose weighted neighbours are all 0 gives 0.
    int best = 0;
    for (int di = -rx; di <= rx; ++di) {
        const int row = i + di;
        // Neighbours off the grid are skipped, not treated as zero, so edge cells see fewer
        // candidates.
        if (row < 0 || row >= rows) {
            continue;
        }
        for (int dj = -ry; dj <= ry; ++dj) {
            const int col = j + dj;
            if (col < 0 || col >= cols) {
                continue;
            }
            const int value = source[row][col] * filter->Kernel()[rx + di][ry + dj];
            if (value > best) {
                best = value;
            }
        }
    }
    // The maximum is taken before dividing, and integer division truncates: a best product of 600
    // with divisor 4 gives 150, and 599 gives 149.
    return best / filter->Divisor();
}

// Writes the grid as alpha into a 32-bit bitmap over rect and scales each colour byte by that
// alpha. The grid is clamped to 255 in place first, so the caller's grid changes. Pixels outside
// the bitmap are skipped.
inline void SetAlphaFromGridPremultiplied(TBitmap* bitmap, const TRect& rect, int** grid) {
    for (int i = 0; i < rect.Height(); ++i) {
        for (int j = 0; j < rect.Width(); ++j) {
            grid[i][j] = std::min(grid[i][j], 255);
        }
    }
    ExtendedPrecisionScope precision;
    for (int i = 0; i < rect.Height(); ++i) {
        const int y = rect.Top + i;
        if (y < 0 || y >= bitmap->Height()) {
            continue;
        }
        BYTE* row = static_cast<BYTE*>(bitmap->ScanLine(y));
        for (int j = 0; j < rect.Width(); ++j) {
            const int x = rect.Left + j;
            if (x < 0 || x >= bitmap->Width()) {
                continue;
            }
            // The stride is fixed at four bytes, so the bitmap must already be 32 bit.
            BYTE* p = row + 4 * x;
            const int a = grid[i][j];
            p[3] = static_cast<BYTE>(a & 0xFF);
            // The scale is alpha times kByteToFraction, narrowed to double before it multiplies
            // the long double channel value.
            const double scale = static_cast<double>(a * kByteToFraction);
            for (int c = 0; c < 3; ++c) {
                // Adding one half and truncating rounds each premultiplied channel to nearest.
                const long double scaled = static_cast<long double>(p[c]) * scale + 0.5L;
                p[c] = static_cast<BYTE>(static_cast<int>(scaled) & 0xFF);
            }
        }
    }
}

}  // namespace reference
