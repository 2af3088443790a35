/*
 * Tests the painter a VqTextRadiationEffect hands out by comparing its pixels with a separately
 * made outer glow painter set to the same values. Without an offset the output must match that
 * reference pixel for pixel and leave the effect's font on the canvas. With an offset, the effect
 * draws the moved rectangle, changes only pixels inside the rectangle passed in, and restores the
 * canvas font. Measuring must use the effect's font and grow by the glow and offset. Narrow and
 * wide strings must draw and measure alike.
 */
#include "gui/controls/VqTextEffects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/PixelProbe.h"

namespace {

constexpr TColor kBackground = 0x00F0E0D0;
constexpr UINT kTopLeft = DT_LEFT | DT_TOP | DT_SINGLELINE;
// Pushing the text into the bottom-right corner makes the glow cross the rectangle's right and
// bottom edges, so the offset test can see the cut.
constexpr UINT kBottomRight = DT_RIGHT | DT_BOTTOM | DT_SINGLELINE;

void Fill(TBitmap& bitmap, int width, int height, TColor color) {
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(width, height);
    bitmap.Canvas()->Brush()->SetColor(color);
    bitmap.Canvas()->FillRect(TRect(0, 0, width, height));
}

void SetEffectFont(TFont* font) {
    font->SetName(L"Arial");
    font->SetHeight(-18);
    font->SetColor(0x00202020);
}

void SetOtherFont(TFont* font) {
    font->SetName(L"Courier New");
    font->SetHeight(-9);
    font->SetColor(0x000000FF);
}

bool SameFont(TFont* a, TFont* b) {
    return a->Name() == b->Name() && a->Height() == b->Height() && a->Color() == b->Color();
}

// Blue, green and red of pixel (x, y), packed 0x00BBGGRR-style as read.
DWORD Pixel(TBitmap& bitmap, int x, int y) {
    // Masks off the top byte, so only the three color channels are compared and alpha is ignored.
    return testsupport::PixelColor(bitmap, x, y) & 0xFFFFFF;
}

bool SamePixels(TBitmap& a, TBitmap& b) {
    // Bitmaps of different sizes never count as equal.
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        return false;
    }
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (Pixel(a, x, y) != Pixel(b, x, y)) {
                return false;
            }
        }
    }
    return true;
}

// Pixels of the area that differ from a plain fill with the background.
int CountChanged(TBitmap& bitmap, const TRect& area, TColor background) {
    // The background is read back from a 1x1 bitmap filled the same way. The comparison then uses
    // the pixel value a bitmap actually stores rather than the TColor.
    TBitmap reference;
    Fill(reference, 1, 1, background);
    const DWORD plain = Pixel(reference, 0, 0);
    int changed = 0;
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            if (Pixel(bitmap, x, y) != plain) {
                ++changed;
            }
        }
    }
    return changed;
}

// An effect with a visible glow that reaches the edges of its box.
void SetGlow(VqTextRadiationEffect& effect, unsigned radius) {
    SetEffectFont(effect.Font());
    effect.SetRadius(radius);
    effect.SetSpread(255);
    effect.SetColor(0x000000C0);
}

// A glow painter set like the effect, for the expected drawings.
struct Reference {
    // Copies the six glow values but not the font; each test puts the effect's font on the
    // reference canvas itself.
    explicit Reference(const VqTextRadiationEffect& effect) : painter(NewOuterGlowTextPainter()) {
        painter->Opacity = effect.Opacity();
        painter->Radius = effect.Radius();
        painter->Spread = effect.Spread();
        painter->GlowColor = effect.Color();
        painter->OffsetX = effect.OffsetX();
        painter->OffsetY = effect.OffsetY();
    }
    // Copying is deleted, so the painter is released exactly once.
    ~Reference() { painter->Release(); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    TOuterGlowTextPainter* painter;
};

// --- Without an offset the effect draws straight into the target, in its font

TEST(VqOuterGlowTextEffectPainter, WithoutOffsetDrawsLikeItsGlowPainterInTheEffectsFont) {
    // Once with the bitmap as target and once with its canvas, covering both DrawText overloads.
    for (bool onCanvas : {false, true}) {
        VqTextRadiationEffect effect;
        SetGlow(effect, 2);
        TBitmap target;
        Fill(target, 80, 40, kBackground);
        // The target starts with a different font, so a match with the expected pixels shows that
        // the painter switched to the effect's font.
        SetOtherFont(target.Canvas()->Font());
        TBitmap expected;
        Fill(expected, 80, 40, kBackground);
        expected.Canvas()->Font()->Assign(effect.Font());
        Reference reference(effect);
        TRect rect(5, 4, 75, 36);
        TRect expectedRect = rect;

        if (onCanvas) {
            effect.GetPainter()->DrawText(target.Canvas(), L"Wg", &rect, kTopLeft, false, true);
            reference.painter->DrawText(expected.Canvas(), L"Wg", &expectedRect, kTopLeft, false,
                                        true);
        } else {
            effect.GetPainter()->DrawText(&target, L"Wg", &rect, kTopLeft, false, true);
            reference.painter->DrawText(&expected, L"Wg", &expectedRect, kTopLeft, false, true);
        }

        // Drawing without an offset leaves the rectangle argument unchanged.
        EXPECT_EQ(rect, TRect(5, 4, 75, 36)) << onCanvas;
        EXPECT_GT(CountChanged(target, rect, kBackground), 0) << onCanvas;
        EXPECT_TRUE(SamePixels(target, expected)) << onCanvas;
        // The effect's font remains on the target canvas afterwards; with an offset the old font
        // comes back instead.
        EXPECT_TRUE(SameFont(target.Canvas()->Font(), effect.Font())) << onCanvas;
    }
}

// --- With an offset everything moves, on a copy, inside the rectangle ------

TEST(VqOuterGlowTextEffectPainter, WithOffsetDrawsTheMovedRectangleAndKeepsEverythingOutside) {
    VqTextRadiationEffect effect;
    SetGlow(effect, 3);
    effect.SetOffsetX(1);
    effect.SetOffsetY(1);
    const TRect rect(10, 6, 70, 34);
    // The rectangle shifted by the offset of (1, 1).
    const TRect moved(11, 7, 71, 35);
    TBitmap target;
    Fill(target, 80, 40, kBackground);
    SetOtherFont(target.Canvas()->Font());
    TFont before;
    before.Assign(target.Canvas()->Font());
    // What the glow painter draws for the moved rectangle, without any cut.
    TBitmap uncut;
    Fill(uncut, 80, 40, kBackground);
    uncut.Canvas()->Font()->Assign(effect.Font());
    Reference reference(effect);
    TRect movedCopy = moved;
    reference.painter->DrawText(&uncut, L"Wg", &movedCopy, kBottomRight, false, true);
    // The glow does reach beyond the rectangle, so the cut is seen.
    ASSERT_GT(CountChanged(uncut, TRect(rect.Right, 0, 80, 40), kBackground) +
                  CountChanged(uncut, TRect(0, rect.Bottom, 80, 40), kBackground),
              0);

    // What the target looks like where nothing may be drawn.
    TBitmap blank;
    Fill(blank, 80, 40, kBackground);

    TRect argument = rect;
    effect.GetPainter()->DrawText(&target, L"Wg", &argument, kBottomRight, false, true);

    EXPECT_EQ(argument, rect);
    // Inside the original rectangle the target must equal the uncut drawing of the moved
    // rectangle; outside it, the untouched fill. This means the moved drawing is clipped to the
    // rectangle passed in.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 80; ++x) {
            const bool inside = x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom;
            const DWORD want = inside ? Pixel(uncut, x, y) : Pixel(blank, x, y);
            ASSERT_EQ(Pixel(target, x, y), want) << "pixel " << x << "," << y;
        }
    }
    EXPECT_GT(CountChanged(target, rect, kBackground), 0);
    // With an offset, the canvas font saved in before is back afterwards.
    EXPECT_TRUE(SameFont(target.Canvas()->Font(), &before));
}

TEST(VqOuterGlowTextEffectPainter, AnOffsetOfOneMovesTheTextByOnePixel) {
    VqTextRadiationEffect effect;
    SetEffectFont(effect.Font());  // radius 0: the text alone
    const TRect rect(4, 4, 76, 36);
    TBitmap still;
    Fill(still, 80, 40, kBackground);
    TRect argument = rect;
    effect.GetPainter()->DrawText(&still, L"Wg", &argument, kTopLeft, false, true);
    effect.SetOffsetX(1);
    effect.SetOffsetY(1);
    TBitmap shifted;
    Fill(shifted, 80, 40, kBackground);
    argument = rect;
    effect.GetPainter()->DrawText(&shifted, L"Wg", &argument, kTopLeft, false, true);

    ASSERT_GT(CountChanged(still, rect, kBackground), 0);
    // The last column and row are skipped, so the shifted pixel x + 1, y + 1 stays inside the
    // rectangle.
    for (int y = rect.Top; y < rect.Bottom - 1; ++y) {
        for (int x = rect.Left; x < rect.Right - 1; ++x) {
            ASSERT_EQ(Pixel(shifted, x + 1, y + 1), Pixel(still, x, y)) << x << "," << y;
        }
    }
}

// --- Measuring puts the effect's font on the canvas first -----------------

TEST(VqOuterGlowTextEffectPainter, MeasuresWithTheEffectsFontWhateverTheCanvasHad) {
    VqTextRadiationEffect effect;
    SetEffectFont(effect.Font());
    effect.Font()->SetHeight(-40);
    effect.SetRadius(3);
    effect.SetOffsetX(1);
    effect.SetOffsetY(2);
    TBitmap bitmap;
    Fill(bitmap, 4, 4, kBackground);
    SetOtherFont(bitmap.Canvas()->Font());
    TRect small(0, 0, 0, 0);
    // The baseline size with the canvas's own 9-pixel font.
    TTextPainter::Instance()->CalcRect(bitmap.Canvas(), L"Wg", &small, DT_SINGLELINE);

    TRect measured(0, 0, 0, 0);
    effect.GetPainter()->CalcRect(bitmap.Canvas(), L"Wg", &measured, DT_SINGLELINE);
    TRect plain(0, 0, 0, 0);
    TTextPainter::Instance()->CalcRect(bitmap.Canvas(), L"Wg", &plain, DT_SINGLELINE);

    EXPECT_TRUE(SameFont(bitmap.Canvas()->Font(), effect.Font()));
    // This is measured after the effect's CalcRect, so a taller result shows that the effect's
    // 40-pixel font stayed on the canvas.
    EXPECT_GT(plain.Bottom, small.Bottom);
    // Radius 3 adds 3 on each side, and the offset adds 1 across and 2 down: width plain + 6 + 1,
    // height plain + 6 + 2.
    EXPECT_EQ(measured, TRect(0, 0, plain.Right + 2 * 3 + 1, plain.Bottom + 2 * 3 + 2));
}

// --- Narrow and wide texts give the same results ---------------------------

TEST(VqOuterGlowTextEffectPainter, NarrowAndWideTextsDrawAndMeasureAlike) {
    VqTextRadiationEffect effect;
    SetGlow(effect, 2);
    // A nonzero offset makes both string kinds go through the moved-and-clipped path.
    effect.SetOffsetX(1);
    TTextPainter* painter = effect.GetPainter();
    for (bool onCanvas : {false, true}) {
        TBitmap narrow;
        Fill(narrow, 60, 30, kBackground);
        TBitmap wide;
        Fill(wide, 60, 30, kBackground);
        TRect rect(3, 3, 57, 27);
        if (onCanvas) {
            // The same text as a narrow and a wide string.
            painter->DrawText(narrow.Canvas(), "Ab", &rect, kTopLeft, false, true);
            painter->DrawText(wide.Canvas(), L"Ab", &rect, kTopLeft, false, true);
        } else {
            painter->DrawText(&narrow, "Ab", &rect, kTopLeft, false, true);
            painter->DrawText(&wide, L"Ab", &rect, kTopLeft, false, true);
        }
        EXPECT_GT(CountChanged(wide, rect, kBackground), 0) << onCanvas;
        EXPECT_TRUE(SamePixels(narrow, wide)) << onCanvas;
    }
    TBitmap bitmap;
    Fill(bitmap, 4, 4, kBackground);
    TRect narrowRect(0, 0, 0, 0);
    TRect wideRect(0, 0, 0, 0);
    painter->CalcRect(bitmap.Canvas(), "Ab", &narrowRect, DT_SINGLELINE);
    painter->CalcRect(bitmap.Canvas(), L"Ab", &wideRect, DT_SINGLELINE);
    EXPECT_GT(wideRect.Right, 0);
    EXPECT_EQ(narrowRect, wideRect);
}

}  // namespace
