#include "gui/Painter/GlowFilter.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "gui/Painter/PixelSpan.h"
#include "gui/graphics/image.h"
#include "platform/Assert.h"

namespace {

using painter::InsideBitmap;
using painter::PixelAt;
using painter::Span;

// The glow is the painters' part: its checks are reported under their name.
constexpr char kCheckedIn[] = "TextPainter";

// The check's text spells the pixel format as the platform's property.
void CheckBitmapIs32Bit(const TBitmap* bitmap, int line) {
    if (bitmap->PixelFormat() != pf32bit) {
        platform::AssertionFailed("bitmap->PixelFormat == pf32bit", kCheckedIn, line);
    }
}

int LimitCell(int& cell) {
    if (cell > 255) {
        cell = 255;
    }
    return cell;
}

// trunc(0.299 red + 0.587 green + 0.114 blue + 0.5) with a 64-bit mantissa;
// the caller holds an ExtendedPrecisionScope.
int GreyLevel(const BYTE* p) {
    const long double grey = static_cast<long double>(p[2]) * static_cast<long double>(0.299) +
                             static_cast<long double>(p[1]) * static_cast<long double>(0.587) +
                             static_cast<long double>(p[0]) * static_cast<long double>(0.114) +
                             static_cast<long double>(0.5f);
    return static_cast<int>(grey);
}

// The grey level of every neutral pixel (blue = green = red), which is what
// white text on black mostly consists of; built once with GreyLevel itself.
const int* NeutralGreyLevels() {
    static const std::array<int, 256> levels = [] {
        std::array<int, 256> table{};
        ExtendedPrecisionScope precision;
        for (int v = 0; v < 256; ++v) {
            const BYTE pixel[3] = {static_cast<BYTE>(v), static_cast<BYTE>(v), static_cast<BYTE>(v)};
            table[v] = GreyLevel(pixel);
        }
        return table;
    }();
    return levels.data();
}

}  // namespace

void AllocGrid(int**& grid, unsigned rows, int cols) {
    grid = new int*[rows];
    for (unsigned i = 0; i < rows; ++i) {
        grid[i] = new int[static_cast<size_t>(std::max(cols, 0))];
    }
}

void FreeGrid(int** grid, unsigned rows) {
    if (grid == nullptr) {
        return;
    }
    for (unsigned i = 0; i < rows; ++i) {
        delete[] grid[i];
    }
    delete[] grid;
}

// The grey levels of the rectangle into a grid of its height x width.
void GreyLevelsInto(TBitmap* bitmap, const TRect& rect, int** grid) {
    const int height = std::max(rect.Height(), 0);
    const int width = std::max(rect.Width(), 0);
    if (bitmap->PixelFormat() != pf24bit && bitmap->PixelFormat() != pf32bit) {
        bitmap->SetPixelFormat(pf24bit);
    }
    const int bytes = bitmap->PixelFormat() == pf32bit ? 4 : 3;
    const int* neutral = NeutralGreyLevels();
    ExtendedPrecisionScope precision;
    for (int i = 0; i < height; ++i) {
        std::fill(grid[i], grid[i] + width, 0);
    }
    const Span span = InsideBitmap(bitmap, rect);
    for (int i = span.rowFrom; i < span.rowTo; ++i) {
        const BYTE* p = PixelAt(bitmap, rect.Left + span.colFrom, rect.Top + i, bytes);
        int* cells = grid[i];
        for (int j = span.colFrom; j < span.colTo; ++j, p += bytes) {
            cells[j] = p[0] == p[1] && p[1] == p[2] ? neutral[p[0]] : GreyLevel(p);
        }
    }
}

void BitmapToGrayGrid(TBitmap* bitmap, const TRect& rect, int**& grid) {
    AllocGrid(grid, static_cast<unsigned>(std::max(rect.Height(), 0)), std::max(rect.Width(), 0));
    GreyLevelsInto(bitmap, rect, grid);
}

void ApplyFilter(Filter* filter, int** source, int rowOffset, int colOffset, int rows, int cols,
                 int** dest, int destRowOffset, int destColOffset) {
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            dest[destRowOffset + i][destColOffset + j] =
                filter->Apply(source, rowOffset, colOffset, rows, cols, i, j);
        }
    }
}

NeighborWeightedFilter::NeighborWeightedFilter(int** kernel, int rx, int ry, int divisor)
    : kernel_(kernel), divisor_(divisor), rx_(rx), ry_(ry) {}

NeighborWeightedFilter::~NeighborWeightedFilter() {
    FreeGrid(kernel_, static_cast<unsigned>(2 * rx_ + 1));
}

int NeighborWeightedFilter::Apply(int** source, int rowOffset, int colOffset, int rows, int cols,
                                  int i, int j) {
    int best = 0;
    for (int di = -rx_; di <= rx_; ++di) {
        const int row = i + di;
        if (row < 0 || row >= rows) {
            continue;
        }
        const int* weights = kernel_[rx_ + di];
        const int* cells = source[rowOffset + row];
        for (int dj = -ry_; dj <= ry_; ++dj) {
            const int col = j + dj;
            if (col < 0 || col >= cols) {
                continue;
            }
            const int value = cells[colOffset + col] * weights[ry_ + dj];
            if (value > best) {
                best = value;
            }
        }
    }
    return best / divisor_;
}

namespace {

// The whole grid through a neighbour-maximum kernel whose weights depend only
// on the distance to the centre (the four mirrored cells weigh the same).
// Why it gives Apply's cells: with weights never negative,
//   max(a w, b w) = max(a, b) w,
// so the mirrored cells are combined with max before one multiplication, and
// the floor of a maximum is the maximum of the floors, so each product is
// divided by 256 at once. Grey levels times weights of at most 256 fit 16
// bits: mulhi(grey << 7, 2 w) = floor(grey w / 256), eight cells at a time.
// Cells outside the grid count as zero, as skipping them does. Returns
// false, computing nothing, for a kernel or grid outside these bounds.
bool MirroredMaximum(int** kernel, int rx, int ry, int divisor, int** source, int rows, int cols,
                     int** dest) {
    if (divisor != 256 || rx < 0 || ry < 0 || rows <= 0 || cols <= 0) {
        return false;
    }
    const int quarterCols = ry + 1;
    std::vector<std::uint16_t> weights(static_cast<size_t>((rx + 1) * quarterCols));
    std::vector<bool> rowHasWeight(static_cast<size_t>(rx + 1), false);
    for (int di = 0; di <= rx; ++di) {
        for (int dj = 0; dj <= ry; ++dj) {
            // A negative weight never beats the start value 0: it acts as 0.
            const int w = std::max(kernel[rx + di][ry + dj], 0);
            if (w != std::max(kernel[rx - di][ry + dj], 0) ||
                w != std::max(kernel[rx + di][ry - dj], 0) ||
                w != std::max(kernel[rx - di][ry - dj], 0) || w > 256) {
                return false;
            }
            weights[static_cast<size_t>(di * quarterCols + dj)] = static_cast<std::uint16_t>(2 * w);
            if (w != 0) {
                rowHasWeight[static_cast<size_t>(di)] = true;
            }
        }
    }
    constexpr int kLanes = 8;
    const int vectorCols = (cols + kLanes - 1) / kLanes * kLanes;
    const int pitch = (vectorCols + 2 * ry + kLanes - 1) / kLanes * kLanes;
    std::vector<std::int16_t> grid(static_cast<size_t>(rows + 2 * rx) * static_cast<size_t>(pitch), 0);
    for (int i = 0; i < rows; ++i) {
        std::int16_t* row = &grid[static_cast<size_t>(i + rx) * static_cast<size_t>(pitch) + static_cast<size_t>(ry)];
        for (int j = 0; j < cols; ++j) {
            const int grey = source[i][j];
            if (grey < 0 || grey > 255) {
                return false;
            }
            row[j] = static_cast<std::int16_t>(grey << 7);
        }
    }
    std::vector<std::int16_t> columnMax(static_cast<size_t>(pitch));
    std::vector<std::int16_t> best(static_cast<size_t>(vectorCols));
    for (int i = 0; i < rows; ++i) {
        std::fill(best.begin(), best.end(), static_cast<std::int16_t>(0));
        for (int di = 0; di <= rx; ++di) {
            if (!rowHasWeight[static_cast<size_t>(di)]) {
                continue;
            }
            const std::int16_t* below = &grid[static_cast<size_t>(i + rx + di) * static_cast<size_t>(pitch)];
            const std::int16_t* above = &grid[static_cast<size_t>(i + rx - di) * static_cast<size_t>(pitch)];
            for (int x = 0; x < pitch; x += kLanes) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&columnMax[static_cast<size_t>(x)]),
                                 _mm_max_epi16(a, b));
            }
            const std::uint16_t* rowWeights = &weights[static_cast<size_t>(di * quarterCols)];
            for (int dj = 0; dj <= ry; ++dj) {
                if (rowWeights[dj] == 0) {
                    continue;
                }
                const __m128i w = _mm_set1_epi16(static_cast<short>(rowWeights[dj]));
                const std::int16_t* left = &columnMax[static_cast<size_t>(ry - dj)];
                const std::int16_t* right = &columnMax[static_cast<size_t>(ry + dj)];
                for (int x = 0; x < vectorCols; x += kLanes) {
                    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + x));
                    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + x));
                    const __m128i scaled = _mm_mulhi_epu16(_mm_max_epi16(l, r), w);
                    __m128i* out = reinterpret_cast<__m128i*>(&best[static_cast<size_t>(x)]);
                    _mm_storeu_si128(out, _mm_max_epi16(_mm_loadu_si128(out), scaled));
                }
            }
        }
        std::copy(best.begin(), best.begin() + cols, dest[i]);
    }
    return true;
}

}  // namespace

void NeighborWeightedFilter::ApplyAll(int** source, int rows, int cols, int** dest) {
    if (!MirroredMaximum(kernel_, rx_, ry_, divisor_, source, rows, cols, dest)) {
        ApplyFilter(this, source, 0, 0, rows, cols, dest, 0, 0);
    }
}

OuterGlowFilterFactory::~OuterGlowFilterFactory() { DropCache(); }

Filter* OuterGlowFilterFactory::CreateFilter(int r, int c) {
    if (r != c) {
        platform::AssertionFailed("r == c", kCheckedIn, __LINE__);
    }
    if (cached_ != nullptr && cached_->Rx() == r) {
        return cached_;
    }
    DropCache();
    cached_ = BuildFilter(static_cast<unsigned>(r));
    return cached_;
}

void OuterGlowFilterFactory::ReleaseFilter(Filter* filter) {
    if (filter != nullptr && filter != cached_) {
        delete filter;
    }
}

// A NaN compares unequal to everything, so it always counts as a change.
void OuterGlowFilterFactory::SetSpread(float spread) {
    if (!(spread == spread_)) {
        spread_ = spread;
        DropCache();
    }
}

void OuterGlowFilterFactory::SetOpacity(float opacity) {
    if (!(opacity == opacity_)) {
        opacity_ = opacity;
        DropCache();
    }
}

void OuterGlowFilterFactory::DropCache() {
    delete cached_;
    cached_ = nullptr;
}

NeighborWeightedFilter* OuterGlowFilterFactory::BuildFilter(unsigned radius) {
    const int size = static_cast<int>(2 * radius + 1);
    int** kernel = nullptr;
    AllocGrid(kernel, static_cast<unsigned>(size), size);
    if (radius == 0) {
        ExtendedPrecisionScope precision;
        kernel[0][0] = static_cast<int>(256.0L * opacity_);
    } else {
        FillKernel(kernel, size, radius, 256);
    }
    const int r = static_cast<int>(radius);
    return new NeighborWeightedFilter(kernel, r, r, 256);
}

void OuterGlowFilterFactory::FillKernel(int** kernel, int size, unsigned radius, int scale) {
    ExtendedPrecisionScope precision;
    const int r = static_cast<int>(radius);
    const double core = static_cast<double>(static_cast<long double>(r) * spread_);
    const double s = static_cast<double>((static_cast<long double>(r) - core) + 1.0L);
    const int full = static_cast<int>(static_cast<long double>(scale) * opacity_);
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
            const long double squared = static_cast<long double>((i - r) * (i - r) + (j - r) * (j - r));
            const double dist = static_cast<double>(std::sqrt(squared));
            if (dist <= core) {
                kernel[i][j] = full;
                continue;
            }
            const double g =
                Gaussian(static_cast<double>(static_cast<long double>(dist) - core), s);
            kernel[i][j] = static_cast<int>(static_cast<long double>(scale) * g * opacity_);
        }
    }
}

double Gaussian(double x, double s) {
    ExtendedPrecisionScope precision;
    const double t = static_cast<double>(-static_cast<long double>(x) * x / (2.0f * static_cast<long double>(s)));
    return static_cast<double>(std::exp(static_cast<long double>(t)));
}

void SetAlphaFromGrid(TBitmap* bitmap, const TRect& rect, int** grid) {
    CheckBitmapIs32Bit(bitmap, __LINE__);
    for (int i = 0; i < rect.Height(); ++i) {
        for (int j = 0; j < rect.Width(); ++j) {
            LimitCell(grid[i][j]);
        }
    }
    const Span span = InsideBitmap(bitmap, rect);
    for (int i = span.rowFrom; i < span.rowTo; ++i) {
        BYTE* p = PixelAt(bitmap, rect.Left + span.colFrom, rect.Top + i, 4);
        for (int j = span.colFrom; j < span.colTo; ++j, p += 4) {
            p[3] = static_cast<BYTE>(grid[i][j] & 0xFF);
        }
    }
}

namespace {

// round(value x alpha / 255) for every (alpha, value): value x x + 0.5 with a
// 64-bit mantissa, x the alpha as a double fraction, truncated; built once.
using PremultiplyTable = std::array<std::array<BYTE, 256>, 256>;

const PremultiplyTable& RoundedPremultiplied() {
    static const std::unique_ptr<const PremultiplyTable> table = [] {
        auto t = std::make_unique<PremultiplyTable>();
        ExtendedPrecisionScope precision;
        for (int a = 0; a < 256; ++a) {
            const double x = static_cast<double>(a * kByteToFraction);
            for (int v = 0; v < 256; ++v) {
                const long double scaled = static_cast<long double>(v) * x + 0.5L;
                (*t)[a][v] = static_cast<BYTE>(static_cast<int>(scaled) & 0xFF);
            }
        }
        return t;
    }();
    return *table;
}

}  // namespace

void SetAlphaFromGridPremultiplied(TBitmap* bitmap, const TRect& rect, int** grid) {
    CheckBitmapIs32Bit(bitmap, __LINE__);
    for (int i = 0; i < rect.Height(); ++i) {
        for (int j = 0; j < rect.Width(); ++j) {
            LimitCell(grid[i][j]);
        }
    }
    const PremultiplyTable& rounded = RoundedPremultiplied();
    const Span span = InsideBitmap(bitmap, rect);
    for (int i = span.rowFrom; i < span.rowTo; ++i) {
        BYTE* p = PixelAt(bitmap, rect.Left + span.colFrom, rect.Top + i, 4);
        const int* cells = grid[i];
        for (int j = span.colFrom; j < span.colTo; ++j, p += 4) {
            const int a = cells[j] & 0xFF;
            const std::array<BYTE, 256>& scale = rounded[static_cast<size_t>(a)];
            p[3] = static_cast<BYTE>(a);
            p[0] = scale[p[0]];
            p[1] = scale[p[1]];
            p[2] = scale[p[2]];
        }
    }
}

// glow := the filter over grey (rows x cols). A neighbour-maximum filter
// runs only over the ink's bounding box grown by its radii: a cell farther
// from every ink cell than that has only black neighbours, whose weighted
// maximum is 0, and cells outside a grid count as black, as the black
// cells outside the box do. inkRows and glowRows hold the cut rows.
// Returns the box outside which every glow cell is 0 (rows x cols for
// another filter).
TRect FilterGlow(Filter* filter, int** grey, int rows, int cols, int** glow, std::vector<int*>& inkRows,
                 std::vector<int*>& glowRows) {
    auto* weighted = dynamic_cast<NeighborWeightedFilter*>(filter);
    if (weighted == nullptr || typeid(*weighted) != typeid(NeighborWeightedFilter) || weighted->Rx() < 0 ||
        weighted->Ry() < 0) {
        ApplyFilter(filter, grey, 0, 0, rows, cols, glow, 0, 0);
        return TRect(0, 0, cols, rows);
    }
    int top = rows;
    int bottom = -1;
    int left = cols;
    int right = -1;
    for (int i = 0; i < rows; ++i) {
        const int* cells = grey[i];
        int first = 0;
        while (first < cols && cells[first] == 0) {
            ++first;
        }
        if (first == cols) {
            continue;
        }
        int last = cols - 1;
        while (cells[last] == 0) {
            --last;
        }
        top = std::min(top, i);
        bottom = i;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    for (int i = 0; i < rows; ++i) {
        std::fill(glow[i], glow[i] + cols, 0);
    }
    if (bottom < 0) {
        return TRect(0, 0, 0, 0);  // no ink: no glow
    }
    top = std::max(0, top - weighted->Rx());
    bottom = std::min(rows - 1, bottom + weighted->Rx());
    left = std::max(0, left - weighted->Ry());
    right = std::min(cols - 1, right + weighted->Ry());
    const int boxRows = bottom - top + 1;
    const int boxCols = right - left + 1;
    inkRows.resize(static_cast<size_t>(boxRows));
    glowRows.resize(static_cast<size_t>(boxRows));
    for (int i = 0; i < boxRows; ++i) {
        inkRows[static_cast<size_t>(i)] = grey[top + i] + left;
        glowRows[static_cast<size_t>(i)] = glow[top + i] + left;
    }
    weighted->ApplyAll(inkRows.data(), boxRows, boxCols, glowRows.data());
    return TRect(left, top, right + 1, bottom + 1);
}
