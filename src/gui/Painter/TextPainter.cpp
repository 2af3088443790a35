/*
 * Draws text in three ways behind one interface. TTextPainter draws it plainly or as a
 * premultiplied ARGB layer. TRadiateTextPainter draws the text's glow in its place, and
 * TOuterGlowTextPainter draws that glow, shifted by an offset, under the plain text. Each DrawText
 * overload uses alphaTarget and alphaBlend to choose between writing ARGB pixels straight into the
 * target, blending a layer onto it, or drawing opaque. A glow is made in four steps: draw the text
 * white on black, read its grey levels, spread them with the factory's filter, and write the
 * result as the alpha of a field of the font colour. CalcRect grows the measured text by the
 * margins DrawText leaves: the radius on each side and the offset.
 */
#include "gui/Painter/TextPainter.h"

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "gui/Painter/DrawScratch.h"
#include "gui/Painter/GlowFilter.h"
#include "gui/Painter/PixelSpan.h"
#include "gui/graphics/image.h"

// Per-painter state created on demand by Kept(). It holds the last glow layer and the key it was
// made from, so a repeated draw skips the drawing and filtering.
struct TRadiateTextPainter::Scratch {
    TBitmap glowMask;  // the glow's mask, then its layer, of the draw's size

    // What glowMask's layer was made from. A draw with the same text,
    // font, size and glow settings gets the same layer, so it is kept
    // instead of being drawn and filtered again.
    struct GlowSource {
        // False until a layer is complete. GlowLayer clears it before overwriting glowMask, so a
        // layer that was only partly rebuilt is never matched.
        bool valid = false;
        bool wide = false;
        std::wstring wideText;
        // Only the string that matches `wide` is filled and compared. The other one may still hold
        // text from an earlier draw.
        std::string narrowText;
        UINT format = 0;
        int width = 0;
        int height = 0;
        unsigned radius = 0;
        BYTE spread = 0;
        BYTE opacity = 0;
        bool premultiplied = false;
        // The target font's colour at draw time. RenderGlow fills the layer with it, so a colour
        // change needs a new layer.
        TColor color = 0;
        UnicodeString fontName;
        int fontHeight = 0;

        // Both keys must be valid, so a default GlowSource, or one made through a foreign factory,
        // never matches anything, not even itself.
        bool Matches(const GlowSource& other) const {
            return valid && other.valid && wide == other.wide && format == other.format &&
                   width == other.width && height == other.height && radius == other.radius &&
                   spread == other.spread && opacity == other.opacity &&
                   premultiplied == other.premultiplied && color == other.color &&
                   fontHeight == other.fontHeight && fontName == other.fontName &&
                   (wide ? wideText == other.wideText : narrowText == other.narrowText);
        }
    };
    GlowSource glowSource;
    // Offsets are relative to the layer's origin. GlowPart moves them to the target rectangle when
    // the layer is blended.
    TRect glowMaskBox;  // glowBox of the layer in glowMask
};

namespace {

using painter::InsideBitmap;
using painter::PixelAt;
using painter::Span;

// A count of -1 tells DrawText the string ends at its null terminator. The two overloads let the
// templates below pick the ANSI or wide API from the character type.
int SystemDrawText(HDC dc, const char* text, RECT* rect, UINT format) {
    return DrawTextA(dc, text, -1, rect, format);
}
int SystemDrawText(HDC dc, const wchar_t* text, RECT* rect, UINT format) {
    return DrawTextW(dc, text, -1, rect, format);
}

template <class Char>
void DrawPlain(TCanvas* canvas, const Char* text, const TRect* rect, UINT format) {
    // With a transparent background only the glyphs are painted, so the fill already on the canvas
    // shows between them.
    SetBkMode(canvas->Handle(), TRANSPARENT);
    RECT r = rect->ToRECT();
    SystemDrawText(canvas->Handle(), text, &r, format);
}

template <class Char>
void Measure(TCanvas* canvas, const Char* text, TRect* rect, UINT format) {
    RECT r = rect->ToRECT();
    // With DT_CALCRECT, DrawText measures the text into r without drawing. The result replaces
    // *rect, so the caller's rectangle is overwritten.
    SystemDrawText(canvas->Handle(), text, &r, format | DT_CALCRECT);
    *rect = TRect(r);
}

TRect Inset(const TRect& rect, int by) {
    return TRect(rect.Left + by, rect.Top + by, rect.Right - by, rect.Bottom - by);
}

const TPoint kOrigin(0, 0);

// Only radiate painters own shared scratch bitmaps. A plain TTextPainter gets null and allocates
// fresh bitmaps on every draw.
TRadiateTextPainter::DrawScratch* SharedOf(TTextPainter* painter) {
    auto* radiate = dynamic_cast<TRadiateTextPainter*>(painter);
    return radiate != nullptr ? radiate->Shared() : nullptr;
}

enum class Fit { exact, atLeast };

// A pf32bit bitmap for a draw of the rectangle's size with the canvas's
// font: the kept one when there is one, else a new one in `fresh`. A kept
// one is sized to the rectangle, or only grown to hold it (the shared set);
// callers overwrite every pixel of the rectangle's size at its origin and
// read no other, so what it held before does not show.
TBitmap* MaskBitmap(TBitmap* kept, std::unique_ptr<TBitmap>& fresh, TCanvas* canvas, const TRect* rect,
                    Fit fit = Fit::atLeast) {
    // With no kept bitmap, the new one lives in `fresh`, and the returned pointer is valid only as
    // long as the caller keeps `fresh`.
    if (kept == nullptr) {
        fresh = TTextPainter::CreateMaskBitmap(canvas, rect);
        return fresh.get();
    }
    // The format is set on every call because the kept bitmap may have been reformatted by another
    // user of the shared set.
    kept->SetPixelFormat(pf32bit);
    if (fit == Fit::exact) {
        kept->SetSize(rect->Width(), rect->Height());
    } else {
        GrowToHold(kept, rect->Width(), rect->Height());
    }
    // The mask takes the target's font so its glyphs line up with where the text would be drawn on
    // the target.
    kept->Canvas()->Font()->Assign(canvas->Font());
    return kept;
}

// --- TTextPainter

template <class Char>
void RenderArgbLayer(TBitmap* bitmap, const Char* text, const TRect* rect, UINT format,
                     TRadiateTextPainter::DrawScratch* kept = nullptr) {
    // The loop below writes four bytes per pixel, so any other format is left untouched.
    if (bitmap->PixelFormat() != pf32bit) {
        return;
    }
    const int width = rect->Width();
    const int height = rect->Height();
    std::unique_ptr<TBitmap> fresh;
    // kept->blended32 serves here only as the mask bitmap for this one call. DrawBlended later
    // reuses it as its own scratch.
    TBitmap* mask = MaskBitmap(kept != nullptr ? &kept->blended32 : nullptr, fresh, bitmap->Canvas(), rect);
    TCanvas* canvas = bitmap->Canvas();
    // Every pixel of the rectangle first gets the text colour. The mask then decides how much of
    // it stays, through the alpha.
    canvas->Brush()->SetColor(canvas->Font()->Color());
    canvas->FillRect(*rect);

    TCanvas* maskCanvas = mask->Canvas();
    maskCanvas->Font()->SetColor(clWhite);
    maskCanvas->Brush()->SetColor(clBlack);
    const TRect whole(0, 0, width, height);
    maskCanvas->FillRect(whole);
    // The text goes white on black, so each mask pixel's blue byte is the glyph's coverage from 0
    // to 255.
    DrawPlain(maskCanvas, text, &whole, format);

    // Only rows and columns inside the bitmap are visited. The mask is read at the same offsets
    // from its own origin, so both pointers move together.
    const Span span = InsideBitmap(bitmap, *rect);
    for (int i = span.rowFrom; i < span.rowTo; ++i) {
        const BYTE* m = PixelAt(mask, span.colFrom, i, 4);
        BYTE* p = PixelAt(bitmap, rect->Left + span.colFrom, rect->Top + i, 4);
        for (int j = span.colFrom; j < span.colTo; ++j, m += 4, p += 4) {
            const int a = m[0];
            p[3] = static_cast<BYTE>(a);
            // Each colour is scaled by coverage to make the pixel premultiplied. Example: channel
            // 200 with coverage 128 gives 200 * 128 / 255 = 100 after integer division.
            p[0] = static_cast<BYTE>(p[0] * a / 255);
            p[1] = static_cast<BYTE>(p[1] * a / 255);
            p[2] = static_cast<BYTE>(p[2] * a / 255);
        }
    }
}

template <class Char>
void PlainOnCanvas(TCanvas* canvas, const Char* text, TRect* rect, UINT format, bool alphaTarget,
                   bool alphaBlend, TRadiateTextPainter::DrawScratch* kept) {
    // Both ARGB cases build the layer at the origin of a bitmap of the rectangle's size. They
    // differ only in whether it replaces or blends onto the canvas.
    if (alphaTarget || alphaBlend) {
        std::unique_ptr<TBitmap> fresh;
        TBitmap* layer = MaskBitmap(kept != nullptr ? &kept->layer : nullptr, fresh, canvas, rect);
        const TRect whole(0, 0, rect->Width(), rect->Height());
        RenderArgbLayer(layer, text, &whole, format, kept);
        if (alphaTarget) {
            // A direct copy keeps the layer's alpha in the target. Pixels between glyphs become
            // transparent black, not the old canvas colour.
            CopyBitmapToCanvas(canvas, rect, layer, &kOrigin);
        } else if (kept != nullptr) {
            DrawBlended(canvas, rect, layer, &kOrigin, 255, &kept->blended32);
        } else {
            DrawBlended(canvas, rect, layer, &kOrigin, 255);
        }
        return;
    }
    DrawPlain(canvas, text, rect, format);
}

template <class Char>
void PlainOnBitmap(TBitmap* bitmap, const Char* text, TRect* rect, UINT format, bool alphaTarget,
                   bool alphaBlend, TRadiateTextPainter::DrawScratch* kept) {
    if (alphaTarget) {
        // Writing straight into the target rectangle gives it the premultiplied text pixels and
        // alpha. Whatever the rectangle held before is replaced.
        RenderArgbLayer(bitmap, text, rect, format, kept);
    } else if (alphaBlend) {
        std::unique_ptr<TBitmap> fresh;
        TBitmap* layer = MaskBitmap(kept != nullptr ? &kept->layer : nullptr, fresh, bitmap->Canvas(), rect);
        const TRect whole(0, 0, rect->Width(), rect->Height());
        RenderArgbLayer(layer, text, &whole, format, kept);
        // The layer is blended over the bitmap at constant opacity 255, so only the per-pixel
        // alpha from the mask decides the mix.
        AlphaBlendBitmapClipped(bitmap, rect, layer, &kOrigin, 255);
    } else {
        DrawPlain(bitmap->Canvas(), text, rect, format);
    }
}

// --- TRadiateTextPainter

void SetText(TRadiateTextPainter::Scratch::GlowSource& source, const wchar_t* text) {
    source.wide = true;
    source.wideText = text;
}
void SetText(TRadiateTextPainter::Scratch::GlowSource& source, const char* text) {
    source.wide = false;
    source.narrowText = text;
}

// Everything the glow layer's pixels depend on. Only the painter's own
// factory kind has no state beyond the painter's settings; a layer made
// through any other factory is never reused.
template <class Char>
TRadiateTextPainter::Scratch::GlowSource GlowSourceOf(TRadiateTextPainter* painter, TCanvas* target,
                                                      const Char* text, const TRect* rect, UINT format,
                                                      bool premultiplied) {
    // typeid compares exact dynamic types, so even a subclass of OuterGlowFilterFactory makes the
    // key invalid and forces a rebuild on every draw.
    TRadiateTextPainter::Scratch::GlowSource source;
    source.valid = painter->Factory != nullptr && typeid(*painter->Factory) == typeid(OuterGlowFilterFactory);
    SetText(source, text);
    source.format = format;
    source.width = rect->Width();
    source.height = rect->Height();
    source.radius = painter->Radius;
    // Spread and opacity are kept as the painter's bytes, not the fractions handed to the factory.
    // Equal bytes always give equal fractions.
    source.spread = painter->Spread;
    source.opacity = painter->Opacity;
    source.premultiplied = premultiplied;
    TFont* font = target->Font();
    source.color = font->Color();
    source.fontName = font->Name();
    source.fontHeight = font->Height();
    return source;
}

// The glow layer of the text inset by the radius in the painter's kept mask
// of rect's size: black, the target's font in white (CreateGlowMask). The
// layer of the last draw is kept and used again when nothing it depends on
// changed.
template <class Char>
TBitmap* GlowLayer(TRadiateTextPainter* painter, TCanvas* target, const Char* text, const TRect* rect,
                   UINT format, bool premultiplied) {
    TRadiateTextPainter::Scratch* kept = painter->Kept();
    TRadiateTextPainter::Scratch::GlowSource source =
        GlowSourceOf(painter, target, text, rect, format, premultiplied);
    // A hit returns the kept layer as it is. The caller must not change glowMask, or later hits
    // would show the change.
    if (source.Matches(kept->glowSource)) {
        return &kept->glowMask;
    }
    kept->glowSource.valid = false;
    const int width = rect->Width();
    const int height = rect->Height();
    // The text is inset by the radius on every side, so the spread glow stays inside the layer and
    // is not cut at its edges.
    const int radius = static_cast<int>(painter->Radius);
    std::unique_ptr<TBitmap> unused;
    // Fit::exact sizes the bitmap to the rectangle, since GreyLevelsInto and RenderGlow read the
    // whole width and height of the rectangle.
    TBitmap* mask = MaskBitmap(&kept->glowMask, unused, target, rect, Fit::exact);
    TCanvas* maskCanvas = mask->Canvas();
    maskCanvas->Brush()->SetColor(clBlack);
    maskCanvas->FillRect(TRect(0, 0, width, height));
    maskCanvas->Font()->SetColor(clWhite);
    const TRect textBox(radius, radius, width - radius, height - radius);
    DrawPlain(maskCanvas, text, &textBox, format);
    // The mask is turned into the layer in place. The grey levels are read, then the mask is
    // overwritten with the glow colour and its alpha.
    painter->RenderGlow(mask, TRect(0, 0, width, height), premultiplied, target->Font()->Color());
    kept->glowSource = std::move(source);
    // RenderGlow leaves the box of nonzero glow in the shared scratch. It is copied into the kept
    // key's companion so it stays valid while the shared set is reused.
    kept->glowMaskBox = painter->Shared()->glowBox;
    return mask;
}

// The part of rect where the premultiplied glow layer can change the
// target, and the layer's point that lands on its corner. A premultiplied
// pixel of alpha 0 is black with alpha 0, which AlphaBlend leaves the
// target as it was, so blending only this part gives the same pixels.
struct BlendPart {
    TRect rect;
    TPoint from;
};

BlendPart GlowPart(TRadiateTextPainter* painter, const TRect& rect) {
    const TRect& box = painter->Kept()->glowMaskBox;
    // Example: rect corner (100, 50) and glowMaskBox (3, 2, 40, 20) give part (103, 52, 140, 70)
    // taken from layer point (3, 2).
    return BlendPart{TRect(rect.Left + box.Left, rect.Top + box.Top, rect.Left + box.Right, rect.Top + box.Bottom),
                     TPoint(box.Left, box.Top)};
}

// An inverted rectangle counts as empty too. A text with no ink can leave a box with no area.
bool IsEmpty(const TRect& r) { return r.Width() <= 0 || r.Height() <= 0; }

template <class Char>
void RadiateOnCanvas(TRadiateTextPainter* painter, TCanvas* canvas, const Char* text, TRect* rect,
                     UINT format, bool alphaTarget, bool alphaBlend) {
    // The layer is premultiplied exactly when it will go through AlphaBlend. The opaque path below
    // takes straight alpha.
    TBitmap* mask = GlowLayer(painter, canvas, text, rect, format, alphaBlend);
    if (alphaTarget) {
        // The whole layer is copied, including alpha-0 pixels, so the target rectangle becomes
        // exactly the glow layer.
        CopyBitmapToCanvas(canvas, rect, mask, &kOrigin);
    } else if (alphaBlend) {
        const BlendPart part = GlowPart(painter, *rect);
        if (!IsEmpty(part.rect)) {
            // Only the part with glow is blended. This saves work on large rectangles, and the
            // reason the pixels come out the same is given at BlendPart.
            DrawBlended(canvas, &part.rect, mask, &part.from, 255, &painter->Shared()->blended32);
        }
    } else {
        // The software blend takes the straight-alpha layer and writes opaque results, using the
        // shared 24-bit scratch.
        DrawBlendedSoftware(canvas, rect, mask, &kOrigin, 255, &painter->Shared()->blended24);
    }
}

template <class Char>
void RadiateArgbIntoBitmap(TRadiateTextPainter* painter, TBitmap* bitmap, const Char* text,
                           const TRect* rect, UINT format, bool premultiplied) {
    // RenderGlow writes alpha into four-byte pixels, so this path draws nothing on a bitmap of any
    // other format.
    if (bitmap->PixelFormat() != pf32bit) {
        return;
    }
    TCanvas* canvas = bitmap->Canvas();
    // This draws in place in the target rectangle, not in a kept layer, so no cache is used and
    // the rectangle's old pixels are lost.
    canvas->Brush()->SetColor(clBlack);
    canvas->FillRect(*rect);
    TFont* font = canvas->Font();
    // The font colour is saved before the text is drawn white. It becomes the glow colour and is
    // restored afterwards, so the caller's canvas font ends unchanged.
    const TColor saved = font->Color();
    font->SetColor(clWhite);
    const TRect textBox = Inset(*rect, static_cast<int>(painter->Radius));
    DrawPlain(canvas, text, &textBox, format);
    painter->RenderGlow(bitmap, *rect, premultiplied, saved);
    font->SetColor(saved);
}

template <class Char>
void RadiateOnBitmap(TRadiateTextPainter* painter, TBitmap* bitmap, const Char* text, TRect* rect,
                     UINT format, bool alphaTarget, bool alphaBlend) {
    if (alphaTarget) {
        // alphaBlend here only selects premultiplied output. Nothing is blended, because the glow
        // is written directly into the bitmap.
        RadiateArgbIntoBitmap(painter, bitmap, text, rect, format, alphaBlend);
        return;
    }
    TBitmap* mask = GlowLayer(painter, bitmap->Canvas(), text, rect, format, alphaBlend);
    if (alphaBlend) {
        const BlendPart part = GlowPart(painter, *rect);
        if (!IsEmpty(part.rect)) {
            AlphaBlendBitmapClipped(bitmap, &part.rect, mask, &part.from, 255);
        }
    } else {
        // The non-premultiplied layer is mixed by its straight alpha over the whole rectangle,
        // including pixels of alpha 0.
        BlendBitmapClipped(bitmap, rect, mask, &kOrigin, 255);
    }
}

template <class Char>
void RadiateMeasure(TRadiateTextPainter* painter, TCanvas* canvas, const Char* text, TRect* rect,
                    UINT format) {
    Measure(canvas, text, rect, format);
    // An empty measurement stays empty, so a blank text gets no glow margin.
    if (rect->Width() > 0 && rect->Height() > 0) {
        // The radius is added once for each side, matching the inset used when drawing. Example:
        // 50 x 12 text with radius 4 measures 58 x 20.
        rect->Right += 2 * static_cast<int>(painter->Radius);
        rect->Bottom += 2 * static_cast<int>(painter->Radius);
    }
}

// --- TOuterGlowTextPainter

// The text box: the rectangle less the radius on every side and the offset
// at the right and bottom, never inverted.
TRect OuterTextBox(const TOuterGlowTextPainter* painter, const TRect& rect) {
    // Example: width 10, radius 4, OffsetX 5 gives Right = Left + 1, below Left + 4, so the box is
    // clamped to zero width at Left + 4.
    const int radius = static_cast<int>(painter->Radius);
    TRect box(rect.Left + radius, rect.Top + radius, rect.Right - radius - painter->OffsetX,
              rect.Bottom - radius - painter->OffsetY);
    box.Right = std::max(box.Right, box.Left);
    box.Bottom = std::max(box.Bottom, box.Top);
    return box;
}

// Normal mode, the same for a canvas and a bitmap target.
template <class Target, class Char>
void OuterGlowNormal(TOuterGlowTextPainter* painter, Target* target, TCanvas* targetCanvas,
                     const Char* text, TRect* rect, UINT format, bool alphaBlend) {
    TFont* font = targetCanvas->Font();
    const TColor saved = font->Color();
    // The glow draw takes its colour from the target font. Setting GlowColor here also puts it
    // into the glow cache key.
    font->SetColor(painter->GlowColor);
    TRect textBox = OuterTextBox(painter, *rect);
    // The glow box is shifted right and down by the offset, and the text box is cut by the same
    // amount, so both fit in the rectangle with the glow offset from the text.
    TRect glowBox(rect->Left + painter->OffsetX, rect->Top + painter->OffsetY, rect->Right,
                  rect->Bottom);
    if (painter->Radius > 0) {
        // The qualified call skips virtual dispatch, so this runs the radiate draw and does not
        // come back into TOuterGlowTextPainter::DrawText.
        painter->TRadiateTextPainter::DrawText(target, text, &glowBox, format, false, alphaBlend);
    }
    font->SetColor(saved);
    // Text is drawn after the glow so it lies on top. Its box shrinks by the radius on every side,
    // so it matches the inset text inside the glow layer.
    painter->TTextPainter::DrawText(target, text, &textBox, format, false, alphaBlend);
}

// In ARGB output the glow layer is always premultiplied, like the text layer
// joined onto it with AlphaBlend: the output is one consistent premultiplied
// image whatever alphaBlend says.
template <class Char>
void OuterGlowArgbOnCanvas(TOuterGlowTextPainter* painter, TCanvas* canvas, const Char* text,
                           TRect* rect, UINT format) {
    const int width = rect->Width();
    const int height = rect->Height();
    const int radius = static_cast<int>(painter->Radius);
    const int x = painter->OffsetX;
    const int y = painter->OffsetY;
    // Both layers are built at the origin of bitmaps of the rectangle's size and then joined, so
    // the canvas receives one copy.
    std::unique_ptr<TBitmap> glow = CreateBlackBitmap(width, height);
    glow->Canvas()->Font()->Assign(canvas->Font());
    glow->Canvas()->Font()->SetColor(painter->GlowColor);
    TRect glowBox(x, y, width, height);
    // alphaTarget and alphaBlend are both set, so the glow is written premultiplied straight into
    // this bitmap's glowBox.
    painter->TRadiateTextPainter::DrawText(glow.get(), text, &glowBox, format, true, true);

    std::unique_ptr<TBitmap> layer = CreateBlackBitmap(width, height);
    layer->Canvas()->Font()->Assign(canvas->Font());
    TRect textBox(radius, radius, width - x - radius, height - y - radius);
    painter->TTextPainter::DrawText(layer.get(), text, &textBox, format, true, true);

    const TRect whole(0, 0, width, height);
    // The text layer is blended over the glow as premultiplied source over premultiplied
    // destination. The result stays premultiplied ARGB.
    AlphaBlendBitmapClipped(glow.get(), &whole, layer.get(), &kOrigin, 255);
    CopyBitmapToCanvas(canvas, rect, glow.get(), &kOrigin);
}

template <class Char>
void OuterGlowArgbIntoBitmap(TOuterGlowTextPainter* painter, TBitmap* bitmap, const Char* text,
                             TRect* rect, UINT format) {
    // Both the glow and the final blend need four-byte pixels. With any other format the call
    // draws nothing.
    if (bitmap->PixelFormat() != pf32bit) {
        return;
    }
    const int width = rect->Width();
    const int height = rect->Height();
    const int radius = static_cast<int>(painter->Radius);
    const int x = painter->OffsetX;
    const int y = painter->OffsetY;
    std::unique_ptr<TBitmap> layer = CreateBlackBitmap(width, height);
    layer->Canvas()->Font()->Assign(bitmap->Canvas()->Font());
    const TRect textBox(radius, radius, width - x - radius, height - y - radius);
    // RenderArgbLayer is given no scratch, because the shared set is in use by the glow draw that
    // follows.
    RenderArgbLayer(layer.get(), text, &textBox, format);

    TFont* font = bitmap->Canvas()->Font();
    const TColor saved = font->Color();
    font->SetColor(painter->GlowColor);
    TRect glowBox(rect->Left + x, rect->Top + y, rect->Right, rect->Bottom);
    // The glow is written in place into the target at the shifted box before the text layer is
    // blended over it.
    painter->TRadiateTextPainter::DrawText(bitmap, text, &glowBox, format, true, true);
    font->SetColor(saved);

    // The text area is the rectangle less the offset at the right and bottom. Its corner meets the
    // layer's origin, where textBox was measured from.
    const TRect textArea(rect->Left, rect->Top, rect->Right - x, rect->Bottom - y);
    AlphaBlendBitmapClipped(bitmap, &textArea, layer.get(), &kOrigin, 255);
}

template <class Target, class Char>
void OuterGlowTextOnlyArgb(TOuterGlowTextPainter* painter, Target* target, const Char* text,
                           const TRect* rect, UINT format, bool alphaBlend) {
    // With no glow the text keeps the place it would have beside a glow: the offset is still taken
    // off the right and bottom.
    TRect box(rect->Left, rect->Top, rect->Right - painter->OffsetX,
              rect->Bottom - painter->OffsetY);
    painter->TTextPainter::DrawText(target, text, &box, format, true, alphaBlend);
}

template <class Char>
void OuterGlowArgb(TOuterGlowTextPainter* painter, TCanvas* canvas, const Char* text, TRect* rect,
                   UINT format) {
    OuterGlowArgbOnCanvas(painter, canvas, text, rect, format);
}
template <class Char>
void OuterGlowArgb(TOuterGlowTextPainter* painter, TBitmap* bitmap, const Char* text, TRect* rect,
                   UINT format) {
    OuterGlowArgbIntoBitmap(painter, bitmap, text, rect, format);
}

TCanvas* CanvasOf(TCanvas* canvas) { return canvas; }
TCanvas* CanvasOf(TBitmap* bitmap) { return bitmap->Canvas(); }

template <class Target, class Char>
void OuterGlowDraw(TOuterGlowTextPainter* painter, Target* target, const Char* text, TRect* rect,
                   UINT format, bool alphaTarget, bool alphaBlend) {
    // Opaque targets share one path. ARGB targets with radius 0 skip building a glow layer of
    // nothing.
    if (!alphaTarget) {
        OuterGlowNormal(painter, target, CanvasOf(target), text, rect, format, alphaBlend);
    } else if (painter->Radius == 0) {
        OuterGlowTextOnlyArgb(painter, target, text, rect, format, alphaBlend);
    } else {
        OuterGlowArgb(painter, target, text, rect, format);
    }
}

template <class Char>
void OuterGlowMeasure(TOuterGlowTextPainter* painter, TCanvas* canvas, const Char* text,
                      TRect* rect, UINT format) {
    // The radiate measurement adds 2 * Radius first, then the offset is added. Example: 50 x 12,
    // radius 4, offset (2, 3) gives 60 x 23.
    painter->TRadiateTextPainter::CalcRect(canvas, text, rect, format);
    if (rect->Width() != 0 && rect->Height() != 0) {
        rect->Right += painter->OffsetX;
        rect->Bottom += painter->OffsetY;
    }
}

}  // namespace

// ---------------------------------------------------------------- TTextPainter

TTextPainter* TTextPainter::Instance() {
    // Created once on first call and never deleted. Release on this painter does nothing, so
    // callers may call it freely.
    static TTextPainter* const instance = new TTextPainter();
    return instance;
}

void TTextPainter::DrawText(TCanvas* canvas, const char* text, TRect* rect, UINT format,
                            bool alphaTarget, bool alphaBlend) {
    // A plain TTextPainter has no scratch and passes null. A radiate painter's shared set is held
    // for the whole draw.
    TRadiateTextPainter::DrawScratch* const scratch = SharedOf(this);
    const ScratchUse use(scratch);
    PlainOnCanvas(canvas, text, rect, format, alphaTarget, alphaBlend, scratch);
}
void TTextPainter::DrawText(TCanvas* canvas, const wchar_t* text, TRect* rect, UINT format,
                            bool alphaTarget, bool alphaBlend) {
    TRadiateTextPainter::DrawScratch* const scratch = SharedOf(this);
    const ScratchUse use(scratch);
    PlainOnCanvas(canvas, text, rect, format, alphaTarget, alphaBlend, scratch);
}
void TTextPainter::DrawText(TBitmap* bitmap, const char* text, TRect* rect, UINT format,
                            bool alphaTarget, bool alphaBlend) {
    TRadiateTextPainter::DrawScratch* const scratch = SharedOf(this);
    const ScratchUse use(scratch);
    PlainOnBitmap(bitmap, text, rect, format, alphaTarget, alphaBlend, scratch);
}
void TTextPainter::DrawText(TBitmap* bitmap, const wchar_t* text, TRect* rect, UINT format,
                            bool alphaTarget, bool alphaBlend) {
    TRadiateTextPainter::DrawScratch* const scratch = SharedOf(this);
    const ScratchUse use(scratch);
    PlainOnBitmap(bitmap, text, rect, format, alphaTarget, alphaBlend, scratch);
}
void TTextPainter::CalcRect(TCanvas* canvas, const char* text, TRect* rect, UINT format) {
    Measure(canvas, text, rect, format);
}
void TTextPainter::CalcRect(TCanvas* canvas, const wchar_t* text, TRect* rect, UINT format) {
    Measure(canvas, text, rect, format);
}
void TTextPainter::Release() {}

void TTextPainter::DrawPlainText(TCanvas* canvas, const char* text, const TRect* rect,
                                 UINT format) {
    DrawPlain(canvas, text, rect, format);
}
void TTextPainter::DrawPlainText(TCanvas* canvas, const wchar_t* text, const TRect* rect,
                                 UINT format) {
    DrawPlain(canvas, text, rect, format);
}

std::unique_ptr<TBitmap> TTextPainter::CreateMaskBitmap(TCanvas* canvas, const TRect* rect) {
    auto mask = std::make_unique<TBitmap>();
    // The format is set before the size, so the bitmap is allocated at 32 bits.
    mask->SetPixelFormat(pf32bit);
    mask->SetWidth(rect->Width());
    mask->SetHeight(rect->Height());
    mask->Canvas()->Font()->Assign(canvas->Font());
    return mask;
}

void TTextPainter::RenderArgb(TBitmap* bitmap, const char* text, const TRect* rect, UINT format) {
    RenderArgbLayer(bitmap, text, rect, format);
}
void TTextPainter::RenderArgb(TBitmap* bitmap, const wchar_t* text, const TRect* rect,
                              UINT format) {
    RenderArgbLayer(bitmap, text, rect, format);
}

// ---------------------------------------------------------------- TRadiateTextPainter

TRadiateTextPainter::TRadiateTextPainter() : Factory(new OuterGlowFilterFactory()) {}

// The painter owns Factory from construction, so it must not be shared with another painter.
TRadiateTextPainter::~TRadiateTextPainter() { delete Factory; }

void TRadiateTextPainter::DrawText(TCanvas* canvas, const char* text, TRect* rect, UINT format,
                                   bool alphaTarget, bool alphaBlend) {
    const ScratchUse use(Shared());
    RadiateOnCanvas(this, canvas, text, rect, format, alphaTarget, alphaBlend);
}
void TRadiateTextPainter::DrawText(TCanvas* canvas, const wchar_t* text, TRect* rect,
                                   UINT format, bool alphaTarget, bool alphaBlend) {
    const ScratchUse use(Shared());
    RadiateOnCanvas(this, canvas, text, rect, format, alphaTarget, alphaBlend);
}
void TRadiateTextPainter::DrawText(TBitmap* bitmap, const char* text, TRect* rect, UINT format,
                                   bool alphaTarget, bool alphaBlend) {
    const ScratchUse use(Shared());
    RadiateOnBitmap(this, bitmap, text, rect, format, alphaTarget, alphaBlend);
}
void TRadiateTextPainter::DrawText(TBitmap* bitmap, const wchar_t* text, TRect* rect,
                                   UINT format, bool alphaTarget, bool alphaBlend) {
    const ScratchUse use(Shared());
    RadiateOnBitmap(this, bitmap, text, rect, format, alphaTarget, alphaBlend);
}
void TRadiateTextPainter::CalcRect(TCanvas* canvas, const char* text, TRect* rect, UINT format) {
    RadiateMeasure(this, canvas, text, rect, format);
}
void TRadiateTextPainter::CalcRect(TCanvas* canvas, const wchar_t* text, TRect* rect,
                                   UINT format) {
    RadiateMeasure(this, canvas, text, rect, format);
}
// Painters made with new, such as by NewOuterGlowTextPainter, are freed through Release. Nothing
// may use the pointer after this call.
void TRadiateTextPainter::Release() { delete this; }

std::unique_ptr<TBitmap> TRadiateTextPainter::CreateGlowMask(TCanvas* canvas, const TRect* rect) {
    std::unique_ptr<TBitmap> mask = CreateMaskBitmap(canvas, rect);
    TCanvas* maskCanvas = mask->Canvas();
    maskCanvas->Brush()->SetColor(clBlack);
    // Black means no ink. The white font set next is what BitmapToGrayGrid reads as full strength.
    maskCanvas->FillRect(TRect(0, 0, rect->Width(), rect->Height()));
    maskCanvas->Font()->SetColor(clWhite);
    return mask;
}

Filter* TRadiateTextPainter::PrepareFilter() {
    // Only the built-in factory receives the painter's byte settings, scaled to fractions. Any
    // other factory sees just the radius.
    if (auto* glowFactory = dynamic_cast<OuterGlowFilterFactory*>(Factory)) {
        ExtendedPrecisionScope precision;
        glowFactory->SetSpread(static_cast<float>(Spread * kByteToFraction));
        glowFactory->SetOpacity(static_cast<float>(Opacity * kByteToFraction));
    }
    // The same radius is passed for both axes, as OuterGlowFilterFactory requires rx and ry to be
    // equal.
    return Factory->CreateFilter(static_cast<int>(Radius), static_cast<int>(Radius));
}

int** TRadiateTextPainter::ComputeGlow(TBitmap* bitmap, const TRect& rect) {
    // Inverted rectangles give zero-sized grids instead of negative sizes.
    const int height = std::max(rect.Height(), 0);
    const int width = std::max(rect.Width(), 0);
    int** grey = nullptr;
    BitmapToGrayGrid(bitmap, rect, grey);
    int** glow = nullptr;
    AllocGrid(glow, static_cast<unsigned>(height), width);
    Filter* filter = PrepareFilter();
    std::vector<int*> inkRows;
    std::vector<int*> glowRows;
    FilterGlow(filter, grey, height, width, glow, inkRows, glowRows);
    FreeGrid(grey, static_cast<unsigned>(height));
    Factory->ReleaseFilter(filter);
    // The caller owns the returned grid and frees it with FreeGrid using the same height.
    return glow;
}

void TRadiateTextPainter::RenderGlow(TBitmap* bitmap, const TRect& rect, bool premultiplied,
                                     TColor color) {
    // ComputeGlow's grids, kept from draw to draw.
    DrawScratch* kept = Shared();
    const int height = std::max(rect.Height(), 0);
    const int width = std::max(rect.Width(), 0);
    // The kept grids are reused from draw to draw instead of being allocated each time.
    int** grey = kept->grey.Rows(height, width);
    // The grey levels must be read before the fill below, which overwrites the white-on-black
    // mask.
    GreyLevelsInto(bitmap, rect, grey);
    int** grid = kept->glow.Rows(height, width);
    Filter* filter = PrepareFilter();
    // The box of nonzero glow is left in the shared scratch for GlowLayer to copy.
    kept->glowBox = FilterGlow(filter, grey, height, width, grid, kept->inkRows, kept->glowRows);
    // The filter is handed back as soon as the grid is done. The built-in factory deletes it
    // unless it is the one it keeps cached.
    Factory->ReleaseFilter(filter);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetColor(color);
    // Every pixel becomes the glow colour. The grid then supplies only alpha, as straight alpha or
    // premultiplied into the colour.
    canvas->FillRect(rect);
    if (premultiplied) {
        SetAlphaFromGridPremultiplied(bitmap, rect, grid);
    } else {
        SetAlphaFromGrid(bitmap, rect, grid);
    }
}

TRadiateTextPainter::Scratch* TRadiateTextPainter::Kept() {
    // Created on first use, so painters that never draw a glow hold no kept bitmap.
    if (!scratch_) {
        scratch_ = std::make_unique<Scratch>();
    }
    return scratch_.get();
}

// ---------------------------------------------------------------- TOuterGlowTextPainter

void TOuterGlowTextPainter::DrawText(TCanvas* canvas, const char* text, TRect* rect, UINT format,
                                     bool alphaTarget, bool alphaBlend) {
    const ScratchUse use(Shared());
    OuterGlowDraw(this, canvas, text, rect, format, alphaTarget, alphaBlend);
}
void TOuterGlowTextPainter::DrawText(TCanvas* canvas, const wchar_t* text, TRect* rect,
                                     UINT format, bool alphaTarget, bool alphaBlend) {
    const ScratchUse use(Shared());
    OuterGlowDraw(this, canvas, text, rect, format, alphaTarget, alphaBlend);
}
void TOuterGlowTextPainter::DrawText(TBitmap* bitmap, const char* text, TRect* rect, UINT format,
                                     bool alphaTarget, bool alphaBlend) {
    const ScratchUse use(Shared());
    OuterGlowDraw(this, bitmap, text, rect, format, alphaTarget, alphaBlend);
}
void TOuterGlowTextPainter::DrawText(TBitmap* bitmap, const wchar_t* text, TRect* rect,
                                     UINT format, bool alphaTarget, bool alphaBlend) {
    const ScratchUse use(Shared());
    OuterGlowDraw(this, bitmap, text, rect, format, alphaTarget, alphaBlend);
}
void TOuterGlowTextPainter::CalcRect(TCanvas* canvas, const char* text, TRect* rect,
                                     UINT format) {
    OuterGlowMeasure(this, canvas, text, rect, format);
}
void TOuterGlowTextPainter::CalcRect(TCanvas* canvas, const wchar_t* text, TRect* rect,
                                     UINT format) {
    OuterGlowMeasure(this, canvas, text, rect, format);
}
void TOuterGlowTextPainter::Release() { delete this; }

// The caller owns the painter and frees it with Release.
TOuterGlowTextPainter* NewOuterGlowTextPainter() { return new TOuterGlowTextPainter(); }

void CopyGlowSettings(const TOuterGlowTextPainter& from, TOuterGlowTextPainter& to) {
    // Only the six glow settings are copied. The target's factory and kept layer stay its own, and
    // its layer is rebuilt only if the new settings change its key.
    to.Opacity = from.Opacity;
    to.Radius = from.Radius;
    to.Spread = from.Spread;
    to.GlowColor = from.GlowColor;
    to.OffsetX = from.OffsetX;
    to.OffsetY = from.OffsetY;
}

std::unique_ptr<TBitmap> CreateBlackBitmap(int width, int height) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->Canvas()->Brush()->SetColor(clBlack);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    return bitmap;
}
