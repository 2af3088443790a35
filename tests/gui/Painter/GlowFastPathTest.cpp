// The glow's fast paths against the straightforward algorithms of
// GlowReference.h, byte for byte, over sizes, radii, spreads, opacities,
// text and random masks, on the first thread and on a worker thread.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "GlowReference.h"
#include "gui/Painter/GlowFilter.h"
#include "gui/Painter/TextPainter.h"
#include "gui/graphics/image.h"
#include "platform/vcl/BitmapProbe.h"

namespace {

using Cells = std::vector<std::vector<int>>;

// Takes a grid made by AllocGrid and frees it.
Cells TakeGrid(int** grid, int rows, int cols) {
    // Copies each row into vectors before FreeGrid so the result outlives the raw grid and gtest
    // can compare it with ==; rows and cols must be the sizes the grid was allocated with, since
    // FreeGrid is given the row count.
    Cells cells(static_cast<size_t>(rows), std::vector<int>(static_cast<size_t>(cols)));
    for (int i = 0; i < rows; ++i) {
        std::copy(grid[i], grid[i] + cols, cells[static_cast<size_t>(i)].begin());
    }
    FreeGrid(grid, static_cast<unsigned>(rows));
    return cells;
}

using probe::Bytes;

// Selects which of MakeMask's two masks is built.
enum class Mask { kText, kRandom };

// White text on black, as the painters draw their masks, or random colours
// (mostly not neutral, some black, some neutral grey).
std::unique_ptr<TBitmap> MakeMask(int width, int height, Mask kind, unsigned seed) {
    // Random mode overwrites all four bytes of every pixel, treating each scan line as four bytes
    // per pixel; text mode draws over this bitmap.
    std::unique_ptr<TBitmap> mask = CreateBlackBitmap(width, height);
    if (kind == Mask::kText) {
        TCanvas* canvas = mask->Canvas();
        canvas->FillRect(TRect(0, 0, width, height));
        canvas->Font()->SetName(L"Arial");
        // Clamps height - 4 into 8..40, e.g. height 9 gives 8, height 40 gives 36 and height 540
        // gives 40.
        canvas->Font()->SetHeight(std::max(8, std::min(height - 4, 40)));
        canvas->Font()->SetColor(clWhite);
        // Inset by 2 pixels on each side of the bitmap.
        const TRect box(2, 2, width - 2, height - 2);
        TTextPainter::DrawPlainText(canvas, L"Korvane glow: WMQ 0123 ijl", &box,
                                    DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return mask;
    }
    // The seeded generator makes each random mask reproducible; text masks ignore the seed.
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        BYTE* row = static_cast<BYTE*>(mask->ScanLine(y));
        for (int x = 0; x < width; ++x) {
            const unsigned bits = random();
            BYTE* p = row + 4 * x;
            // The low two bits pick the pixel kind: 0 is black, 1 a neutral grey from bits 8 to
            // 15, 2 and 3 a colour from three separate bytes, so about half the pixels are
            // coloured; e.g. bits 0x12345601 gives grey 0x56 with alpha 0x01.
            switch (bits % 4) {
                case 0:
                    p[0] = p[1] = p[2] = 0;
                    break;
                case 1:
                    p[0] = p[1] = p[2] = static_cast<BYTE>(bits >> 8);
                    break;
                default:
                    p[0] = static_cast<BYTE>(bits >> 8);
                    p[1] = static_cast<BYTE>(bits >> 16);
                    p[2] = static_cast<BYTE>(bits >> 24);
            }
            // Alpha takes the low byte, the same bits that chose the kind.
            p[3] = static_cast<BYTE>(bits);
        }
    }
    return mask;
}

// Glow parameters as the painter takes them: radius in pixels, spread and opacity as bytes 0..255.
struct Settings {
    unsigned radius;
    BYTE spread;
    BYTE opacity;
};

// Label streamed with failed assertions, e.g. "17 x 9 random, radius 4, spread 128, opacity 128".
std::string Describe(int width, int height, Mask kind, const Settings& s) {
    return std::to_string(width) + " x " + std::to_string(height) +
           (kind == Mask::kText ? " text" : " random") + ", radius " + std::to_string(s.radius) +
           ", spread " + std::to_string(s.spread) + ", opacity " + std::to_string(s.opacity);
}

// The glow levels as the painter computes them, one cell at a time.
Cells ReferenceGlow(TBitmap* mask, const TRect& rect, const Settings& s) {
    // An inverted rectangle clamps to zero rows or columns and so gives an empty grid.
    const int rows = std::max(rect.Height(), 0);
    const int cols = std::max(rect.Width(), 0);
    int** grey = nullptr;
    reference::BitmapToGrayGrid(mask, rect, grey);
    OuterGlowFilterFactory factory;
    {
        // The scope covers only the two setters and closes before CreateFilter builds the kernel.
        ExtendedPrecisionScope precision;
        // Turns the byte into a fraction, narrowed to the float the factory takes.
        factory.SetSpread(static_cast<float>(s.spread * kByteToFraction));
        factory.SetOpacity(static_cast<float>(s.opacity * kByteToFraction));
    }
    // The cast relies on this factory returning a NeighborWeightedFilter, which
    // reference::NeighborMaximum takes.
    auto* filter = static_cast<NeighborWeightedFilter*>(
        factory.CreateFilter(static_cast<int>(s.radius), static_cast<int>(s.radius)));
    Cells glow(static_cast<size_t>(rows), std::vector<int>(static_cast<size_t>(cols)));
    // One NeighborMaximum call per cell over the whole grey grid, with nothing shared between
    // cells, gives the straightforward result the fast path must equal.
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            glow[static_cast<size_t>(i)][static_cast<size_t>(j)] =
                reference::NeighborMaximum(filter, grey, rows, cols, i, j);
        }
    }
    FreeGrid(grey, static_cast<unsigned>(rows));
    return glow;
}

Cells FastGlow(TBitmap* mask, const TRect& rect, const Settings& s) {
    // A new painter per call, so settings from one case never reach the next.
    TOuterGlowTextPainter* painter = NewOuterGlowTextPainter();
    painter->Radius = s.radius;
    painter->Spread = s.spread;
    painter->Opacity = s.opacity;
    // ComputeGlow's grid has the rectangle's rows and columns, clamped exactly as in ReferenceGlow
    // so the two Cells compare shape for shape.
    Cells glow = TakeGrid(painter->ComputeGlow(mask, rect), std::max(rect.Height(), 0),
                          std::max(rect.Width(), 0));
    painter->Release();
    return glow;
}

struct Size {
    int width, height;
};

// Spread and opacity pairs covering no, half and full spread, and full, half and the smallest
// non-zero opacity.
const Settings kSettings[] = {{0, 0, 255}, {0, 128, 128}, {0, 255, 255}, {0, 64, 1}};

// Every radius 0 to 16 at each size and setting, for both kinds of mask.
TEST(GlowFastPath, GlowLevelsEqualTheReferenceOverSizesRadiiSpreadsAndOpacities) {
    // Single pixels, a single row, a single column, odd shapes and a wide strip; radius 16 makes a
    // 33 x 33 kernel, larger than every size but the last.
    const Size sizes[] = {{1, 1}, {2, 3}, {9, 1}, {1, 12}, {17, 9}, {300, 40}};
    // Increments per mask, so each random mask differs.
    unsigned seed = 1;
    for (const Size& size : sizes) {
        for (Mask kind : {Mask::kText, Mask::kRandom}) {
            auto mask = MakeMask(size.width, size.height, kind, seed++);
            const TRect rect(0, 0, size.width, size.height);
            // s is a copy, so the inner loop can set s.radius without touching kSettings.
            for (Settings s : kSettings) {
                for (s.radius = 0; s.radius <= 16; ++s.radius) {
                    // 6 sizes x 2 kinds x 4 settings x 17 radii gives 816 comparisons; ASSERT
                    // stops at the first mismatch and the label names it.
                    ASSERT_EQ(ReferenceGlow(mask.get(), rect, s), FastGlow(mask.get(), rect, s))
                        << Describe(size.width, size.height, kind, s);
                }
            }
        }
    }
}

TEST(GlowFastPath, WindowSizedMaskAndARectangleReachingOutsideTheBitmap) {
    auto window = MakeMask(740, 540, Mask::kText, 0);
    for (unsigned radius : {0u, 5u, 8u}) {
        const Settings s{radius, 128, 255};
        ASSERT_EQ(ReferenceGlow(window.get(), TRect(0, 0, 740, 540), s),
                  FastGlow(window.get(), TRect(0, 0, 740, 540), s))
            << Describe(740, 540, Mask::kText, s);
    }
    auto random = MakeMask(20, 10, Mask::kRandom, 7);
    // Reaches 3 pixels left, 2 up, 5 right and 4 down past the 20 x 10 bitmap, giving a 28 x 16
    // grid.
    const TRect outside(-3, -2, 25, 14);
    // Radius 4 with no spread at full opacity, and the largest radius with high spread and partial
    // opacity.
    for (const Settings& s : {Settings{4, 0, 255}, Settings{16, 200, 90}}) {
        ASSERT_EQ(ReferenceGlow(random.get(), outside, s), FastGlow(random.get(), outside, s))
            << Describe(20, 10, Mask::kRandom, s);
    }
}

// Kernels the fast path must refuse (or treat with care) still give Apply's cells.
// The filter runs only over the ink's box grown by the radius: ink in a
// corner, at an edge, in the middle or nowhere gives the reference's levels
// in every cell, also where the grown box reaches past the grid.
TEST(GlowFastPath, InkInOnePlaceGivesTheReferenceInEveryCell) {
    struct Ink {
        const char* where;
        std::vector<POINT> pixels;
    };
    // Each case marks pixels on a 40 x 20 mask; the empty list checks a mask with no ink at all.
    const Ink cases[] = {{"nowhere", {}},
                         {"top-left corner", {{0, 0}}},
                         {"bottom-right corner", {{39, 19}}},
                         {"right edge", {{39, 7}, {39, 8}}},
                         {"middle", {{20, 10}, {22, 11}}},
                         {"two far apart", {{1, 18}, {37, 2}}}};
    for (const Ink& ink : cases) {
        // Transparent black everywhere, then opaque white at the listed pixels.
        auto mask = probe::MakeBitmap(40, 20, pf32bit, probe::Bgra{0, 0, 0, 0});
        for (const POINT& p : ink.pixels) probe::Set(*mask, p.x, p.y, probe::Bgra{255, 255, 255, 255});
        // Radii 8 and 12 grow the box around corner and edge ink well past the grid.
        for (unsigned radius : {0u, 1u, 3u, 8u, 12u}) {
            const Settings s{radius, 128, 255};
            ASSERT_EQ(ReferenceGlow(mask.get(), TRect(0, 0, 40, 20), s), FastGlow(mask.get(), TRect(0, 0, 40, 20), s))
                << ink.where << ", radius " << radius;
        }
    }
}

// ApplyAll must equal per-cell Apply for weights above 256, uneven and negative weights, a divisor
// other than 256 and a source cell above 255.
TEST(GlowFastPath, ApplyAllMatchesApplyForKernelsOutsideTheFastBounds) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> kernel;
        int divisor;
        int cell;  // the source's bright cell
    } cases[] = {
        {"weights above 256", {{300, 512, 300}, {512, 700, 512}, {300, 512, 300}}, 256, 255},
        {"lopsided", {{10, 20, 30}, {40, 256, 60}, {70, 80, 90}}, 256, 200},
        {"negative weights", {{-5, -1, -5}, {-1, 256, -1}, {-5, -1, -5}}, 256, 99},
        {"other divisor", {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}, 3, 250},
        {"cell above 255", {{64, 128, 64}, {128, 256, 128}, {64, 128, 64}}, 256, 1000},
    };
    for (const Case& c : cases) {
        int** kernel = nullptr;
        AllocGrid(kernel, 3, 3);
        for (int i = 0; i < 3; ++i) {
            std::copy(c.kernel[i].begin(), c.kernel[i].end(), kernel[i]);
        }
        // A 3 x 3 kernel with both radii 1 and the case's divisor.
        NeighborWeightedFilter filter(kernel, 1, 1, c.divisor);
        int** source = nullptr;
        AllocGrid(source, 4, 5);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 5; ++j) {
                // Background values (i * 5 + j) * 13 mod 256, e.g. row 1 column 2 gives 91 before
                // the case's cell replaces it.
                source[i][j] = (i * 5 + j) * 13 % 256;
            }
        }
        source[1][2] = c.cell;
        int** fast = nullptr;
        AllocGrid(fast, 4, 5);
        // Fills every cell of fast, which is then checked against Apply over the whole 4 x 5 grid
        // at offsets 0, 0.
        filter.ApplyAll(source, 4, 5, fast);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 5; ++j) {
                // EXPECT rather than ASSERT, so every differing cell is reported.
                EXPECT_EQ(filter.Apply(source, 0, 0, 4, 5, i, j), fast[i][j])
                    << c.name << " at " << i << ", " << j;
            }
        }
        FreeGrid(fast, 4);
        FreeGrid(source, 4);
    }
}

// Grey levels of every neutral pixel and of many coloured ones, both formats.
TEST(GlowFastPath, GreyLevelsEqualTheReference) {
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        auto bitmap = probe::MakeBitmap(256, 33, format);
        std::mt19937 random(5);
        for (int x = 0; x < 256; ++x) {
            // Row 0 holds each neutral grey 0..255 once; rows 1 to 32 hold random colours from
            // seed 5.
            probe::Set(*bitmap, x, 0, probe::Bgra{x, x, x, 0});
            for (int y = 1; y < 33; ++y) {
                const unsigned bits = random();
                probe::Set(*bitmap, x, y,
                           probe::Bgra{static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                                       static_cast<int>((bits >> 16) & 0xFF), 0});
            }
        }
        const TRect rect(0, 0, 256, 33);
        int** expected = nullptr;
        reference::BitmapToGrayGrid(bitmap.get(), rect, expected);
        int** got = nullptr;
        BitmapToGrayGrid(bitmap.get(), rect, got);
        // The label names the pixel format that failed.
        EXPECT_EQ(TakeGrid(expected, 33, 256), TakeGrid(got, 33, 256)) << (format == pf24bit ? 24 : 32);
    }
}

// Every (alpha, channel) pair of the premultiplied writer: column v holds the
// channel values v, 255 - v and v ^ 0x5A, row a the alpha a.
std::vector<BYTE> PremultipliedAllPairs(bool fast) {
    // Rows 0..255 give every alpha and row 256 gives a cell of 300, above the byte range; alpha 17
    // is set in every pixel before the writer runs.
    auto bitmap = probe::MakeBitmap(256, 257, pf32bit);
    int** grid = nullptr;
    AllocGrid(grid, 257, 256);
    for (int a = 0; a < 257; ++a) {
        for (int v = 0; v < 256; ++v) {
            probe::Set(*bitmap, v, a, probe::Bgra{v, 255 - v, v ^ 0x5A, 17});
            grid[a][v] = a == 256 ? 300 : a;  // the last row is limited to 255
        }
    }
    const TRect rect(0, 0, 256, 257);
    // Both writers get identical bitmap and grid contents, and the whole byte image is compared.
    if (fast) {
        SetAlphaFromGridPremultiplied(bitmap.get(), rect, grid);
    } else {
        reference::SetAlphaFromGridPremultiplied(bitmap.get(), rect, grid);
    }
    FreeGrid(grid, 257);
    return Bytes(*bitmap);
}

TEST(GlowFastPath, PremultipliedWriterEqualsTheReferenceForEveryAlphaAndChannel) {
    EXPECT_EQ(PremultipliedAllPairs(false), PremultipliedAllPairs(true));
}

// The whole glow layer, as RenderGlow leaves it, against the reference steps.
std::vector<BYTE> ReferenceLayer(TBitmap* mask, const TRect& rect, const Settings& s, TColor colour) {
    // The glow must be read from the mask before FillRect paints over it with the colour; the
    // alpha is then written premultiplied from the glow levels.
    Cells glow = ReferenceGlow(mask, rect, s);
    mask->Canvas()->Brush()->SetColor(colour);
    mask->Canvas()->FillRect(rect);
    int** grid = nullptr;
    // AllocGrid takes the row count as unsigned and then the column count.
    AllocGrid(grid, static_cast<unsigned>(rect.Height()), rect.Width());
    for (int i = 0; i < rect.Height(); ++i) {
        std::copy(glow[static_cast<size_t>(i)].begin(), glow[static_cast<size_t>(i)].end(), grid[i]);
    }
    reference::SetAlphaFromGridPremultiplied(mask, rect, grid);
    FreeGrid(grid, static_cast<unsigned>(rect.Height()));
    return Bytes(*mask);
}

std::vector<BYTE> FastLayer(TBitmap* mask, const TRect& rect, const Settings& s, TColor colour) {
    TOuterGlowTextPainter* painter = NewOuterGlowTextPainter();
    painter->Radius = s.radius;
    painter->Spread = s.spread;
    painter->Opacity = s.opacity;
    // RenderGlow does the whole sequence in place on mask.
    painter->RenderGlow(mask, rect, true, colour);
    painter->Release();
    return Bytes(*mask);
}

TEST(GlowFastPath, PremultipliedGlowLayersEqualTheReferenceOnTheFirstAndAWorkerThread) {
    struct Case {
        Size size;
        Settings settings;
        TColor colour;
    } cases[] = {
        {{300, 40}, {8, 128, 255}, 0x00BFFFFF},
        {{300, 40}, {3, 0, 77}, 0x00123456},
        {{64, 20}, {16, 255, 200}, clWhite},
    };
    for (const Case& c : cases) {
        const TRect rect(0, 0, c.size.width, c.size.height);
        // Each layer function overwrites its mask, so each run gets its own identical text mask.
        auto forReference = MakeMask(c.size.width, c.size.height, Mask::kText, 0);
        const std::vector<BYTE> expected = ReferenceLayer(forReference.get(), rect, c.settings, c.colour);
        auto onMain = MakeMask(c.size.width, c.size.height, Mask::kText, 0);
        EXPECT_EQ(expected, FastLayer(onMain.get(), rect, c.settings, c.colour))
            << Describe(c.size.width, c.size.height, Mask::kText, c.settings);

        std::vector<BYTE> onWorker;
        // The worker builds its own mask on its thread; captures are by reference and read only
        // after join.
        std::thread worker([&] {
            auto mask = MakeMask(c.size.width, c.size.height, Mask::kText, 0);
            onWorker = FastLayer(mask.get(), rect, c.settings, c.colour);
        });
        worker.join();
        EXPECT_EQ(expected, onWorker) << "worker thread, "
                                      << Describe(c.size.width, c.size.height, Mask::kText, c.settings);
    }
}

// Coloured pixels take the grey formula itself, which must keep its
// extended precision on a worker thread too.
TEST(GlowFastPath, WorkerThreadTablesAndGreyFormulaEqualTheReference) {
    // A random mask, so coloured pixels reach the grey formula; both fast calls run only on the
    // worker, and the reference results are computed afterwards on the first thread.
    auto mask = MakeMask(300, 40, Mask::kRandom, 3);
    const TRect rect(0, 0, 300, 40);
    const Settings s{6, 128, 255};
    std::vector<BYTE> premultiplied;
    Cells glow;
    std::thread worker([&] {
        premultiplied = PremultipliedAllPairs(true);
        glow = FastGlow(mask.get(), rect, s);
    });
    worker.join();
    EXPECT_EQ(PremultipliedAllPairs(false), premultiplied);
    EXPECT_EQ(ReferenceGlow(mask.get(), rect, s), glow);
}

}  // namespace
