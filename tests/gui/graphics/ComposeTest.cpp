/*
 * Exercises the image module's compositing helpers: how ClipBlitRect trims a rectangle and moves
 * the source point under both viewport origins, the clipped software and AlphaBlend paths,
 * AlphaBlendBitmap against a float formula, plain copies between canvases and bitmaps, and
 * blending onto a canvas through a temporary. Bitmaps are built and read through the probe
 * helpers. SetOrigin shifts a bitmap canvas's viewport, so logical coordinates and pixel columns
 * differ and each test can check which mapping the code under test uses. Expected values are
 * traced by hand from the inputs; paths that go through AlphaBlend are checked within one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "gui/graphics/image.h"
#include "platform/vcl/BitmapProbe.h"

namespace {

using probe::Bgra;

// Moves the viewport origin of the bitmap's canvas DC so that logical (0, 0) lands on pixel (x,
// y); the previous origin is not kept.
void SetOrigin(TBitmap& bitmap, int x, int y) {
    SetViewportOrgEx(bitmap.Canvas()->Handle(), x, y, nullptr);
}

// --- Clipping: the largest part of the rectangle inside the destination whose
// source pixels lie inside the source; both viewport origins honoured.

TEST(ClipBlitRect, Table) {
    // Each row gives both bitmaps' sizes and origins, the rectangle and source point passed in,
    // and the rectangle and point expected back. ClipBlitRect moves the point in place by as much
    // as it moves the rectangle's top-left corner.
    struct Case {
        const char* name;
        int destW, destH;
        TPoint destOrigin;
        TRect rect;
        int srcW, srcH;
        TPoint srcOrigin;
        TPoint point;
        TRect expected;
        TPoint expectedPoint;
    } cases[] = {
        {"left edge", 100, 50, {0, 0}, {-10, 5, 30, 25}, 64, 64, {0, 0}, {0, 0}, {0, 5, 30, 25}, {10, 0}},
        {"right edge of the destination", 100, 10, {0, 0}, {50, 0, 200, 10}, 120, 10, {0, 0}, {0, 0},
         {50, 0, 100, 10}, {0, 0}},
        {"destination origin", 60, 10, {20, 0}, {0, 0, 50, 10}, 40, 10, {0, 0}, {0, 0}, {0, 0, 40, 10}, {0, 0}},
        {"point at the source's right edge", 60, 10, {0, 0}, {0, 0, 10, 10}, 40, 10, {0, 0}, {40, 0},
         {0, 0, 0, 10}, {40, 0}},
        {"point beyond the source", 60, 10, {0, 0}, {0, 0, 10, 10}, 40, 10, {0, 0}, {50, 0}, {0, 0, 0, 10},
         {50, 0}},
        {"negative point", 100, 100, {0, 0}, {10, 10, 30, 30}, 64, 64, {0, 0}, {-5, -3}, {15, 13, 30, 30},
         {0, 0}},
        {"source origin", 50, 50, {0, 0}, {0, 0, 20, 5}, 10, 10, {3, 0}, {0, 0}, {0, 0, 7, 5}, {0, 0}},
        {"negative destination origin", 20, 20, {-5, -5}, {0, 0, 10, 10}, 64, 64, {0, 0}, {0, 0},
         {5, 5, 10, 10}, {5, 5}},
        {"bottom edge", 10, 8, {0, 0}, {0, 5, 10, 20}, 10, 100, {0, 0}, {0, 0}, {0, 5, 10, 8}, {0, 0}},
        {"source height", 10, 10, {0, 0}, {0, 0, 10, 10}, 10, 3, {0, 0}, {0, 1}, {0, 0, 10, 2}, {0, 1}},
        {"inside", 10, 10, {0, 0}, {2, 2, 5, 5}, 10, 10, {0, 0}, {1, 1}, {2, 2, 5, 5}, {1, 1}},
    };
    // Worked rows: "left edge" clips Left from -10 to 0, so the point moves right by 10 to (10,
    // 0); "negative point" (-5, -3) pushes the rectangle to (15, 13) and the point to (0, 0);
    // "source origin" 3 leaves 10 - 3 = 7 source columns, so Right becomes 7.
    for (const Case& c : cases) {
        auto dest = probe::MakeBitmap(c.destW, c.destH, pf32bit);
        auto src = probe::MakeBitmap(c.srcW, c.srcH, pf32bit);
        // Both origins are set before the call because ClipBlitRect reads them from the canvases'
        // DCs.
        SetOrigin(*dest, c.destOrigin.x, c.destOrigin.y);
        SetOrigin(*src, c.srcOrigin.x, c.srcOrigin.y);
        // A copy, since ClipBlitRect writes the adjusted point back through the pointer.
        TPoint point = c.point;
        const TRect result = ClipBlitRect(dest.get(), &c.rect, src.get(), &point);
        EXPECT_EQ(c.expected, result) << c.name << ": " << result.Left << "," << result.Top << ","
                                      << result.Right << "," << result.Bottom;
        EXPECT_EQ(c.expectedPoint, point) << c.name << ": " << point.x << "," << point.y;
    }
}

// Destination 60 wide with origin (20, 0): both clipped blends change exactly
// the pixel columns 20 to 59.
TEST(ClippedBlend, DestinationOriginShiftsTheChangedColumns) {
    // Runs the same geometry through both blend paths; the AlphaBlend path gets a 32-bit
    // destination, the software path a 24-bit one.
    for (bool useAlphaBlend : {false, true}) {
        auto dest = probe::MakeBitmap(60, 10, useAlphaBlend ? pf32bit : pf24bit, Bgra{0, 0, 0, 0});
        auto src = probe::MakeBitmap(40, 10, pf32bit, Bgra{255, 255, 255, 255});
        SetOrigin(*dest, 20, 0);
        const TRect rect(0, 0, 50, 10);
        const TPoint point(0, 0);
        if (useAlphaBlend) {
            AlphaBlendBitmapClipped(dest.get(), &rect, src.get(), &point, 255);
        } else {
            BlendBitmapClipped(dest.get(), &rect, src.get(), &point, 255);
        }
        for (int x = 0; x < 60; ++x) {
            // Logical columns 0 to 39 of the destination are pixels 20 to 59; the 50-wide
            // rectangle is cut to 40 by both the destination and the 40-wide source.
            const int expected = x >= 20 ? 255 : 0;
            // Within one, because the AlphaBlend path may round differently; only the bottom row
            // is checked.
            EXPECT_NEAR(expected, probe::Get(*dest, x, 9).g, 1) << x << (useAlphaBlend ? " AlphaBlend" : "");
        }
    }
}

// With source origin (2, 0), logical source x maps to pixel x + 2, so destination 0 gets pixel 2
// (blue 30), destination 1 gets pixel 3 (blue 40), and destination 2 would need pixel 4, past the
// 4-wide source, so clipping leaves it black. Alpha 255 on an opaque source copies exactly.
TEST(ClippedBlend, SourceOriginPicksTheSourcePixels) {
    auto dest = probe::MakeBitmap(4, 1, pf24bit, Bgra{0, 0, 0, 0});
    auto src = probe::MakeBitmap(4, 1, pf32bit);
    for (int x = 0; x < 4; ++x) {
        probe::Set(*src, x, 0, Bgra{10 * (x + 1), 0, 0, 255});
    }
    SetOrigin(*src, 2, 0);  // logical 0 is pixel 2
    const TRect rect(0, 0, 4, 1);
    const TPoint point(0, 0);
    BlendBitmapClipped(dest.get(), &rect, src.get(), &point, 255);
    EXPECT_EQ(30, probe::Get(*dest, 0, 0).b);
    EXPECT_EQ(40, probe::Get(*dest, 1, 0).b);
    EXPECT_EQ(0, probe::Get(*dest, 2, 0).b);  // no source pixel for it
}

// --- AlphaBlend: a 32-bit source is premultiplied; a 24-bit one blends with the
// constant alpha alone. Wine's rounding may differ from Windows by one.

struct AlphaCase {
    const char* name;
    TPixelFormat srcFormat;
    Bgra src;
    Bgra dest;
    BYTE alpha;
};

// For a 32-bit source the colour is taken as already premultiplied, so it is scaled by the
// constant alpha alone while the destination keeps 1 minus sourceAlpha times that constant.
// Example "premultiplied half": red is 0 * 1 + 255 * (1 - 128 / 255) = 127 and blue 100 + 0 = 100.
// A 24-bit source uses the constant as its whole alpha.
double Expected(const AlphaCase& c, int channel) {
    const int s[3] = {c.src.b, c.src.g, c.src.r};
    const int d[3] = {c.dest.b, c.dest.g, c.dest.r};
    const double k = c.alpha / 255.0;
    const double srcAlpha = c.srcFormat == pf32bit ? c.src.a * k / 255.0 : k;
    return s[channel] * k + d[channel] * (1.0 - srcAlpha);
}

TEST(AlphaBlendBitmap, FollowsTheDocumentedFormulaWithinOne) {
    const AlphaCase cases[] = {
        {"premultiplied half", pf32bit, {100, 50, 0, 128}, {0, 0, 255, 255}, 255},
        {"opaque at constant 128", pf32bit, {255, 255, 255, 255}, {0, 0, 0, 255}, 128},
        {"transparent", pf32bit, {0, 0, 0, 0}, {10, 20, 30, 255}, 255},
        {"constant 0", pf32bit, {255, 255, 255, 255}, {10, 20, 30, 255}, 0},
        {"24-bit source, constant alone", pf24bit, {200, 100, 0, 0}, {0, 0, 255, 255}, 128},
        {"24-bit source, opaque", pf24bit, {200, 100, 7, 0}, {0, 0, 255, 255}, 255},
    };
    for (const AlphaCase& c : cases) {
        auto src = probe::MakeBitmap(1, 1, c.srcFormat, c.src);
        auto dest = probe::MakeBitmap(1, 1, pf32bit, c.dest);
        const TRect rect(0, 0, 1, 1);
        const TPoint point(0, 0);
        // Each case's call is expected to succeed; the pixel is then compared per channel within
        // one of the formula.
        EXPECT_TRUE(AlphaBlendBitmap(dest.get(), &rect, src.get(), &point, c.alpha)) << c.name;
        const Bgra got = probe::Get(*dest, 0, 0);
        EXPECT_NEAR(Expected(c, 0), got.b, 1.0) << c.name;
        EXPECT_NEAR(Expected(c, 1), got.g, 1.0) << c.name;
        EXPECT_NEAR(Expected(c, 2), got.r, 1.0) << c.name;
    }
}

// Windows fails such a call; Wine returns TRUE for some. Either way nothing is drawn.
TEST(AlphaBlendBitmap, EmptyOrInvertedRectangleDrawsNothing) {
    // A zero-width rectangle and one whose Right lies left of its Left; the return value is not
    // checked, only that every destination pixel, alpha included, is unchanged.
    for (const TRect& rect : {TRect(2, 2, 2, 4), TRect(3, 3, 1, 4)}) {
        auto src = probe::MakeBitmap(4, 4, pf32bit, Bgra{255, 255, 255, 255});
        auto dest = probe::MakeBitmap(4, 4, pf32bit, Bgra{1, 2, 3, 4});
        const TPoint point(0, 0);
        AlphaBlendBitmap(dest.get(), &rect, src.get(), &point, 255);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ((Bgra{1, 2, 3, 4}), probe::Get(*dest, x, y));
            }
        }
    }
}

// --- Copies: plain source copies between canvases and bitmaps.

std::unique_ptr<TBitmap> Numbered(int width, int height, TPixelFormat format) {
    // Each pixel carries its own column in blue and row in green, with red 100 and alpha 200, so
    // any copied pixel tells where it came from. Reads of 24-bit bitmaps give alpha 0, as the
    // expectations below show.
    auto bitmap = probe::MakeBitmap(width, height, format);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            probe::Set(*bitmap, x, y, Bgra{x, y, 100, 200});
        }
    }
    return bitmap;
}

// Source origin (1, 0) turns the logical rectangle (2, 3)-(6, 5) into pixels x 3 to 6, y 3 to 4,
// so the destination is resized to 4 by 2 and its pixel (0, 0) holds source pixel (3, 3). The
// destination's inverting copy mode leaves no mark on the result.
TEST(Copies, CanvasToBitmapTakesTheRectangleInLogicalCoordinates) {
    auto source = Numbered(10, 10, pf24bit);
    SetOrigin(*source, 1, 0);
    TBitmap dest;
    dest.SetPixelFormat(pf24bit);
    dest.Canvas()->SetCopyMode(NOTSRCCOPY);
    const TRect rect(2, 3, 6, 5);
    CopyCanvasToBitmap(source->Canvas(), &dest, &rect);
    ASSERT_EQ(4, dest.Width());
    ASSERT_EQ(2, dest.Height());
    EXPECT_EQ((Bgra{3, 3, 100, 0}), probe::Get(dest, 0, 0));  // pixel (2 + 1, 3)
    EXPECT_EQ((Bgra{6, 4, 100, 0}), probe::Get(dest, 3, 1));
}

// The region (1, 1)-(3, 3) takes source pixels from (2, 0): destination (1, 1) gets source (2, 0)
// and (2, 2) gets (3, 1); (3, 3) lies outside the region. The canvas's copy mode is expected to
// end up cmSrcCopy, not the inverting mode set before.
TEST(Copies, BitmapToCanvasCopiesTheRegionAtThePointAsAPlainCopy) {
    auto source = Numbered(5, 5, pf24bit);
    auto dest = probe::MakeBitmap(5, 5, pf24bit, Bgra{0, 0, 0, 0});
    dest->Canvas()->SetCopyMode(NOTSRCCOPY);
    const TRect rect(1, 1, 3, 3);
    const TPoint point(2, 0);
    CopyBitmapToCanvas(dest->Canvas(), &rect, source.get(), &point);
    EXPECT_EQ(cmSrcCopy, dest->Canvas()->CopyMode());
    EXPECT_EQ((Bgra{2, 0, 100, 0}), probe::Get(*dest, 1, 1));
    EXPECT_EQ((Bgra{3, 1, 100, 0}), probe::Get(*dest, 2, 2));
    EXPECT_EQ((Bgra{0, 0, 0, 0}), probe::Get(*dest, 3, 3));
}

// Destination (0, 0) gets source (1, 2) and (1, 0) gets (2, 2), alpha 200 included, which shows
// the copy keeps the fourth byte; column 2 lies outside the 2-wide rectangle.
TEST(Copies, BitmapToBitmapCopiesAllFourBytes) {
    auto source = Numbered(3, 3, pf32bit);
    auto dest = probe::MakeBitmap(3, 3, pf32bit, Bgra{0, 0, 0, 0});
    const TRect rect(0, 0, 2, 1);
    const TPoint point(1, 2);
    CopyBitmapToBitmap(dest.get(), &rect, source.get(), &point);
    EXPECT_EQ((Bgra{1, 2, 100, 200}), probe::Get(*dest, 0, 0));
    EXPECT_EQ((Bgra{2, 2, 100, 200}), probe::Get(*dest, 1, 0));
    EXPECT_EQ((Bgra{0, 0, 0, 0}), probe::Get(*dest, 2, 0));
}

// --- Drawing onto a canvas through a temporary.

TEST(DrawOnCanvas, SoftwareBlendGivesTheExactBlendInsideTheRectangleOnly) {
    // Target origin (1, 0) maps logical (1, 1)-(4, 3) to pixels x 2 to 4, y 1 to 2. The expected
    // colour matches the software blend of the same source onto opaque red at constant 255,
    // compared exactly since that blend has no tolerance.
    auto target = probe::MakeBitmap(6, 4, pf24bit, Bgra{0, 0, 255, 0});
    SetOrigin(*target, 1, 0);
    auto src = probe::MakeBitmap(3, 2, pf32bit, Bgra{200, 100, 0, 128});
    const TRect rect(1, 1, 4, 3);  // pixels (2, 1) to (4, 2)
    const TPoint point(0, 0);
    DrawBlendedSoftware(target->Canvas(), &rect, src.get(), &point, 255);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(inside ? (Bgra{100, 50, 127, 0}) : (Bgra{0, 0, 255, 0}), probe::Get(*target, x, y))
                << x << "," << y;
        }
    }
}

// The source colour is taken as premultiplied: blue 100 + 0 and red 0 + 255 * (127 / 255) = 127,
// each within one. Pixel (1, 1) lies outside the rectangle and keeps every byte.
TEST(DrawOnCanvas, AlphaBlendTakesThePremultipliedSource) {
    auto target = probe::MakeBitmap(4, 4, pf32bit, Bgra{0, 0, 255, 255});
    auto src = probe::MakeBitmap(2, 2, pf32bit, Bgra{100, 50, 0, 128});
    const TRect rect(2, 2, 4, 4);
    const TPoint point(0, 0);
    DrawBlended(target->Canvas(), &rect, src.get(), &point, 255);
    const Bgra inside = probe::Get(*target, 3, 3);
    EXPECT_NEAR(100, inside.b, 1);
    EXPECT_NEAR(50, inside.g, 1);
    EXPECT_NEAR(127, inside.r, 1);
    EXPECT_EQ((Bgra{0, 0, 255, 255}), probe::Get(*target, 1, 1));
}

}  // namespace
