/*
 * Tests the plain, radiate and outer-glow text painters: how CalcRect sizes the text, and what
 * DrawText leaves in bitmap and canvas targets. Most tests measure the caption, draw onto
 * transparent black 32-bit targets, and compare pixels through the probe helpers. InkBox finds
 * where a channel is set, MaxDifference gives the largest channel gap and probe::Bytes allows
 * exact comparison. Later tests check what a painter keeps between draws and the scratch bitmaps
 * shared by the painters of one thread. The scratch tests count live bitmap handles through
 * platform::handles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gui/Painter/GlowFilter.h"
#include "gui/Painter/TextPainter.h"
#include "gui/graphics/image.h"
#include "platform/Handles.h"
#include "platform/vcl/BitmapProbe.h"

namespace {

using probe::Bgra;

// Fonts differ between systems: every test measures first and checks
// relations, never pixel widths.
constexpr UINT kFormat = DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX;
// The wide and narrow forms of one caption. Tests pass both to check that the two overloads
// measure and draw alike.
const wchar_t* const kText = L"Korvane 3";
const char* const kNarrowText = "Korvane 3";

// TColor keeps red in its low byte and blue in its high byte. Red text under a blue glow can
// therefore be told apart by the r and b channels of a pixel.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;

void UseFont(TCanvas* canvas, TColor color) {
    canvas->Font()->SetName(L"Arial");
    canvas->Font()->SetHeight(15);
    canvas->Font()->SetColor(color);
}

// The background is all zero, including alpha, so any nonzero channel afterwards is something a
// painter drew.
std::unique_ptr<TBitmap> Target(int width, int height, TColor fontColor,
                                TPixelFormat format = pf32bit) {
    auto bitmap = probe::MakeBitmap(width, height, format, Bgra{0, 0, 0, 0});
    UseFont(bitmap->Canvas(), fontColor);
    return bitmap;
}

// The plain size of the text, with its top-left corner at (0, 0).
TRect PlainSize() {
    // A scratch bitmap only provides a canvas with the test font for measuring; nothing is drawn
    // on it.
    TBitmap scratch;
    UseFont(scratch.Canvas(), clWhite);
    TRect rect(0, 0, 0, 0);
    TTextPainter::Instance()->CalcRect(scratch.Canvas(), kText, &rect, kFormat);
    return rect;
}

// Smallest rectangle holding every pixel for which `ink` holds (empty: none).
TRect InkBox(TBitmap& bitmap, const std::function<bool(const Bgra&)>& ink) {
    // The box starts inverted (Left at the width, Right at 0), so with no matching pixel it stays
    // empty. The first hit shrinks it to that one pixel.
    TRect box(bitmap.Width(), bitmap.Height(), 0, 0);
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            if (ink(probe::Get(bitmap, x, y))) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
        }
    }
    return box;
}

bool Contains(const TRect& outer, const TRect& inner) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

TRect Moved(const TRect& r, int dx, int dy) {
    return TRect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
}

TRect Grown(const TRect& r, int by) { return TRect(r.Left - by, r.Top - by, r.Right + by, r.Bottom + by); }

std::string Describe(const TRect& r) {
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " + std::to_string(r.Right) +
           ", " + std::to_string(r.Bottom) + ")";
}

// Compares channel by channel over a's size, so b must be at least as large as a.
int MaxDifference(TBitmap& a, TBitmap& b) {
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            const Bgra p = probe::Get(a, x, y);
            const Bgra q = probe::Get(b, x, y);
            worst = std::max({worst, std::abs(p.b - q.b), std::abs(p.g - q.g), std::abs(p.r - q.r),
                              std::abs(p.a - q.a)});
        }
    }
    return worst;
}

// Glow painters are ended through Release rather than delete, so the unique_ptr carries a deleter
// that calls Release.
std::unique_ptr<TOuterGlowTextPainter, void (*)(TTextPainter*)> OuterGlow(unsigned radius, int x,
                                                                          int y) {
    std::unique_ptr<TOuterGlowTextPainter, void (*)(TTextPainter*)> painter(
        NewOuterGlowTextPainter(), [](TTextPainter* p) { p->Release(); });
    painter->Radius = radius;
    painter->OffsetX = x;
    painter->OffsetY = y;
    return painter;
}

// --- Construction and the shared plain painter.

TEST(TextPainters, SharedPlainPainterSurvivesRelease) {
    // Instance returns one object, and Release on it does not end it: the draw after the Release
    // must still put text on the target.
    TTextPainter* shared = TTextPainter::Instance();
    EXPECT_EQ(shared, TTextPainter::Instance());
    shared->Release();
    auto target = Target(40, 20, clWhite);
    TRect rect(0, 0, 40, 20);
    TTextPainter::Instance()->DrawText(target.get(), kText, &rect, kFormat, false, false);
    EXPECT_FALSE(InkBox(*target, [](const Bgra& p) { return p.g > 0; }).IsEmpty());
}

TEST(TextPainters, NewOuterGlowPainterHasTheConstructorValues) {
    auto painter = OuterGlow(0, 0, 0);
    TOuterGlowTextPainter fresh;
    for (const TOuterGlowTextPainter* p : {static_cast<const TOuterGlowTextPainter*>(painter.get()),
                                          static_cast<const TOuterGlowTextPainter*>(&fresh)}) {
        EXPECT_EQ(255, p->Opacity);
        EXPECT_EQ(0u, p->Radius);
        EXPECT_EQ(0, p->Spread);
        EXPECT_EQ(0x00BFFFFFu, p->GlowColor);
        EXPECT_EQ(0, p->OffsetX);
        EXPECT_EQ(0, p->OffsetY);
        // Each painter, whether made by NewOuterGlowTextPainter or constructed directly, starts
        // with an OuterGlowFilterFactory.
        EXPECT_NE(nullptr, dynamic_cast<OuterGlowFilterFactory*>(p->Factory));
    }
    EXPECT_NE(painter->Factory, fresh.Factory);  // every painter its own kernel cache
}

// Sets the flag it was given when destroyed, which shows whether the painter deletes its factory.
struct WatchedFactory : OuterGlowFilterFactory {
    explicit WatchedFactory(bool* gone) : gone_(gone) {}
    ~WatchedFactory() override { *gone_ = true; }
    bool* gone_;
};

TEST(TextPainters, ReleaseOfAGlowPainterEndsItWithItsFactory) {
    TOuterGlowTextPainter* painter = NewOuterGlowTextPainter();
    // The factory the painter came with is deleted before it is replaced, because the painter
    // deletes whatever Factory points to when it is released.
    delete painter->Factory;
    bool gone = false;
    painter->Factory = new WatchedFactory(&gone);
    painter->Release();
    EXPECT_TRUE(gone);
}

// --- Measuring: plain size, plus 2 x radius, plus the offset; Left and Top stay.

TEST(TextPainters, CalcRectAddsTheMarginsToTheMeasuredSize) {
    const TRect plain = PlainSize();
    ASSERT_GT(plain.Width(), 0);
    ASSERT_GT(plain.Height(), 0);
    // Expected size for radius r and offset (dx, dy) is w + 2r + dx by h + 2r + dy. For radius 2
    // and offset (1, 1) that is w + 5 by h + 5. For radius 0 and offset (3, -1) it is w + 3 by h -
    // 1, so a negative offset shrinks the rectangle.
    const int w = plain.Width();
    const int h = plain.Height();

    TRadiateTextPainter radiate;
    radiate.Radius = 3;
    auto glow = OuterGlow(2, 1, 1);
    auto shifted = OuterGlow(0, 3, -1);
    struct Case {
        const char* name;
        TTextPainter* painter;
        TRect start;
        TRect expected;
    } cases[] = {
        {"plain", TTextPainter::Instance(), {0, 0, 0, 0}, {0, 0, w, h}},
        {"radiate, radius 3", &radiate, {0, 0, 0, 0}, {0, 0, w + 6, h + 6}},
        {"outer glow, radius 2, offset (1, 1)", glow.get(), {0, 0, 0, 0}, {0, 0, w + 5, h + 5}},
        {"outer glow, radius 0, offset (3, -1)", shifted.get(), {0, 0, 0, 0}, {0, 0, w + 3, h - 1}},
        {"left and top stay", glow.get(), {10, 20, 10, 20}, {10, 20, 10 + w + 5, 20 + h + 5}},
    };
    TBitmap scratch;
    UseFont(scratch.Canvas(), clWhite);
    // Each case starts from its own rectangle, and both text overloads must give the same result.
    for (const Case& c : cases) {
        TRect wide = c.start;
        c.painter->CalcRect(scratch.Canvas(), kText, &wide, kFormat);
        EXPECT_EQ(c.expected, wide) << c.name << ": " << Describe(wide);
        TRect narrow = c.start;
        c.painter->CalcRect(scratch.Canvas(), kNarrowText, &narrow, kFormat);
        EXPECT_EQ(c.expected, narrow) << c.name << " (narrow text)";
    }
}

TEST(TextPainters, EmptyTextGetsNoMargins) {
    TBitmap scratch;
    UseFont(scratch.Canvas(), clWhite);
    TRect plain(0, 0, 0, 0);
    TTextPainter::Instance()->CalcRect(scratch.Canvas(), L"", &plain, kFormat);
    ASSERT_EQ(0, plain.Width());
    // A radius of 4 and an offset of (2, 2) would add 10 to each side, yet empty text must measure
    // exactly as the plain painter measures it.
    auto glow = OuterGlow(4, 2, 2);
    TRect measured(0, 0, 0, 0);
    glow->CalcRect(scratch.Canvas(), L"", &measured, kFormat);
    EXPECT_EQ(plain, measured) << Describe(measured);
}

// --- Plain text.

TEST(PlainPainter, ArgbLayerComposedOntoBlackEqualsTheSystemsOwnText) {
    // The text is white on black, so the green channel alone carries the ink. GDI output
    // (alphaBlend false) and the layered path (true) may differ by 1 per pixel.
    const TRect size = PlainSize();
    auto gdi = Target(size.Width(), size.Height(), clWhite);
    auto layered = Target(size.Width(), size.Height(), clWhite);
    TRect rect = size;
    TTextPainter::Instance()->DrawText(gdi.get(), kText, &rect, kFormat, false, false);
    TTextPainter::Instance()->DrawText(layered.get(), kText, &rect, kFormat, false, true);
    EXPECT_EQ(size, rect);  // DrawText leaves the rectangle alone
    EXPECT_FALSE(InkBox(*gdi, [](const Bgra& p) { return p.g > 0; }).IsEmpty());
    for (int y = 0; y < size.Height(); ++y) {
        for (int x = 0; x < size.Width(); ++x) {
            EXPECT_NEAR(probe::Get(*gdi, x, y).g, probe::Get(*layered, x, y).g, 1) << x << "," << y;
        }
    }
    EXPECT_EQ(pf32bit, gdi->PixelFormat());
}

// --- The outer-glow painter's boxes.

TEST(OuterGlowPainter, RadiusZeroDrawsOnlyTheTextLessTheOffset) {
    const TRect size = PlainSize();
    auto painter = OuterGlow(0, 3, 2);
    painter->GlowColor = kBlue;
    // At radius 0 the rectangle is the plain size plus the offset. Taking the offset back off the
    // right and bottom gives exactly the box the plain painter draws into.
    TRect rect(0, 0, size.Width() + 3, size.Height() + 2);
    auto drawn = Target(rect.Width(), rect.Height(), kRed);
    painter->DrawText(drawn.get(), kText, &rect, kFormat, false, true);

    auto expected = Target(rect.Width(), rect.Height(), kRed);
    TRect textBox(0, 0, rect.Right - 3, rect.Bottom - 2);
    TTextPainter::Instance()->DrawText(expected.get(), kText, &textBox, kFormat, false, true);
    EXPECT_EQ(0, MaxDifference(*drawn, *expected));
    // The glow colour is pure blue and the text pure red, so any blue byte would be glow.
    EXPECT_TRUE(InkBox(*drawn, [](const Bgra& p) { return p.b > 0; }).IsEmpty());  // no glow
}

TEST(OuterGlowPainter, MeasuredRectanglePutsTextAndGlowTextInTheirBoxes) {
    const TRect size = PlainSize();
    auto plain = Target(size.Width(), size.Height(), kRed);
    TRect plainRect = size;
    TTextPainter::Instance()->DrawText(plain.get(), kText, &plainRect, kFormat, false, true);
    const TRect ink = InkBox(*plain, [](const Bgra& p) { return p.r > 0; });
    ASSERT_FALSE(ink.IsEmpty());

    auto painter = OuterGlow(2, 1, 1);
    painter->GlowColor = kBlue;
    TRect rect(0, 0, 0, 0);
    // For radius 2 and offset (1, 1), CalcRect gives w + 5 by h + 5. The text sits at the radius,
    // (2, 2), and the glow's text sits at the radius plus the offset, (3, 3).
    painter->CalcRect(plain->Canvas(), kText, &rect, kFormat);
    auto target = Target(rect.Width(), rect.Height(), kRed);
    painter->DrawText(target.get(), kText, &rect, kFormat, false, true);

    // The text in (2, 2, w + 2, h + 2): red only comes from the text.
    const TRect textInk = InkBox(*target, [](const Bgra& p) { return p.r > 0; });
    EXPECT_EQ(Moved(ink, 2, 2), textInk) << Describe(textInk);
    // The glow around the glow's text in (3, 3, w + 3, h + 3), at most the radius away.
    const TRect glowInk = InkBox(*target, [](const Bgra& p) { return p.b > 0; });
    EXPECT_TRUE(Contains(Grown(Moved(ink, 3, 3), 2), glowInk)) << Describe(glowInk);
    EXPECT_GT(glowInk.Right, textInk.Right);
    EXPECT_GT(glowInk.Bottom, textInk.Bottom);
    // The glow's text is one pixel lower than the text, but the glow reaches two pixels above it,
    // so its top must not fall below the text's top.
    EXPECT_LT(glowInk.Top, textInk.Top + 1);
}

TEST(OuterGlowPainter, FontColourIsRestoredAfterEveryKindOfDraw) {
    const TRect size = PlainSize();
    // Every combination of ARGB target, blend mode and target kind must restore the target's font
    // colour and leave the rectangle as passed.
    for (bool alphaTarget : {false, true}) {
        for (bool alphaBlend : {false, true}) {
            for (bool onCanvas : {false, true}) {
                auto painter = OuterGlow(2, 1, 1);
                auto target = Target(size.Width() + 5, size.Height() + 5, 0x123456);
                TRect rect(0, 0, size.Width() + 5, size.Height() + 5);
                if (onCanvas) {
                    painter->DrawText(target->Canvas(), kText, &rect, kFormat, alphaTarget, alphaBlend);
                } else {
                    painter->DrawText(target.get(), kText, &rect, kFormat, alphaTarget, alphaBlend);
                }
                EXPECT_EQ(0x123456u, target->Canvas()->Font()->Color())
                    << alphaTarget << alphaBlend << onCanvas;
                EXPECT_EQ(TRect(0, 0, size.Width() + 5, size.Height() + 5), rect);
            }
        }
    }
}

TEST(OuterGlowPainter, CanvasAndBitmapTargetsGiveTheSameImage) {
    const TRect size = PlainSize();
    for (bool alphaTarget : {false, true}) {
        auto painter = OuterGlow(3, 2, 1);
        // Spread 128 makes the glow solid enough to show any difference between the two routes,
        // which may differ by at most 1 per channel.
        painter->Spread = 128;
        TRect rect(0, 0, size.Width() + 8, size.Height() + 7);
        auto onBitmap = Target(rect.Width(), rect.Height(), clWhite);
        auto onCanvas = Target(rect.Width(), rect.Height(), clWhite);
        painter->DrawText(onBitmap.get(), kText, &rect, kFormat, alphaTarget, true);
        painter->DrawText(onCanvas->Canvas(), kText, &rect, kFormat, alphaTarget, true);
        EXPECT_LE(MaxDifference(*onBitmap, *onCanvas), 1) << "ARGB " << alphaTarget;
        EXPECT_FALSE(InkBox(*onBitmap, [](const Bgra& p) { return p.b > 0; }).IsEmpty());
    }
}

TEST(OuterGlowPainter, NarrowAndWideTextDrawTheSame) {
    const TRect size = PlainSize();
    auto painter = OuterGlow(2, 1, 1);
    TRect rect(0, 0, size.Width() + 5, size.Height() + 5);
    auto wide = Target(rect.Width(), rect.Height(), clWhite);
    auto narrow = Target(rect.Width(), rect.Height(), clWhite);
    painter->DrawText(wide.get(), kText, &rect, kFormat, false, true);
    painter->DrawText(narrow.get(), kNarrowText, &rect, kFormat, false, true);
    // Unlike the plain-text comparison, here the two overloads must match byte for byte.
    EXPECT_EQ(0, MaxDifference(*wide, *narrow));
}

TEST(OuterGlowPainter, ViewportOriginOfTheTargetShiftsTheDrawing) {
    const TRect size = PlainSize();
    auto painter = OuterGlow(2, 1, 1);
    const int w = size.Width() + 5;
    const int h = size.Height() + 5;
    auto shifted = Target(w + 7, h + 4, clWhite);
    // Moving the device context's origin by (7, 4) must shift the whole drawing, glow included,
    // exactly as moving the rectangle by (7, 4) does on an unshifted target.
    SetViewportOrgEx(shifted->Canvas()->Handle(), 7, 4, nullptr);
    TRect atOrigin(0, 0, w, h);
    painter->DrawText(shifted.get(), kText, &atOrigin, kFormat, false, true);
    auto direct = Target(w + 7, h + 4, clWhite);
    TRect moved(7, 4, w + 7, h + 4);
    painter->DrawText(direct.get(), kText, &moved, kFormat, false, true);
    EXPECT_EQ(0, MaxDifference(*shifted, *direct));
}

// --- The radiate painter: only the glow, in the font colour.

TEST(RadiatePainter, RadiusZeroAtFullOpacityIsTheTextsOwnShape) {
    const TRect size = PlainSize();
    TRect rect = size;
    // A radiate painter with default settings draws its glow in the font colour. At radius 0 and
    // full opacity that must match the plain text within 1 per channel.
    auto plain = Target(size.Width(), size.Height(), 0x3264C8);
    TTextPainter::Instance()->DrawText(plain.get(), kText, &rect, kFormat, false, true);
    auto glow = Target(size.Width(), size.Height(), 0x3264C8);
    TRadiateTextPainter radiate;
    radiate.DrawText(glow.get(), kText, &rect, kFormat, false, true);
    EXPECT_LE(MaxDifference(*plain, *glow), 1);
}

TEST(RadiatePainter, NeverDrawsTheTextItself) {
    const TRect size = PlainSize();
    TRadiateTextPainter radiate;
    radiate.Radius = 2;
    // With opacity 0 the glow is invisible. Any white pixel, seen in the green channel, could then
    // only be the text itself, and there must be none in either blend mode.
    radiate.Opacity = 0;
    TRect rect(0, 0, size.Width() + 4, size.Height() + 4);
    for (bool alphaBlend : {false, true}) {
        auto target = Target(rect.Width(), rect.Height(), clWhite);
        radiate.DrawText(target.get(), kText, &rect, kFormat, false, alphaBlend);
        EXPECT_TRUE(InkBox(*target, [](const Bgra& p) { return p.g > 0; }).IsEmpty()) << alphaBlend;
    }
}

// ARGB output of the glow around white text: alpha is the glow, at most the
// radius away from the text's ink; premultiplied colours equal the alpha
// for a white glow, straight colours are the font colour everywhere.
TEST(RadiatePainter, ArgbGlowHasTheExpectedAlphaStructure) {
    const TRect size = PlainSize();
    const unsigned radius = 3;
    // The radiate painter grows the rectangle by 2 × radius on each axis, so its text starts at
    // (3, 3). The plain text drawn into that inset box shows where that ink lies.
    TRect rect(0, 0, size.Width() + 6, size.Height() + 6);

    auto inkOnly = Target(rect.Width(), rect.Height(), clWhite);
    TRect textBox(3, 3, rect.Right - 3, rect.Bottom - 3);
    TTextPainter::Instance()->DrawText(inkOnly.get(), kText, &textBox, kFormat, false, false);
    const TRect ink = InkBox(*inkOnly, [](const Bgra& p) { return p.g > 0; });

    TRadiateTextPainter radiate;
    radiate.Radius = radius;
    auto premultiplied = Target(rect.Width(), rect.Height(), clWhite);
    radiate.DrawText(premultiplied.get(), kText, &rect, kFormat, true, true);
    auto straight = Target(rect.Width(), rect.Height(), 0x405060);
    radiate.DrawText(straight.get(), kText, &rect, kFormat, true, false);

    int maxAlpha = 0;
    for (int y = 0; y < rect.Height(); ++y) {
        for (int x = 0; x < rect.Width(); ++x) {
            const Bgra p = probe::Get(*premultiplied, x, y);
            const Bgra s = probe::Get(*straight, x, y);
            maxAlpha = std::max(maxAlpha, p.a);
            EXPECT_EQ((Bgra{p.a, p.a, p.a, p.a}), p) << x << "," << y;
            // The font colour 0x405060 has blue 0x40, green 0x50 and red 0x60. The straight output
            // keeps those bytes at every pixel and varies only alpha.
            EXPECT_EQ((Bgra{0x40, 0x50, 0x60, p.a}), s) << x << "," << y;
            if (p.a > 0) {
                // Every pixel with alpha must lie within the radius, 3, of the text's ink.
                EXPECT_TRUE(Contains(Grown(ink, 3), TRect(x, y, x + 1, y + 1))) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(255, maxAlpha);
    EXPECT_GT(InkBox(*premultiplied, [](const Bgra& p) { return p.a > 0; }).Width(), ink.Width());

    radiate.Opacity = 128;
    auto half = Target(rect.Width(), rect.Height(), clWhite);
    radiate.DrawText(half.get(), kText, &rect, kFormat, true, true);
    int halfMax = 0;
    for (int y = 0; y < rect.Height(); ++y) {
        for (int x = 0; x < rect.Width(); ++x) {
            halfMax = std::max(halfMax, probe::Get(*half, x, y).a);
        }
    }
    EXPECT_EQ(127, halfMax);  // 255 x 128 / 256, fractions dropped
}

TEST(RadiatePainter, ANewRadiusTakesEffectAtTheNextDraw) {
    const TRect size = PlainSize();
    TRadiateTextPainter radiate;
    TRect rect(0, 0, size.Width() + 12, size.Height() + 12);
    // The same painter draws each time, so each draw must use the radius set just before it.
    auto glowBox = [&](unsigned radius) {
        radiate.Radius = radius;
        auto target = Target(rect.Width(), rect.Height(), clWhite);
        radiate.DrawText(target.get(), kText, &rect, kFormat, false, true);
        return InkBox(*target, [](const Bgra& p) { return p.g > 0; });
    };
    // The text moves in by the radius and the glow reaches out by it: the
    // left and top edges stay, the right and bottom ones move out by 2 x 3.
    const TRect small = glowBox(1);
    const TRect large = glowBox(4);
    EXPECT_NEAR(small.Left, large.Left, 1) << Describe(small) << " " << Describe(large);
    EXPECT_NEAR(small.Top, large.Top, 1);
    EXPECT_NEAR(small.Right + 6, large.Right, 1);
    EXPECT_NEAR(small.Bottom + 6, large.Bottom, 1);
}

// --- Software composition and the ARGB mode's target rule.

TEST(TextPainters, SoftwareGlowLeavesATwentyFourBitTargetPlainTextDoesNot) {
    const TRect size = PlainSize();
    TRect rect(0, 0, size.Width() + 5, size.Height() + 5);
    auto radiating = OuterGlow(2, 1, 1);
    auto glowTarget = Target(rect.Width(), rect.Height(), clWhite);
    // With alphaBlend false and no ARGB target, the glow is composed in software and the target
    // comes back 24 bit. Plain text drawn the same way keeps 32 bit.
    radiating->DrawText(glowTarget.get(), kText, &rect, kFormat, false, false);
    EXPECT_EQ(pf24bit, glowTarget->PixelFormat());
    EXPECT_FALSE(InkBox(*glowTarget, [](const Bgra& p) { return p.b > 0; }).IsEmpty());

    auto plainTarget = Target(rect.Width(), rect.Height(), clWhite);
    TTextPainter::Instance()->DrawText(plainTarget.get(), kText, &rect, kFormat, false, false);
    EXPECT_EQ(pf32bit, plainTarget->PixelFormat());
}

TEST(TextPainters, ArgbOutputLeavesABitmapThatIsNotThirtyTwoBit) {
    const TRect size = PlainSize();
    TRect rect(0, 0, size.Width() + 5, size.Height() + 5);
    TRadiateTextPainter radiate;
    radiate.Radius = 2;
    auto glow = OuterGlow(2, 1, 1);
    auto textOnly = OuterGlow(0, 1, 1);
    TTextPainter* painters[] = {TTextPainter::Instance(), &radiate, glow.get(), textOnly.get()};
    for (TTextPainter* painter : painters) {
        auto target = Target(rect.Width(), rect.Height(), clWhite, pf24bit);
        // The fill makes any change visible. In ARGB mode each painter, including the radius 0
        // glow, must leave a 24-bit target untouched and in its format.
        probe::Fill(*target, Bgra{1, 2, 3, 0});
        painter->DrawText(target.get(), kText, &rect, kFormat, true, true);
        EXPECT_EQ(pf24bit, target->PixelFormat());
        EXPECT_TRUE(InkBox(*target, [](const Bgra& p) { return p != Bgra{1, 2, 3, 0}; }).IsEmpty());
    }
}

// The outer glow's ARGB output is premultiplied whatever alphaBlend says.
TEST(OuterGlowPainter, ArgbOutputIsPremultipliedAlsoWithoutAlphaBlend) {
    const TRect size = PlainSize();
    TRect rect(0, 0, size.Width() + 5, size.Height() + 5);
    auto painter = OuterGlow(2, 1, 1);
    // With a white glow a premultiplied pixel cannot have a colour byte above its alpha. One of
    // difference is allowed for rounding.
    painter->GlowColor = clWhite;
    auto blended = Target(rect.Width(), rect.Height(), clWhite);
    auto software = Target(rect.Width(), rect.Height(), clWhite);
    painter->DrawText(blended.get(), kText, &rect, kFormat, true, true);
    painter->DrawText(software.get(), kText, &rect, kFormat, true, false);
    EXPECT_EQ(0, MaxDifference(*blended, *software));
    for (int y = 0; y < rect.Height(); ++y) {
        for (int x = 0; x < rect.Width(); ++x) {
            const Bgra p = probe::Get(*software, x, y);
            EXPECT_LE(p.g, p.a + 1) << x << "," << y;
        }
    }
}

}  // namespace

// --- What a painter keeps between draws.

// A painter keeps its masks, layers and grids from one draw to the next. A
// draw after others, at another size or the same, on either kind of target,
// gives to the bit what a new painter gives on a new target; the targets
// have a pattern under the text, so a kept copy of the canvas would show.
TEST(TextPainters, DrawingAgainGivesWhatANewPainterGives) {
    const TRect size = PlainSize();
    // The third placement repeats the first size after a smaller, shifted one, so state left by a
    // larger draw is also tested.
    const TRect sizes[] = {TRect(0, 0, size.Width() + 20, size.Height() + 20),
                           TRect(3, 2, size.Width() + 9, size.Height() + 12),
                           TRect(0, 0, size.Width() + 20, size.Height() + 20)};
    const auto patterned = [] {
        auto target = Target(80, 50, 0x40C0FF);
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 80; ++x) {
                probe::Set(*target, x, y,
                           Bgra{static_cast<BYTE>(3 * x), static_cast<BYTE>(5 * y), static_cast<BYTE>(x ^ y), 255});
            }
        }
        return target;
    };
    for (unsigned radius : {0u, 8u}) {
        for (bool onCanvas : {false, true}) {
            for (bool alphaBlend : {true, false}) {
                SCOPED_TRACE("radius " + std::to_string(radius) + (onCanvas ? ", canvas" : ", bitmap") +
                             (alphaBlend ? ", AlphaBlend" : ", software blend"));
                // One painter draws every placement in turn, while a new painter on a new target
                // draws each reference.
                auto kept = OuterGlow(radius, 1, 2);
                kept->Spread = 128;
                for (const TRect& place : sizes) {
                    auto again = patterned();
                    auto fresh = patterned();
                    auto once = OuterGlow(radius, 1, 2);
                    once->Spread = 128;
                    TRect a = place;
                    TRect b = place;
                    if (onCanvas) {
                        kept->DrawText(again->Canvas(), kText, &a, kFormat, false, alphaBlend);
                        once->DrawText(fresh->Canvas(), kText, &b, kFormat, false, alphaBlend);
                    } else {
                        kept->DrawText(again.get(), kText, &a, kFormat, false, alphaBlend);
                        once->DrawText(fresh.get(), kText, &b, kFormat, false, alphaBlend);
                    }
                    // The pixel formats are checked first, since software blending can turn a
                    // target to 24 bit and bytes are only comparable in the same layout.
                    ASSERT_EQ(fresh->PixelFormat(), again->PixelFormat());
                    EXPECT_EQ(probe::Bytes(*fresh), probe::Bytes(*again)) << Describe(place);
                }
            }
        }
    }
}

// --- The glow layer a painter keeps.

namespace {

// The seed shifts blue and alpha, so targets with different seeds differ everywhere. The BYTE
// casts wrap, so 3 × 90 gives 14.
std::unique_ptr<TBitmap> Patterned(int width, int height, int seed) {
    auto target = Target(width, height, 0x40C0FF);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            probe::Set(*target, x, y,
                       Bgra{static_cast<BYTE>(3 * x + seed), static_cast<BYTE>(5 * y), static_cast<BYTE>(x ^ y),
                            static_cast<BYTE>(255 - seed)});
        }
    }
    return target;
}

// One draw of a glow caption: the painter's settings, the target's font,
// the text, the rectangle, the format and the blend.
struct GlowDraw {
    unsigned radius = 6;
    BYTE spread = 128;
    BYTE opacity = 255;
    UnicodeString font = L"Arial";
    int height = 15;
    TColor color = 0x40C0FF;
    const wchar_t* text = kText;
    int width = 90;
    UINT format = kFormat;
    bool alphaBlend = true;
    bool onCanvas = false;
};

void Draw(TRadiateTextPainter& painter, TBitmap& target, const GlowDraw& d) {
    painter.Radius = d.radius;
    painter.Spread = d.spread;
    painter.Opacity = d.opacity;
    target.Canvas()->Font()->SetName(d.font);
    target.Canvas()->Font()->SetHeight(d.height);
    target.Canvas()->Font()->SetColor(d.color);
    // The rectangle is 30 pixels high at (2, 3) with a chosen width, which keeps the draw inside
    // the 100 by 40 targets used below.
    TRect rect(2, 3, 2 + d.width, 33);
    if (d.onCanvas) {
        painter.DrawText(target.Canvas(), d.text, &rect, d.format, false, d.alphaBlend);
    } else {
        painter.DrawText(&target, d.text, &rect, d.format, false, d.alphaBlend);
    }
}

}  // namespace

// A painter draws the same caption again from the layer it kept; anything
// the layer depends on, changed between two draws, gives what a new painter
// gives, and so does the same draw again on a target that changed under it.
TEST(RadiatePainter, AKeptGlowLayerServesOnlyTheDrawItWasMadeFor) {
    const std::pair<const char*, std::function<void(GlowDraw&)>> changes[] = {
        {"nothing", [](GlowDraw&) {}},
        {"text", [](GlowDraw& d) { d.text = L"Korvane 4"; }},
        {"font name", [](GlowDraw& d) { d.font = L"Courier New"; }},
        {"font height", [](GlowDraw& d) { d.height = 17; }},
        {"colour", [](GlowDraw& d) { d.color = 0x2040FF; }},
        {"radius", [](GlowDraw& d) { d.radius = 4; }},
        {"spread", [](GlowDraw& d) { d.spread = 40; }},
        {"opacity", [](GlowDraw& d) { d.opacity = 100; }},
        {"size", [](GlowDraw& d) { d.width = 70; }},
        {"format", [](GlowDraw& d) { d.format = DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX; }},
        {"blend", [](GlowDraw& d) { d.alphaBlend = false; }},
    };
    for (bool onCanvas : {false, true}) {
        for (const auto& change : changes) {
            SCOPED_TRACE(std::string(change.first) + (onCanvas ? " changed, canvas" : " changed, bitmap"));
            GlowDraw first;
            first.onCanvas = onCanvas;
            GlowDraw second = first;
            change.second(second);
            TRadiateTextPainter kept;
            auto earlier = Patterned(100, 40, 0);
            Draw(kept, *earlier, first);
            // The second target uses another seed, so even an unchanged caption is drawn onto
            // pixels that changed under it.
            auto again = Patterned(100, 40, 7);
            Draw(kept, *again, second);
            TRadiateTextPainter fresh;
            auto reference = Patterned(100, 40, 7);
            Draw(fresh, *reference, second);
            EXPECT_EQ(probe::Bytes(*reference), probe::Bytes(*again));
        }
    }
}

// The glow is blended only where its layer has alpha; that gives the pixels
// of blending the whole layer, also with the rectangle partly outside the
// target, and leaves the target as it was when there is no ink.
TEST(RadiatePainter, BlendingOnlyTheGlowsPartGivesTheWholeLayersPixels) {
    // The second place starts above and left of the 100 by 40 target. The third runs past its
    // right and bottom edges.
    const TRect places[] = {TRect(4, 3, 94, 37), TRect(-20, -6, 70, 28), TRect(40, 10, 130, 44)};
    for (const wchar_t* text : {kText, L""}) {
        for (const TRect& place : places) {
            for (bool onCanvas : {false, true}) {
                SCOPED_TRACE(Describe(place) + (onCanvas ? ", canvas" : ", bitmap") + (*text ? "" : ", no text"));
                TRadiateTextPainter painter;
                painter.Radius = 8;
                painter.Spread = 128;
                auto drawn = Patterned(100, 40, 3);
                TRect rect = place;
                if (onCanvas) {
                    painter.DrawText(drawn->Canvas(), text, &rect, kFormat, false, true);
                } else {
                    painter.DrawText(drawn.get(), text, &rect, kFormat, false, true);
                }

                auto whole = Patterned(100, 40, 3);
                // Builds the expected result by hand from the painter's own steps. A glow mask is
                // made for the place, the plain text is drawn inset by the radius, 8, the glow is
                // rendered in the font colour, and the whole layer is blended at opacity 255.
                std::unique_ptr<TBitmap> layer = painter.CreateGlowMask(whole->Canvas(), &place);
                const TRect inset = Grown(TRect(0, 0, place.Width(), place.Height()), -8);
                TTextPainter::DrawPlainText(layer->Canvas(), text, &inset, kFormat);
                painter.RenderGlow(layer.get(), TRect(0, 0, place.Width(), place.Height()), true,
                                   whole->Canvas()->Font()->Color());
                const TPoint origin(0, 0);
                if (onCanvas) {
                    // The canvas and bitmap targets each get the blend routine of their kind, so
                    // each route is compared with its own full-layer blend.
                    DrawBlended(whole->Canvas(), &place, layer.get(), &origin, 255);
                } else {
                    AlphaBlendBitmapClipped(whole.get(), &place, layer.get(), &origin, 255);
                }
                EXPECT_EQ(probe::Bytes(*whole), probe::Bytes(*drawn));
                if (*text == L'\0') {
                    // With empty text the target must equal a new patterned bitmap with the same
                    // seed.
                    EXPECT_EQ(probe::Bytes(*Patterned(100, 40, 3)), probe::Bytes(*drawn));
                }
            }
        }
    }
}

// --- What the painters of one thread share.

namespace {

// One draw of a sequence: which of the live painters draws, with what.
struct SharedDraw {
    const char* name;
    // Index into the array of live painters that draws this entry.
    int painter;
    unsigned radius;
    TRect rect;
    int fontHeight;
    UINT format;
    bool onCanvas;
    bool alphaBlend;
    bool alphaTarget;
};

// Spread is always 128 and the target is a new 120 by 60 patterned bitmap, so two calls with one
// seed and one draw start from identical pixels.
std::vector<unsigned char> DrawnBytes(TRadiateTextPainter& painter, const SharedDraw& d, int seed) {
    painter.Radius = d.radius;
    painter.Spread = 128;
    auto target = Patterned(120, 60, seed);
    target->Canvas()->Font()->SetHeight(d.fontHeight);
    TRect rect = d.rect;
    if (d.onCanvas) {
        painter.DrawText(target->Canvas(), kText, &rect, d.format, d.alphaTarget, d.alphaBlend);
    } else {
        painter.DrawText(target.get(), kText, &rect, d.format, d.alphaTarget, d.alphaBlend);
    }
    return probe::Bytes(*target);
}

long LiveBitmaps() {
    // Vanished handles are dropped before counting, so only live bitmaps are counted.
    platform::handles::DropVanished();
    return platform::handles::LiveCount(platform::handles::Kind::bitmap);
}

}  // namespace

// Painters of one thread draw through one set of scratch bitmaps, which
// grows to the largest draw and keeps what earlier draws left beyond the
// current one. In a sequence of draws by three live painters, from the
// largest to smaller ones, partly outside the target, with and without the
// glow, of every kind, each gives to the bit what a painter drawing alone
// on a new thread set gives; so does a glow drawn again from its painter's
// kept layer after the others changed the shared grids.
TEST(TextPainters, PaintersOfAThreadShareTheirScratchAndEachDrawsAsAlone) {
    constexpr UINT kWrapped = DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX;
    constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    constexpr UINT kUnclipped = kFormat | DT_NOCLIP;
    // The largest draw comes first so the shared set grows to it, and smaller draws then leave
    // older content beyond their size. The entry "glow again by its painter" repeats painter 1's
    // glow draw, so that painter's kept layer is used after others have changed the shared grids.
    const SharedDraw draws[] = {
        {"largest, canvas", 0, 0, TRect(1, 1, 119, 59), 15, kWrapped, true, true, false},
        {"small, canvas", 1, 0, TRect(5, 4, 60, 24), 15, kFormat, true, true, false},
        {"partly outside, canvas", 2, 0, TRect(-12, -6, 50, 20), 17, kCentred, true, true, false},
        {"small, bitmap", 0, 0, TRect(7, 30, 90, 50), 15, kFormat, false, true, false},
        {"glow, canvas", 1, 8, TRect(0, 0, 100, 40), 15, kFormat, true, true, false},
        {"glow, software blend, canvas", 2, 8, TRect(10, 12, 90, 48), 15, kCentred, true, false, false},
        {"glow, bitmap", 0, 6, TRect(20, 20, 118, 58), 17, kFormat, false, true, false},
        {"alpha target, canvas", 1, 0, TRect(3, 3, 80, 30), 15, kFormat, true, true, true},
        {"alpha target, bitmap", 2, 0, TRect(30, 8, 110, 40), 15, kCentred, false, true, true},
        {"narrower than the text, unclipped", 0, 0, TRect(4, 4, 30, 22), 15, kUnclipped, true, true, false},
        {"glow again by its painter", 1, 8, TRect(0, 0, 100, 40), 15, kFormat, true, true, false},
        {"largest again, bitmap", 2, 0, TRect(1, 1, 119, 59), 17, kWrapped, false, true, false},
    };
    // Each reference by a painter alone: no other painter is alive, so its
    // draw makes a new set of exactly its size.
    std::vector<std::vector<unsigned char>> alone;
    // The seeds run in the same order in both loops, so each shared draw and its reference start
    // from the same target.
    int seed = 0;
    for (const SharedDraw& d : draws) {
        // The painter is created and ended inside each iteration, so every reference draw runs
        // with no other painter alive.
        TOuterGlowTextPainter painter;
        alone.push_back(DrawnBytes(painter, d, seed++));
    }
    // All three painters stay alive for the whole sequence and draw through one shared set.
    TOuterGlowTextPainter painters[3];
    seed = 0;
    for (size_t i = 0; i < std::size(draws); ++i) {
        SCOPED_TRACE(draws[i].name);
        // DrawnBytes takes a TRadiateTextPainter reference, so outer-glow painters draw through
        // the radiate painter's interface here.
        EXPECT_EQ(alone[i], DrawnBytes(painters[draws[i].painter], draws[i], seed++));
    }
}

// The set is one for the thread: painters that draw after the first add no
// bitmap of their own, and the last painter's end frees it. A painter on
// another thread draws through a set of that thread.
TEST(TextPainters, TheSharedScratchGoesWithTheLastPainterOfItsThread) {
    // Without handle accounting, live bitmaps cannot be counted.
    if (!platform::handles::kAccounting) GTEST_SKIP() << "a build without accounting";
    const SharedDraw plain{"plain", 0, 0, TRect(2, 2, 100, 40), 15, kFormat, true, true, false};
    const long before = LiveBitmaps();
    {
        TOuterGlowTextPainter first;
        DrawnBytes(first, plain, 0);
        const long withOne = LiveBitmaps();
        // The first draw of the thread's first painter creates the set.
        EXPECT_GT(withOne, before);
        {
            TOuterGlowTextPainter others[4];
            for (TOuterGlowTextPainter& painter : others) DrawnBytes(painter, plain, 1);
            // Four more painters drawing on the same thread must add no bitmap.
            EXPECT_EQ(withOne, LiveBitmaps());

            long duringOther = 0;
            std::vector<unsigned char> onOther;
            // The painter on the new thread gets a set of that thread, counted while it is alive.
            // After the join that set is gone again.
            std::thread([&] {
                TOuterGlowTextPainter painter;
                onOther = DrawnBytes(painter, plain, 2);
                duringOther = LiveBitmaps();
            }).join();
            EXPECT_GT(duringOther, withOne);
            EXPECT_EQ(withOne, LiveBitmaps());
            // The same draw on the same seed must give the same bytes whichever thread's set it
            // went through.
            EXPECT_EQ(DrawnBytes(first, plain, 2), onOther);
        }
        // Ending the four other painters frees nothing while the first is still alive. Leaving its
        // scope brings the count back to where it began.
        EXPECT_EQ(withOne, LiveBitmaps());
    }
    EXPECT_EQ(before, LiveBitmaps());
}

// What a draw grows the set beyond the kept size (64 KB a bitmap) is let go
// when the draw ends, and the next draw grows it again; the large draw
// itself gives what a painter alone gives.
TEST(TextPainters, ScratchGrownBeyondTheKeptSizeGoesAfterItsDraw) {
    if (!platform::handles::kAccounting) GTEST_SKIP() << "a build without accounting";
    const auto drawOn = [](TRadiateTextPainter& painter, TBitmap& target, const TRect& place) {
        TRect rect = place;
        painter.DrawText(target.Canvas(), kText, &rect, kFormat, false, true);
        return probe::Bytes(target);
    };
    const TRect small(2, 2, 100, 40);
    // Even at three bytes a pixel that is 72,000 bytes, more than the 64 KB (65,536) kept per
    // bitmap.
    const TRect large(0, 0, 300, 80);  // 24,000 pixels
    std::vector<unsigned char> alone;
    {
        TOuterGlowTextPainter painter;
        auto target = Patterned(300, 80, 4);
        alone = drawOn(painter, *target, large);
    }
    const long before = LiveBitmaps();
    TOuterGlowTextPainter first;
    TOuterGlowTextPainter second;
    auto target = Patterned(300, 80, 4);
    // The small draw grows the set only to the kept size, and its temporary target is gone before
    // counting.
    drawOn(first, *Patterned(300, 80, 1), small);
    const long kept = LiveBitmaps();
    EXPECT_GT(kept, before);
    EXPECT_EQ(alone, drawOn(second, *target, large));
    // After the large draw the count falls below even the small draw's count, so the grown bitmaps
    // are let go rather than kept.
    EXPECT_LT(LiveBitmaps(), kept) << "the large draw's bitmaps were kept";
    // The next small draw must grow the set back to exactly the kept count.
    drawOn(first, *Patterned(300, 80, 1), small);
    EXPECT_EQ(kept, LiveBitmaps());
}
