#include <gtest/gtest.h>

#include <thread>

#include "gui/graphics/image.h"
#include "platform/vcl/BitmapProbe.h"

namespace {

using probe::Bgra;

struct Rgb {
    int b, g, r;
};

Rgb RgbOf(const Bgra& p) { return Rgb{p.b, p.g, p.r}; }
bool operator==(const Rgb& x, const Rgb& y) { return x.b == y.b && x.g == y.g && x.r == y.r; }
std::ostream& operator<<(std::ostream& out, const Rgb& p) {
    return out << "(b " << p.b << ", g " << p.g << ", r " << p.r << ")";
}

// One pixel of src blended onto one pixel of dest.
Rgb BlendOne(const Bgra& src, const Rgb& dest, BYTE alpha) {
    auto s = probe::MakeBitmap(1, 1, pf32bit, src);
    auto d = probe::MakeBitmap(1, 1, pf24bit, Bgra{dest.b, dest.g, dest.r, 0});
    const TRect rect(0, 0, 1, 1);
    const TPoint origin(0, 0);
    BlendPixels(d.get(), &rect, s.get(), &origin, alpha);
    return RgbOf(probe::Get(*d, 0, 0));
}

// --- The software blend: d = trunc(s * k + d * (1 - k)), k = alpha * sourceAlpha,
// each byte taken as a fraction with the extended reciprocal of 255. The
// expected values were computed with exact rational arithmetic that rounds
// to a 64-bit mantissa at each extended step and to 53 bits at each double.

struct BlendCase {
    Bgra src;
    Rgb dest;
    BYTE alpha;
    Rgb expected;
};

const BlendCase kBlendCases[] = {
    // constant alpha 0 leaves the destination
    {{200, 100, 1, 255}, {10, 20, 30}, 0, {10, 20, 30}},
    // constant and source alpha 255 copy the source
    {{200, 100, 1, 255}, {10, 20, 30}, 255, {200, 100, 1}},
    // source alpha 0 leaves the destination
    {{200, 100, 1, 0}, {10, 20, 30}, 255, {10, 20, 30}},
    // half-transparent source, opaque constant
    {{200, 100, 0, 128}, {0, 0, 255}, 255, {100, 50, 127}},
    // truncation: white at constant alpha 128 onto black
    {{255, 255, 255, 255}, {0, 0, 0}, 128, {127, 127, 127}},
    // truncation: a colour onto itself comes out one less
    {{50, 50, 50, 77}, {50, 50, 50}, 200, {49, 49, 49}},
    {{255, 255, 255, 128}, {255, 255, 255}, 128, {255, 255, 255}},
    {{0, 0, 0, 255}, {255, 255, 255}, 128, {127, 127, 127}},
    {{255, 0, 128, 200}, {0, 255, 64}, 100, {78, 176, 83}},
    {{17, 34, 51, 1}, {200, 100, 50}, 255, {199, 99, 50}},
    {{100, 150, 200, 254}, {3, 2, 1}, 254, {99, 148, 198}},
    {{128, 64, 32, 255}, {32, 64, 128}, 1, {32, 64, 127}},
};

TEST(SoftwareBlend, PixelTable) {
    for (const BlendCase& c : kBlendCases) {
        EXPECT_EQ(c.expected, BlendOne(c.src, c.dest, c.alpha))
            << "src " << c.src << " onto " << c.dest << " at " << int(c.alpha);
    }
}

// Every result is the exact blend rounded down, or one less (the truncation
// of a product that falls just short); an exact 0 or 255 weight is exact.
TEST(SoftwareBlend, EveryAlphaPairIsTheExactValueTruncatedOrOneLess) {
    const int colours[][2] = {{0, 255}, {255, 0}, {50, 50}, {1, 254}, {128, 64}, {200, 201}};
    const int alphas[] = {0, 1, 77, 128, 200, 254, 255};
    auto src = probe::MakeBitmap(256, 6, pf32bit);
    for (int a : alphas) {
        auto dest = probe::MakeBitmap(256, 6, pf24bit);
        for (int row = 0; row < 6; ++row) {
            for (int sa = 0; sa < 256; ++sa) {
                const int s = colours[row][0];
                const int d = colours[row][1];
                probe::Set(*src, sa, row, Bgra{s, s, s, sa});
                probe::Set(*dest, sa, row, Bgra{d, d, d, 0});
            }
        }
        BlendBitmap(dest.get(), src.get(), static_cast<BYTE>(a));
        for (int row = 0; row < 6; ++row) {
            for (int sa = 0; sa < 256; ++sa) {
                const int s = colours[row][0];
                const int d = colours[row][1];
                const int weight = a * sa;  // of 255 * 255
                const int exactTimes = s * weight + d * (65025 - weight);
                const int floorExact = exactTimes / 65025;
                const int got = probe::Get(*dest, sa, row).g;
                if (weight == 0 || weight == 65025) {
                    EXPECT_EQ(floorExact, got) << s << " onto " << d << " a " << a << " sa " << sa;
                } else {
                    EXPECT_TRUE(got == floorExact || got == floorExact - 1)
                        << s << " onto " << d << " a " << a << " sa " << sa << ": " << got;
                }
            }
        }
    }
}

// Threads other than the first start with a 53-bit x87 mantissa; the blend
// must still compute in extended precision there.
TEST(SoftwareBlend, SameResultsOnAWorkerThread) {
    Rgb results[std::size(kBlendCases)];
    std::thread worker([&results] {
        for (size_t i = 0; i < std::size(kBlendCases); ++i) {
            const BlendCase& c = kBlendCases[i];
            results[i] = BlendOne(c.src, c.dest, c.alpha);
        }
    });
    worker.join();
    for (size_t i = 0; i < std::size(kBlendCases); ++i) {
        EXPECT_EQ(kBlendCases[i].expected, results[i]) << "case " << i;
    }
}

TEST(SoftwareBlend, DestinationEndsUpTwentyFourBitWithoutAlpha) {
    auto src = probe::MakeBitmap(2, 2, pf32bit, Bgra{10, 20, 30, 255});
    auto dest = probe::MakeBitmap(2, 2, pf32bit, Bgra{1, 2, 3, 99});
    BlendBitmap(dest.get(), src.get(), 255);
    EXPECT_EQ(pf24bit, dest->PixelFormat());
    EXPECT_EQ((Bgra{10, 20, 30, 0}), probe::Get(*dest, 1, 1));
}

TEST(SoftwareBlend, OnlyTheRectangleChangesAndTheSourcePointIsItsCorner) {
    auto src = probe::MakeBitmap(4, 4, pf32bit, Bgra{0, 0, 0, 255});
    probe::Set(*src, 2, 3, Bgra{90, 80, 70, 255});
    auto dest = probe::MakeBitmap(5, 5, pf24bit, Bgra{5, 5, 5, 0});
    const TRect rect(1, 2, 3, 4);
    const TPoint point(1, 2);
    BlendPixels(dest.get(), &rect, src.get(), &point, 255);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            Bgra expected{5, 5, 5, 0};
            if (x >= 1 && x < 3 && y >= 2 && y < 4) {
                expected = Bgra{0, 0, 0, 0};
            }
            if (x == 2 && y == 3) {
                expected = Bgra{90, 80, 70, 0};  // source (1 + 1, 2 + 1)
            }
            EXPECT_EQ(expected, probe::Get(*dest, x, y)) << x << "," << y;
        }
    }
}

TEST(SoftwareBlend, RegionOutsideEitherBitmapIsNotTouched) {
    // The callers clip; a region that still reaches past a bitmap must not
    // read or write past its pixels.
    auto src = probe::MakeBitmap(2, 2, pf32bit, Bgra{9, 9, 9, 255});
    auto dest = probe::MakeBitmap(3, 3, pf24bit, Bgra{1, 1, 1, 0});
    const TRect rect(-1, 1, 5, 9);
    const TPoint point(-1, 0);
    BlendPixels(dest.get(), &rect, src.get(), &point, 255);
    // Columns: destination -1 and source 2 lie outside; rows: destination 3 and source 2.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const bool blended = x < 2 && y >= 1;
            EXPECT_EQ(blended ? (Bgra{9, 9, 9, 0}) : (Bgra{1, 1, 1, 0}), probe::Get(*dest, x, y))
                << x << "," << y;
        }
    }
}

TEST(SoftwareBlendDeathTest, SourceMustBeThirtyTwoBit) {
    EXPECT_EXIT(
        {
            auto src = probe::MakeBitmap(1, 1, pf24bit);
            auto dest = probe::MakeBitmap(1, 1, pf24bit);
            BlendBitmap(dest.get(), src.get(), 255);
        },
        ::testing::ExitedWithCode(3), "Assertion failed: src->PixelFormat == pf32bit, file image");
}

// --- Premultiplication: c = c * alpha div 255 for 32-bit bitmaps only.

TEST(Premultiply, ThirtyTwoBitColoursAreScaledByTheirAlpha) {
    struct Case {
        Bgra in;
        Bgra out;
    } cases[] = {
        {{255, 128, 1, 128}, {128, 64, 0, 128}},
        {{255, 255, 255, 255}, {255, 255, 255, 255}},
        {{200, 100, 50, 0}, {0, 0, 0, 0}},
        {{254, 3, 77, 1}, {0, 0, 0, 1}},
        {{254, 255, 100, 254}, {253, 254, 99, 254}},
    };
    auto bitmap = probe::MakeBitmap(static_cast<int>(std::size(cases)), 1, pf32bit);
    for (size_t i = 0; i < std::size(cases); ++i) {
        probe::Set(*bitmap, static_cast<int>(i), 0, cases[i].in);
    }
    PremultiplyAlpha(bitmap.get());
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].out, probe::Get(*bitmap, static_cast<int>(i), 0)) << cases[i].in;
    }

    auto rgb = probe::MakeBitmap(1, 1, pf24bit, Bgra{255, 128, 1, 0});
    PremultiplyAlpha(rgb.get());
    EXPECT_EQ((Bgra{255, 128, 1, 0}), probe::Get(*rgb, 0, 0));
    EXPECT_EQ(pf24bit, rgb->PixelFormat());
}

}  // namespace
