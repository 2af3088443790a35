#include "gui/Painter/TextPainter.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "gui/graphics/image.h"
#include "platform/Assert.h"

namespace {

// The check's text spells the pixel format as the platform's property.
void CheckBitmapIs32Bit(const TBitmap* bitmap, int line) {
    if (bitmap->PixelFormat() != pf32bit) {
        platform::AssertionFailed("bitmap->PixelFormat == pf32bit", __FILE__, line);
    }
}

BYTE* PixelAt(TBitmap* bitmap, int x, int y, int bytesPerPixel) {
    return static_cast<BYTE*>(bitmap->ScanLine(y)) + static_cast<std::ptrdiff_t>(x) * bytesPerPixel;
}

// The rows and columns of a rectangle (in pixels) that lie inside the bitmap,
// as offsets from the rectangle's corner.
struct Span {
    int rowFrom, rowTo, colFrom, colTo;
};

Span InsideBitmap(const TBitmap* bitmap, const TRect& rect) {
    return Span{std::max(0, -rect.Top), std::min(rect.Height(), bitmap->Height() - rect.Top),
                std::max(0, -rect.Left), std::min(rect.Width(), bitmap->Width() - rect.Left)};
}

int LimitCell(int& cell) {
    if (cell > 255) {
        cell = 255;
    }
    return cell;
}

int SystemDrawText(HDC dc, const char* text, RECT* rect, UINT format) {
    return DrawTextA(dc, text, -1, rect, format);
}
int SystemDrawText(HDC dc, const wchar_t* text, RECT* rect, UINT format) {
    return DrawTextW(dc, text, -1, rect, format);
}

template <class Char>
void DrawPlain(TCanvas* canvas, const Char* text, const TRect* rect, UINT format) {
    SetBkMode(canvas->Handle(), TRANSPARENT);
    RECT r = rect->ToRECT();
    SystemDrawText(canvas->Handle(), text, &r, format);
}

template <class Char>
void Measure(TCanvas* canvas, const Char* text, TRect* rect, UINT format) {
    RECT r = rect->ToRECT();
    SystemDrawText(canvas->Handle(), text, &r, format | DT_CALCRECT);
    *rect = TRect(r);
}

TRect Inset(const TRect& rect, int by) {
    return TRect(rect.Left + by, rect.Top + by, rect.Right - by, rect.Bottom - by);
}

const TPoint kOrigin(0, 0);

// Scratch of at most this many pixels or cells is kept from draw to draw
// (64 KB a 32-bit bitmap: the captions and labels of one line); a larger
// one (a box of wrapped text) is let go after its draw, so that it does not
// stay beside everything else the window holds.
constexpr long long kKeptScratchSize = 16 * 1024;

// A grid whose cells live in one block kept from draw to draw.
class KeptGrid {
public:
    void LetGoIfLargerThan(long long cells) {
        if (static_cast<long long>(cells_.size()) > cells) {
            std::vector<int>().swap(cells_);
            std::vector<int*>().swap(rows_);
        }
    }

    int** Rows(int rows, int cols) {
        rows = std::max(rows, 0);
        cols = std::max(cols, 0);
        cells_.resize(static_cast<size_t>(rows) * static_cast<size_t>(cols));
        rows_.resize(static_cast<size_t>(rows));
        for (int i = 0; i < rows; ++i) {
            rows_[static_cast<size_t>(i)] = cells_.data() + static_cast<size_t>(i) * static_cast<size_t>(cols);
        }
        return rows_.data();
    }

private:
    std::vector<int> cells_;
    std::vector<int*> rows_;
};

}  // namespace

struct TRadiateTextPainter::DrawScratch {
    TBitmap layer;  // the ARGB text layer of plain text
    // First the white text on black behind an ARGB text layer, then
    // DrawBlended's copy of the canvas: the mask is done with before the
    // layer is blended, so one bitmap serves both.
    TBitmap blended32;
    TBitmap blended24;  // DrawBlendedSoftware's
    KeptGrid grey;
    KeptGrid glow;
    std::vector<int*> inkRows;   // the grey grid's rows, cut to the ink box
    std::vector<int*> glowRows;  // the glow grid's rows, likewise
    // Where the last RenderGlow's alpha can be non-zero, relative to its
    // rectangle; empty when the mask held no ink.
    TRect glowBox;
    int draws = 0;  // draws in progress (a draw may make others)

    // Lets go of what a draw grew beyond the size that is kept.
    void LetGoOversized() {
        for (TBitmap* bitmap : {&layer, &blended32, &blended24}) {
            if (static_cast<long long>(bitmap->Width()) * bitmap->Height() > kKeptScratchSize) {
                bitmap->SetSize(0, 0);
            }
        }
        grey.LetGoIfLargerThan(kKeptScratchSize);
        glow.LetGoIfLargerThan(kKeptScratchSize);
    }
};

struct TRadiateTextPainter::Scratch {
    TBitmap glowMask;  // the glow's mask, then its layer, of the draw's size

    // What glowMask's layer was made from. A draw with the same text,
    // font, size and glow settings gets the same layer, so it is kept
    // instead of being drawn and filtered again.
    struct GlowSource {
        bool valid = false;
        bool wide = false;
        std::wstring wideText;
        std::string narrowText;
        UINT format = 0;
        int width = 0;
        int height = 0;
        unsigned radius = 0;
        BYTE spread = 0;
        BYTE opacity = 0;
        bool premultiplied = false;
        TColor color = 0;
        UnicodeString fontName;
        int fontHeight = 0;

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
    TRect glowMaskBox;  // glowBox of the layer in glowMask
};

namespace {

TRadiateTextPainter::DrawScratch* SharedOf(TTextPainter* painter) {
    auto* radiate = dynamic_cast<TRadiateTextPainter*>(painter);
    return radiate != nullptr ? radiate->Shared() : nullptr;
}

// One draw through a painter's set; when the outermost draw ends, what it
// grew beyond the kept size goes.
class ScratchUse {
public:
    explicit ScratchUse(TRadiateTextPainter::DrawScratch* scratch) : scratch_(scratch) {
        if (scratch_ != nullptr) {
            ++scratch_->draws;
        }
    }
    ~ScratchUse() {
        if (scratch_ != nullptr && --scratch_->draws == 0) {
            scratch_->LetGoOversized();
        }
    }
    ScratchUse(const ScratchUse&) = delete;
    ScratchUse& operator=(const ScratchUse&) = delete;

private:
    TRadiateTextPainter::DrawScratch* scratch_;
};

// The set of the calling thread, made when no painter holds it.
std::shared_ptr<TRadiateTextPainter::DrawScratch> ThreadDrawScratch() {
    thread_local std::weak_ptr<TRadiateTextPainter::DrawScratch> current;
    std::shared_ptr<TRadiateTextPainter::DrawScratch> scratch = current.lock();
    if (!scratch) {
        scratch = std::make_shared<TRadiateTextPainter::DrawScratch>();
        current = scratch;
    }
    return scratch;
}

enum class Fit { exact, atLeast };

// A pf32bit bitmap for a draw of the rectangle's size with the canvas's
// font: the kept one when there is one, else a new one in `fresh`. A kept
// one is sized to the rectangle, or only grown to hold it (the shared set);
// callers overwrite every pixel of the rectangle's size at its origin and
// read no other, so what it held before does not show.
TBitmap* MaskBitmap(TBitmap* kept, std::unique_ptr<TBitmap>& fresh, TCanvas* canvas, const TRect* rect,
                    Fit fit = Fit::atLeast) {
    if (kept == nullptr) {
        fresh = TTextPainter::CreateMaskBitmap(canvas, rect);
        return fresh.get();
    }
    kept->SetPixelFormat(pf32bit);
    if (fit == Fit::exact) {
        kept->SetSize(rect->Width(), rect->Height());
    } else {
        GrowToHold(kept, rect->Width(), rect->Height());
    }
    kept->Canvas()->Font()->Assign(canvas->Font());
    return kept;
}

// --- TTextPainter

template <class Char>
void RenderArgbLayer(TBitmap* bitmap, const Char* text, const TRect* rect, UINT format,
                     TRadiateTextPainter::DrawScratch* kept = nullptr) {
    if (bitmap->PixelFormat() != pf32bit) {
        return;
    }
    const int width = rect->Width();
    const int height = rect->Height();
    std::unique_ptr<TBitmap> fresh;
    TBitmap* mask = MaskBitmap(kept != nullptr ? &kept->blended32 : nullptr, fresh, bitmap->Canvas(), rect);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetColor(canvas->Font()->Color());
    canvas->FillRect(*rect);

    TCanvas* maskCanvas = mask->Canvas();
    maskCanvas->Font()->SetColor(clWhite);
    maskCanvas->Brush()->SetColor(clBlack);
    const TRect whole(0, 0, width, height);
    maskCanvas->FillRect(whole);
    DrawPlain(maskCanvas, text, &whole, format);

    const Span span = InsideBitmap(bitmap, *rect);
    for (int i = span.rowFrom; i < span.rowTo; ++i) {
        const BYTE* m = PixelAt(mask, span.colFrom, i, 4);
        BYTE* p = PixelAt(bitmap, rect->Left + span.colFrom, rect->Top + i, 4);
        for (int j = span.colFrom; j < span.colTo; ++j, m += 4, p += 4) {
            const int a = m[0];
            p[3] = static_cast<BYTE>(a);
            p[0] = static_cast<BYTE>(p[0] * a / 255);
            p[1] = static_cast<BYTE>(p[1] * a / 255);
            p[2] = static_cast<BYTE>(p[2] * a / 255);
        }
    }
}

template <class Char>
void PlainOnCanvas(TCanvas* canvas, const Char* text, TRect* rect, UINT format, bool alphaTarget,
                   bool alphaBlend, TRadiateTextPainter::DrawScratch* kept) {
    if (alphaTarget || alphaBlend) {
        std::unique_ptr<TBitmap> fresh;
        TBitmap* layer = MaskBitmap(kept != nullptr ? &kept->layer : nullptr, fresh, canvas, rect);
        const TRect whole(0, 0, rect->Width(), rect->Height());
        RenderArgbLayer(layer, text, &whole, format, kept);
        if (alphaTarget) {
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
        RenderArgbLayer(bitmap, text, rect, format, kept);
    } else if (alphaBlend) {
        std::unique_ptr<TBitmap> fresh;
        TBitmap* layer = MaskBitmap(kept != nullptr ? &kept->layer : nullptr, fresh, bitmap->Canvas(), rect);
        const TRect whole(0, 0, rect->Width(), rect->Height());
        RenderArgbLayer(layer, text, &whole, format, kept);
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
    TRadiateTextPainter::Scratch::GlowSource source;
    source.valid = painter->Factory != nullptr && typeid(*painter->Factory) == typeid(OuterGlowFilterFactory);
    SetText(source, text);
    source.format = format;
    source.width = rect->Width();
    source.height = rect->Height();
    source.radius = painter->Radius;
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
    if (source.Matches(kept->glowSource)) {
        return &kept->glowMask;
    }
    kept->glowSource.valid = false;
    const int width = rect->Width();
    const int height = rect->Height();
    const int radius = static_cast<int>(painter->Radius);
    std::unique_ptr<TBitmap> unused;
    TBitmap* mask = MaskBitmap(&kept->glowMask, unused, target, rect, Fit::exact);
    TCanvas* maskCanvas = mask->Canvas();
    maskCanvas->Brush()->SetColor(clBlack);
    maskCanvas->FillRect(TRect(0, 0, width, height));
    maskCanvas->Font()->SetColor(clWhite);
    const TRect textBox(radius, radius, width - radius, height - radius);
    DrawPlain(maskCanvas, text, &textBox, format);
    painter->RenderGlow(mask, TRect(0, 0, width, height), premultiplied, target->Font()->Color());
    kept->glowSource = std::move(source);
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
    return BlendPart{TRect(rect.Left + box.Left, rect.Top + box.Top, rect.Left + box.Right, rect.Top + box.Bottom),
                     TPoint(box.Left, box.Top)};
}

bool IsEmpty(const TRect& r) { return r.Width() <= 0 || r.Height() <= 0; }

template <class Char>
void RadiateOnCanvas(TRadiateTextPainter* painter, TCanvas* canvas, const Char* text, TRect* rect,
                     UINT format, bool alphaTarget, bool alphaBlend) {
    TBitmap* mask = GlowLayer(painter, canvas, text, rect, format, alphaBlend);
    if (alphaTarget) {
        CopyBitmapToCanvas(canvas, rect, mask, &kOrigin);
    } else if (alphaBlend) {
        const BlendPart part = GlowPart(painter, *rect);
        if (!IsEmpty(part.rect)) {
            DrawBlended(canvas, &part.rect, mask, &part.from, 255, &painter->Shared()->blended32);
        }
    } else {
        DrawBlendedSoftware(canvas, rect, mask, &kOrigin, 255, &painter->Shared()->blended24);
    }
}

template <class Char>
void RadiateArgbIntoBitmap(TRadiateTextPainter* painter, TBitmap* bitmap, const Char* text,
                           const TRect* rect, UINT format, bool premultiplied) {
    if (bitmap->PixelFormat() != pf32bit) {
        return;
    }
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetColor(clBlack);
    canvas->FillRect(*rect);
    TFont* font = canvas->Font();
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
        BlendBitmapClipped(bitmap, rect, mask, &kOrigin, 255);
    }
}

template <class Char>
void RadiateMeasure(TRadiateTextPainter* painter, TCanvas* canvas, const Char* text, TRect* rect,
                    UINT format) {
    Measure(canvas, text, rect, format);
    if (rect->Width() > 0 && rect->Height() > 0) {
        rect->Right += 2 * static_cast<int>(painter->Radius);
        rect->Bottom += 2 * static_cast<int>(painter->Radius);
    }
}

// --- TOuterGlowTextPainter

// The text box: the rectangle less the radius on every side and the offset
// at the right and bottom, never inverted.
TRect OuterTextBox(const TOuterGlowTextPainter* painter, const TRect& rect) {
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
    font->SetColor(painter->GlowColor);
    TRect textBox = OuterTextBox(painter, *rect);
    TRect glowBox(rect->Left + painter->OffsetX, rect->Top + painter->OffsetY, rect->Right,
                  rect->Bottom);
    if (painter->Radius > 0) {
        painter->TRadiateTextPainter::DrawText(target, text, &glowBox, format, false, alphaBlend);
    }
    font->SetColor(saved);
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
    std::unique_ptr<TBitmap> glow = CreateBlackBitmap(width, height);
    glow->Canvas()->Font()->Assign(canvas->Font());
    glow->Canvas()->Font()->SetColor(painter->GlowColor);
    TRect glowBox(x, y, width, height);
    painter->TRadiateTextPainter::DrawText(glow.get(), text, &glowBox, format, true, true);

    std::unique_ptr<TBitmap> layer = CreateBlackBitmap(width, height);
    layer->Canvas()->Font()->Assign(canvas->Font());
    TRect textBox(radius, radius, width - x - radius, height - y - radius);
    painter->TTextPainter::DrawText(layer.get(), text, &textBox, format, true, true);

    const TRect whole(0, 0, width, height);
    AlphaBlendBitmapClipped(glow.get(), &whole, layer.get(), &kOrigin, 255);
    CopyBitmapToCanvas(canvas, rect, glow.get(), &kOrigin);
}

template <class Char>
void OuterGlowArgbIntoBitmap(TOuterGlowTextPainter* painter, TBitmap* bitmap, const Char* text,
                             TRect* rect, UINT format) {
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
    RenderArgbLayer(layer.get(), text, &textBox, format);

    TFont* font = bitmap->Canvas()->Font();
    const TColor saved = font->Color();
    font->SetColor(painter->GlowColor);
    TRect glowBox(rect->Left + x, rect->Top + y, rect->Right, rect->Bottom);
    painter->TRadiateTextPainter::DrawText(bitmap, text, &glowBox, format, true, true);
    font->SetColor(saved);

    const TRect textArea(rect->Left, rect->Top, rect->Right - x, rect->Bottom - y);
    AlphaBlendBitmapClipped(bitmap, &textArea, layer.get(), &kOrigin, 255);
}

template <class Target, class Char>
void OuterGlowTextOnlyArgb(TOuterGlowTextPainter* painter, Target* target, const Char* text,
                           const TRect* rect, UINT format, bool alphaBlend) {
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
    painter->TRadiateTextPainter::CalcRect(canvas, text, rect, format);
    if (rect->Width() != 0 && rect->Height() != 0) {
        rect->Right += painter->OffsetX;
        rect->Bottom += painter->OffsetY;
    }
}

}  // namespace

// ---------------------------------------------------------------- glow filter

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

namespace {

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

namespace {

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

}  // namespace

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
    VQ_ASSERT(r == c);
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

// ---------------------------------------------------------------- TTextPainter

TTextPainter* TTextPainter::Instance() {
    static TTextPainter* const instance = new TTextPainter();
    return instance;
}

void TTextPainter::DrawText(TCanvas* canvas, const char* text, TRect* rect, UINT format,
                            bool alphaTarget, bool alphaBlend) {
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
void TRadiateTextPainter::Release() { delete this; }

std::unique_ptr<TBitmap> TRadiateTextPainter::CreateGlowMask(TCanvas* canvas, const TRect* rect) {
    std::unique_ptr<TBitmap> mask = CreateMaskBitmap(canvas, rect);
    TCanvas* maskCanvas = mask->Canvas();
    maskCanvas->Brush()->SetColor(clBlack);
    maskCanvas->FillRect(TRect(0, 0, rect->Width(), rect->Height()));
    maskCanvas->Font()->SetColor(clWhite);
    return mask;
}

namespace {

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

}  // namespace

Filter* TRadiateTextPainter::PrepareFilter() {
    if (auto* glowFactory = dynamic_cast<OuterGlowFilterFactory*>(Factory)) {
        ExtendedPrecisionScope precision;
        glowFactory->SetSpread(static_cast<float>(Spread * kByteToFraction));
        glowFactory->SetOpacity(static_cast<float>(Opacity * kByteToFraction));
    }
    return Factory->CreateFilter(static_cast<int>(Radius), static_cast<int>(Radius));
}

int** TRadiateTextPainter::ComputeGlow(TBitmap* bitmap, const TRect& rect) {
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
    return glow;
}

void TRadiateTextPainter::RenderGlow(TBitmap* bitmap, const TRect& rect, bool premultiplied,
                                     TColor color) {
    // ComputeGlow's grids, kept from draw to draw.
    DrawScratch* kept = Shared();
    const int height = std::max(rect.Height(), 0);
    const int width = std::max(rect.Width(), 0);
    int** grey = kept->grey.Rows(height, width);
    GreyLevelsInto(bitmap, rect, grey);
    int** grid = kept->glow.Rows(height, width);
    Filter* filter = PrepareFilter();
    kept->glowBox = FilterGlow(filter, grey, height, width, grid, kept->inkRows, kept->glowRows);
    Factory->ReleaseFilter(filter);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetColor(color);
    canvas->FillRect(rect);
    if (premultiplied) {
        SetAlphaFromGridPremultiplied(bitmap, rect, grid);
    } else {
        SetAlphaFromGrid(bitmap, rect, grid);
    }
}

TRadiateTextPainter::Scratch* TRadiateTextPainter::Kept() {
    if (!scratch_) {
        scratch_ = std::make_unique<Scratch>();
    }
    return scratch_.get();
}

TRadiateTextPainter::DrawScratch* TRadiateTextPainter::Shared() {
    const DWORD thread = GetCurrentThreadId();
    if (!shared_ || sharedThread_ != thread) {
        shared_ = ThreadDrawScratch();
        sharedThread_ = thread;
    }
    return shared_.get();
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

TOuterGlowTextPainter* NewOuterGlowTextPainter() { return new TOuterGlowTextPainter(); }

void CopyGlowSettings(const TOuterGlowTextPainter& from, TOuterGlowTextPainter& to) {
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
