/*
 * Checks the glow's building blocks against hand-worked numbers: grey levels of a bitmap
 * rectangle, the kernels OuterGlowFilterFactory builds from radius, spread and opacity, the filter
 * that keeps the strongest weighted neighbour, the factory's filter cache and release rules, and
 * the two alpha writers. Grid owns each raw grid from AllocGrid so every test frees it, and
 * KernelOf copies a kernel out before releasing its filter. The death tests expect exit code 3
 * with an assertion message when the radii differ or a bitmap is not 32-bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gui/Painter/GlowFilter.h"
#include "gui/graphics/image.h"
#include "platform/vcl/BitmapProbe.h"

namespace {

using probe::Bgra;

// Owns a grid for a test.
class Grid {
public:
    // Fills every cell with value, 0 by default.
    Grid(int rows, int cols, int value = 0) : rows_(rows), cols_(cols) {
        AllocGrid(cells_, static_cast<unsigned>(rows), cols);
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < cols; ++j) {
                cells_[i][j] = value;
            }
        }
    }
    // Takes its size from values, so values must have at least one row and every row at least as
    // many entries as the first.
    explicit Grid(const std::vector<std::vector<int>>& values)
        : Grid(static_cast<int>(values.size()), static_cast<int>(values[0].size())) {
        for (int i = 0; i < rows_; ++i) {
            for (int j = 0; j < cols_; ++j) {
                cells_[i][j] = values[i][j];
            }
        }
    }
    // Frees with the row count the grid was allocated with.
    ~Grid() { FreeGrid(cells_, static_cast<unsigned>(rows_)); }
    // Copies are deleted so one grid is never freed twice.
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    int** get() { return cells_; }
    int* operator[](int row) { return cells_[row]; }
    // Copies the cells into vectors so tests can compare them with ==.
    std::vector<std::vector<int>> Values() const {
        std::vector<std::vector<int>> values(rows_, std::vector<int>(cols_));
        for (int i = 0; i < rows_; ++i) {
            for (int j = 0; j < cols_; ++j) {
                values[i][j] = cells_[i][j];
            }
        }
        return values;
    }

private:
    int rows_;
    int cols_;
    int** cells_ = nullptr;
};

// The byte as the float fraction the factory setters take; 128 gives about 0.5019608.
float ByteAsFraction(int byte) { return static_cast<float>(byte * kByteToFraction); }

// --- Grey levels: trunc(0.299 red + 0.587 green + 0.114 blue + 0.5).

TEST(GrayGrid, GreyLevelsOfTheRectangle) {
    // Pixels are blue, green, red, alpha: e.g. {10, 20, 30} gives 0.299 x 30 + 0.587 x 20 + 0.114
    // x 10 + 0.5 = 22.35, so 22.
    struct Case {
        Bgra pixel;
        int grey;
    } cases[] = {
        {{255, 255, 255, 0}, 255}, {{0, 0, 0, 0}, 0},       {{0, 0, 255, 0}, 76},
        {{0, 255, 0, 0}, 150},     {{255, 0, 0, 0}, 29},    {{128, 128, 128, 0}, 128},
        {{1, 1, 1, 0}, 1},         {{10, 20, 30, 0}, 22},
    };
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        // Cases sit in row 1 from column 1, and the rectangle below covers exactly those pixels.
        auto bitmap = probe::MakeBitmap(static_cast<int>(std::size(cases)) + 2, 3, format);
        for (size_t i = 0; i < std::size(cases); ++i) {
            probe::Set(*bitmap, static_cast<int>(i) + 1, 1, cases[i].pixel);
        }
        int** grid = nullptr;
        BitmapToGrayGrid(bitmap.get(), TRect(1, 1, 1 + static_cast<int>(std::size(cases)), 2), grid);
        for (size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_EQ(cases[i].grey, grid[0][i]) << cases[i].pixel;
        }
        FreeGrid(grid, 1);
    }
}

TEST(GrayGrid, OtherFormatsBecomeTwentyFourBitAndOutsidePixelsAreBlack) {
    TBitmap bitmap;
    bitmap.SetSize(2, 2);  // pfDevice, white
    int** grid = nullptr;
    // The rectangle covers pixel (1, 1) and three cells outside the 2 x 2 bitmap, giving a 2 x 2
    // grid; the call also converts the bitmap to 24-bit.
    BitmapToGrayGrid(&bitmap, TRect(1, 1, 3, 3), grid);
    EXPECT_EQ(pf24bit, bitmap.PixelFormat());
    EXPECT_EQ(255, grid[0][0]);
    EXPECT_EQ(0, grid[0][1]);
    EXPECT_EQ(0, grid[1][0]);
    FreeGrid(grid, 2);
}

// --- Kernels: weight 256 at full strength, a Gaussian fall-off beyond the flat core.

std::vector<std::vector<int>> KernelOf(OuterGlowFilterFactory& factory, int radius) {
    // Copies the (2 x radius + 1)-square kernel, checks both radii and the divisor of 256, then
    // releases the filter.
    auto* filter = static_cast<NeighborWeightedFilter*>(factory.CreateFilter(radius, radius));
    const int n = 2 * radius + 1;
    std::vector<std::vector<int>> kernel(n, std::vector<int>(n));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            kernel[i][j] = filter->Kernel()[i][j];
        }
    }
    EXPECT_EQ(radius, filter->Rx());
    EXPECT_EQ(radius, filter->Ry());
    EXPECT_EQ(256, filter->Divisor());
    factory.ReleaseFilter(filter);
    return kernel;
}

TEST(GlowKernel, RadiusTwoWithoutSpread) {
    OuterGlowFilterFactory factory;
    const std::vector<std::vector<int>> expected = {
        {67, 111, 131, 111, 67},  {111, 183, 216, 183, 111}, {131, 216, 256, 216, 131},
        {111, 183, 216, 183, 111}, {67, 111, 131, 111, 67},
    };
    EXPECT_EQ(expected, KernelOf(factory, 2));
}

TEST(GlowKernel, RadiusTwoWithFullSpreadFromTheByte255) {
    OuterGlowFilterFactory factory;
    factory.SetSpread(ByteAsFraction(255));
    // Full spread raises every cell within distance 2 of the centre to 256; only the cells at
    // distance sqrt 5 and sqrt 8 fall off.
    const std::vector<std::vector<int>> expected = {
        {181, 248, 256, 248, 181}, {248, 256, 256, 256, 248}, {256, 256, 256, 256, 256},
        {248, 256, 256, 256, 248}, {181, 248, 256, 248, 181},
    };
    EXPECT_EQ(expected, KernelOf(factory, 2));
}

// A 1 x 1 kernel of 256 times the opacity, truncated: 256 x 128 / 255 is 128.5, so 128.
TEST(GlowKernel, RadiusZeroIsTheOpacityAlone) {
    struct Case {
        float opacity;
        int weight;
    } cases[] = {{1.0f, 256}, {ByteAsFraction(255), 256}, {ByteAsFraction(128), 128},
                 {ByteAsFraction(0), 0}};
    for (const Case& c : cases) {
        OuterGlowFilterFactory factory;
        factory.SetOpacity(c.opacity);
        EXPECT_EQ(std::vector<std::vector<int>>{{c.weight}}, KernelOf(factory, 0)) << c.opacity;
    }
}

TEST(GlowKernel, OpacityScalesEveryWeight) {
    OuterGlowFilterFactory factory;
    factory.SetOpacity(ByteAsFraction(128));
    const std::vector<std::vector<int>> kernel = KernelOf(factory, 2);
    EXPECT_EQ(128, kernel[2][2]);
    EXPECT_EQ(108, kernel[2][1]);  // trunc(256 x 0.8464817 x 0.5019608)
    EXPECT_EQ(33, kernel[0][0]);
}

TEST(Gaussian, IsExpOfMinusXSquaredOverTwoS) {
    EXPECT_EQ(1.0, Gaussian(0.0, 3.0));
    EXPECT_NEAR(std::exp(-1.0 / 6.0), Gaussian(1.0, 3.0), 1e-15);
    // x is squared, so its sign makes no difference: exp(-8 / 2).
    EXPECT_NEAR(std::exp(-8.0 / 2.0), Gaussian(-std::sqrt(8.0), 1.0), 1e-15);
}

// --- The filter: the strongest neighbour weighted by the kernel, not a sum.

TEST(NeighborWeightedFilter, SingleBrightPixelBecomesTheScaledKernel) {
    OuterGlowFilterFactory factory;
    Filter* filter = factory.CreateFilter(2, 2);
    Grid source(5, 5);
    // Each cell becomes 200 x weight / 256, truncated: 200 x 216 / 256 = 168.75 gives 168, and 200
    // x 67 / 256 gives 52.
    source[2][2] = 200;
    // -1 reveals any cell the filter leaves unwritten.
    Grid out(5, 5, -1);
    ApplyFilter(filter, source.get(), 0, 0, 5, 5, out.get(), 0, 0);
    const std::vector<std::vector<int>> expected = {
        {52, 86, 102, 86, 52},   {86, 142, 168, 142, 86}, {102, 168, 200, 168, 102},
        {86, 142, 168, 142, 86}, {52, 86, 102, 86, 52},
    };
    EXPECT_EQ(expected, out.Values());
    factory.ReleaseFilter(filter);
}

TEST(NeighborWeightedFilter, OverlappingHalosTakeTheStrongestAndEdgesUseOnlyInsideCells) {
    OuterGlowFilterFactory factory;
    Filter* filter = factory.CreateFilter(2, 2);
    Grid source({{255, 0, 0, 100}});
    Grid out(1, 4, -1);
    ApplyFilter(filter, source.get(), 0, 0, 1, 4, out.get(), 0, 0);
    // 255 x 216 / 256 = 215, 255 x 131 / 256 = 130; 100 x 216 / 256 = 84 < 130
    EXPECT_EQ((std::vector<std::vector<int>>{{255, 215, 130, 100}}), out.Values());

    Grid one(std::vector<std::vector<int>>{{200}});
    // In a 1 x 1 grid only the kernel's centre lies inside, so 200 comes back unchanged.
    EXPECT_EQ(200, filter->Apply(one.get(), 0, 0, 1, 1, 0, 0));
    factory.ReleaseFilter(filter);
}

TEST(NeighborWeightedFilter, OffsetsSelectTheSubGridAndTheDestinationCells) {
    OuterGlowFilterFactory factory;
    factory.SetOpacity(ByteAsFraction(128));
    Filter* filter = factory.CreateFilter(0, 0);
    Grid source({{9, 9, 9}, {9, 255, 100}});
    Grid out(3, 4, -1);
    // Reads 255 and 100 from row 1 at columns 1 and 2 and writes them to row 2 at columns 1 and 2;
    // the radius-0 weight of 128 gives 255 x 128 / 256 = 127.5, so 127, and 50.
    ApplyFilter(filter, source.get(), 1, 1, 1, 2, out.get(), 2, 1);
    EXPECT_EQ((std::vector<std::vector<int>>{{-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, 127, 50, -1}}),
              out.Values());
    factory.ReleaseFilter(filter);
}

// --- The cache: one kernel per radius, spread and opacity.

struct CountedFilter : Filter {
    // Sets the flag on destruction, so the test can see whether ReleaseFilter deleted it.
    explicit CountedFilter(bool* deleted) : deleted_(deleted) {}
    ~CountedFilter() override { *deleted_ = true; }
    int Apply(int**, int, int, int, int, int, int) override { return 0; }
    bool* deleted_;
};

TEST(GlowFilterCache, SameSettingsGiveTheSameFilterAndAChangeBuildsANewOne) {
    OuterGlowFilterFactory factory;
    Filter* first = factory.CreateFilter(3, 3);
    factory.ReleaseFilter(first);  // the cached filter stays
    EXPECT_EQ(first, factory.CreateFilter(3, 3));
    factory.SetOpacity(1.0f);  // unchanged value
    factory.SetSpread(0.0f);
    EXPECT_EQ(first, factory.CreateFilter(3, 3));
    // Kernel()[3][3] is the centre of the radius-3 kernel, 256 at full opacity.
    EXPECT_EQ(256, static_cast<NeighborWeightedFilter*>(first)->Kernel()[3][3]);

    factory.SetOpacity(0.5f);
    Filter* second = factory.CreateFilter(3, 3);
    // Opacity 0.5 builds a new filter whose centre is 128.
    EXPECT_EQ(128, static_cast<NeighborWeightedFilter*>(second)->Kernel()[3][3]);
    Filter* third = factory.CreateFilter(1, 1);
    EXPECT_EQ(1, static_cast<NeighborWeightedFilter*>(third)->Rx());
    factory.SetSpread(std::numeric_limits<float>::quiet_NaN());  // a NaN is always a change
    EXPECT_TRUE(std::isnan(factory.Spread()));
    factory.SetSpread(0.0f);
    EXPECT_EQ(0.0f, factory.Spread());
    // Spread is back to 0 but opacity is still 0.5, so the radius-1 centre is 128.
    EXPECT_EQ(128, static_cast<NeighborWeightedFilter*>(factory.CreateFilter(1, 1))->Kernel()[1][1]);
}

TEST(GlowFilterCache, ReleaseDeletesOnlyFiltersThatAreNotCached) {
    OuterGlowFilterFactory factory;
    bool deleted = false;
    // A filter the factory did not create is deleted on release; releasing nullptr is accepted.
    factory.ReleaseFilter(new CountedFilter(&deleted));
    EXPECT_TRUE(deleted);
    factory.ReleaseFilter(nullptr);
    Filter* cached = factory.CreateFilter(1, 1);
    factory.ReleaseFilter(cached);
    // At radius 1 and full opacity the centre weight is 256, so 100 comes back unchanged.
    Grid one(std::vector<std::vector<int>>{{100}});
    EXPECT_EQ(100, cached->Apply(one.get(), 0, 0, 1, 1, 0, 0));  // still alive
}

TEST(GlowFilterCacheDeathTest, RadiiMustBeEqual) {
    EXPECT_EXIT(
        {
            OuterGlowFilterFactory factory;
            factory.CreateFilter(2, 3);
        },
        ::testing::ExitedWithCode(3), "Assertion failed: r == c, file TextPainter");
}

// --- Alpha writers.

TEST(AlphaWriters, PlainWriterSetsOnlyTheAlphaAndLimitsCells) {
    auto bitmap = probe::MakeBitmap(3, 1, pf32bit, Bgra{255, 128, 1, 7});
    Grid grid({{300, 128, 0}});
    // Cell 300 becomes alpha 255 and the grid cell itself is rewritten to 255, as checked below.
    SetAlphaFromGrid(bitmap.get(), TRect(0, 0, 3, 1), grid.get());
    EXPECT_EQ((Bgra{255, 128, 1, 255}), probe::Get(*bitmap, 0, 0));
    EXPECT_EQ((Bgra{255, 128, 1, 128}), probe::Get(*bitmap, 1, 0));
    EXPECT_EQ((Bgra{255, 128, 1, 0}), probe::Get(*bitmap, 2, 0));
    EXPECT_EQ(255, grid[0][0]);
}

TEST(AlphaWriters, PremultipliedWriterRoundsTheScaledColours) {
    struct Case {
        Bgra in;
        int cell;
        Bgra out;
    } cases[] = {
        {{255, 128, 1, 0}, 128, {128, 64, 1, 128}},  // PremultiplyAlpha gives (128, 64, 0)
        {{255, 255, 255, 0}, 300, {255, 255, 255, 255}},
        {{200, 100, 50, 9}, 0, {0, 0, 0, 0}},
        {{3, 5, 255, 0}, 85, {1, 2, 85, 85}},
    };
    // Cases sit in row 1, and grid row 0 maps onto it through the rectangle's top of 1.
    auto bitmap = probe::MakeBitmap(static_cast<int>(std::size(cases)), 2, pf32bit);
    Grid grid(1, static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        probe::Set(*bitmap, static_cast<int>(i), 1, cases[i].in);
        grid[0][i] = cases[i].cell;
    }
    SetAlphaFromGridPremultiplied(bitmap.get(), TRect(0, 1, static_cast<int>(std::size(cases)), 2),
                                  grid.get());
    // Channels are scaled by cell / 255 and rounded: 1 x 128 / 255 = 0.5 rounds to 1, and 5 x 85 /
    // 255 = 1.67 gives 2; cell 0 clears colour and alpha.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].out, probe::Get(*bitmap, static_cast<int>(i), 1)) << cases[i].in;
    }
}

TEST(AlphaWritersDeathTest, BitmapMustBeThirtyTwoBit) {
    // A 24-bit bitmap makes the plain writer's format assertion exit with code 3.
    EXPECT_EXIT(
        {
            auto bitmap = probe::MakeBitmap(1, 1, pf24bit);
            Grid grid(1, 1);
            SetAlphaFromGrid(bitmap.get(), TRect(0, 0, 1, 1), grid.get());
        },
        ::testing::ExitedWithCode(3), "Assertion failed: bitmap->PixelFormat == pf32bit, file TextPainter");
}

}  // namespace
