#include "gui/Painter/TextPainter.h"

#include <algorithm>
#include <cmath>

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

// --- TTextPainter

template <class Char>
void RenderArgbLayer(TBitmap* bitmap, const Char* text, const TRect* rect, UINT format) {
    if (bitmap->PixelFormat() != pf32bit) {
        return;
    }
    const int width = rect->Width();
    const int height = rect->Height();
    std::unique_ptr<TBitmap> mask = TTextPainter::CreateMaskBitmap(bitmap->Canvas(), rect);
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
        const BYTE* m = PixelAt(mask.get(), span.colFrom, i, 4);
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
                   bool alphaBlend) {
    if (alphaTarget || alphaBlend) {
        std::unique_ptr<TBitmap> layer = TTextPainter::CreateMaskBitmap(canvas, rect);
        const TRect whole(0, 0, rect->Width(), rect->Height());
        RenderArgbLayer(layer.get(), text, &whole, format);
        if (alphaTarget) {
            CopyBitmapToCanvas(canvas, rect, layer.get(), &kOrigin);
        } else {
            DrawBlended(canvas, rect, layer.get(), &kOrigin, 255);
        }
        return;
    }
    DrawPlain(canvas, text, rect, format);
}

template <class Char>
void PlainOnBitmap(TBitmap* bitmap, const Char* text, TRect* rect, UINT format, bool alphaTarget,
                   bool alphaBlend) {
    if (alphaTarget) {
        RenderArgbLayer(bitmap, text, rect, format);
    } else if (alphaBlend) {
        std::unique_ptr<TBitmap> layer = TTextPainter::CreateMaskBitmap(bitmap->Canvas(), rect);
        const TRect whole(0, 0, rect->Width(), rect->Height());
        RenderArgbLayer(layer.get(), text, &whole, format);
        AlphaBlendBitmapClipped(bitmap, rect, layer.get(), &kOrigin, 255);
    } else {
        DrawPlain(bitmap->Canvas(), text, rect, format);
    }
}

// --- TRadiateTextPainter

// The glow layer of the text inset by the radius in a mask of rect's size.
template <class Char>
std::unique_ptr<TBitmap> GlowLayer(TRadiateTextPainter* painter, TCanvas* target, const Char* text,
                                   const TRect* rect, UINT format, bool premultiplied) {
    const int width = rect->Width();
    const int height = rect->Height();
    const int radius = static_cast<int>(painter->Radius);
    std::unique_ptr<TBitmap> mask = painter->CreateGlowMask(target, rect);
    const TRect textBox(radius, radius, width - radius, height - radius);
    DrawPlain(mask->Canvas(), text, &textBox, format);
    painter->RenderGlow(mask.get(), TRect(0, 0, width, height), premultiplied,
                        target->Font()->Color());
    return mask;
}

template <class Char>
void RadiateOnCanvas(TRadiateTextPainter* painter, TCanvas* canvas, const Char* text, TRect* rect,
                     UINT format, bool alphaTarget, bool alphaBlend) {
    std::unique_ptr<TBitmap> mask = GlowLayer(painter, canvas, text, rect, format, alphaBlend);
    if (alphaTarget) {
        CopyBitmapToCanvas(canvas, rect, mask.get(), &kOrigin);
    } else if (alphaBlend) {
        DrawBlended(canvas, rect, mask.get(), &kOrigin, 255);
    } else {
        DrawBlendedSoftware(canvas, rect, mask.get(), &kOrigin, 255);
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
    std::unique_ptr<TBitmap> mask =
        GlowLayer(painter, bitmap->Canvas(), text, rect, format, alphaBlend);
    if (alphaBlend) {
        AlphaBlendBitmapClipped(bitmap, rect, mask.get(), &kOrigin, 255);
    } else {
        BlendBitmapClipped(bitmap, rect, mask.get(), &kOrigin, 255);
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

void BitmapToGrayGrid(TBitmap* bitmap, const TRect& rect, int**& grid) {
    const int height = std::max(rect.Height(), 0);
    const int width = std::max(rect.Width(), 0);
    AllocGrid(grid, static_cast<unsigned>(height), width);
    if (bitmap->PixelFormat() != pf24bit && bitmap->PixelFormat() != pf32bit) {
        bitmap->SetPixelFormat(pf24bit);
    }
    const int bytes = bitmap->PixelFormat() == pf32bit ? 4 : 3;
    ExtendedPrecisionScope precision;
    for (int i = 0; i < height; ++i) {
        std::fill(grid[i], grid[i] + width, 0);
    }
    const Span span = InsideBitmap(bitmap, rect);
    for (int i = span.rowFrom; i < span.rowTo; ++i) {
        const BYTE* p = PixelAt(bitmap, rect.Left + span.colFrom, rect.Top + i, bytes);
        for (int j = span.colFrom; j < span.colTo; ++j, p += bytes) {
            const long double grey = static_cast<long double>(p[2]) * static_cast<long double>(0.299) +
                                     static_cast<long double>(p[1]) * static_cast<long double>(0.587) +
                                     static_cast<long double>(p[0]) * static_cast<long double>(0.114) +
                                     static_cast<long double>(0.5f);
            grid[i][j] = static_cast<int>(grey);
        }
    }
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

void SetAlphaFromGridPremultiplied(TBitmap* bitmap, const TRect& rect, int** grid) {
    CheckBitmapIs32Bit(bitmap, __LINE__);
    for (int i = 0; i < rect.Height(); ++i) {
        for (int j = 0; j < rect.Width(); ++j) {
            LimitCell(grid[i][j]);
        }
    }
    ExtendedPrecisionScope precision;
    const Span span = InsideBitmap(bitmap, rect);
    for (int i = span.rowFrom; i < span.rowTo; ++i) {
        BYTE* p = PixelAt(bitmap, rect.Left + span.colFrom, rect.Top + i, 4);
        for (int j = span.colFrom; j < span.colTo; ++j, p += 4) {
            const int a = grid[i][j];
            p[3] = static_cast<BYTE>(a & 0xFF);
            const double x = static_cast<double>(a * kByteToFraction);
            for (int c = 0; c < 3; ++c) {
                const long double scaled = static_cast<long double>(p[c]) * x + 0.5L;
                p[c] = static_cast<BYTE>(static_cast<int>(scaled) & 0xFF);
            }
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
    PlainOnCanvas(canvas, text, rect, format, alphaTarget, alphaBlend);
}
void TTextPainter::DrawText(TCanvas* canvas, const wchar_t* text, TRect* rect, UINT format,
                            bool alphaTarget, bool alphaBlend) {
    PlainOnCanvas(canvas, text, rect, format, alphaTarget, alphaBlend);
}
void TTextPainter::DrawText(TBitmap* bitmap, const char* text, TRect* rect, UINT format,
                            bool alphaTarget, bool alphaBlend) {
    PlainOnBitmap(bitmap, text, rect, format, alphaTarget, alphaBlend);
}
void TTextPainter::DrawText(TBitmap* bitmap, const wchar_t* text, TRect* rect, UINT format,
                            bool alphaTarget, bool alphaBlend) {
    PlainOnBitmap(bitmap, text, rect, format, alphaTarget, alphaBlend);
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
    RadiateOnCanvas(this, canvas, text, rect, format, alphaTarget, alphaBlend);
}
void TRadiateTextPainter::DrawText(TCanvas* canvas, const wchar_t* text, TRect* rect,
                                   UINT format, bool alphaTarget, bool alphaBlend) {
    RadiateOnCanvas(this, canvas, text, rect, format, alphaTarget, alphaBlend);
}
void TRadiateTextPainter::DrawText(TBitmap* bitmap, const char* text, TRect* rect, UINT format,
                                   bool alphaTarget, bool alphaBlend) {
    RadiateOnBitmap(this, bitmap, text, rect, format, alphaTarget, alphaBlend);
}
void TRadiateTextPainter::DrawText(TBitmap* bitmap, const wchar_t* text, TRect* rect,
                                   UINT format, bool alphaTarget, bool alphaBlend) {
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

int** TRadiateTextPainter::ComputeGlow(TBitmap* bitmap, const TRect& rect) {
    const int height = std::max(rect.Height(), 0);
    const int width = std::max(rect.Width(), 0);
    int** grey = nullptr;
    BitmapToGrayGrid(bitmap, rect, grey);
    int** glow = nullptr;
    AllocGrid(glow, static_cast<unsigned>(height), width);
    if (auto* glowFactory = dynamic_cast<OuterGlowFilterFactory*>(Factory)) {
        ExtendedPrecisionScope precision;
        glowFactory->SetSpread(static_cast<float>(Spread * kByteToFraction));
        glowFactory->SetOpacity(static_cast<float>(Opacity * kByteToFraction));
    }
    Filter* filter = Factory->CreateFilter(static_cast<int>(Radius), static_cast<int>(Radius));
    ApplyFilter(filter, grey, 0, 0, height, width, glow, 0, 0);
    FreeGrid(grey, static_cast<unsigned>(height));
    Factory->ReleaseFilter(filter);
    return glow;
}

void TRadiateTextPainter::RenderGlow(TBitmap* bitmap, const TRect& rect, bool premultiplied,
                                     TColor color) {
    int** grid = ComputeGlow(bitmap, rect);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetColor(color);
    canvas->FillRect(rect);
    if (premultiplied) {
        SetAlphaFromGridPremultiplied(bitmap, rect, grid);
    } else {
        SetAlphaFromGrid(bitmap, rect, grid);
    }
    FreeGrid(grid, static_cast<unsigned>(std::max(rect.Height(), 0)));
}

// ---------------------------------------------------------------- TOuterGlowTextPainter

void TOuterGlowTextPainter::DrawText(TCanvas* canvas, const char* text, TRect* rect, UINT format,
                                     bool alphaTarget, bool alphaBlend) {
    OuterGlowDraw(this, canvas, text, rect, format, alphaTarget, alphaBlend);
}
void TOuterGlowTextPainter::DrawText(TCanvas* canvas, const wchar_t* text, TRect* rect,
                                     UINT format, bool alphaTarget, bool alphaBlend) {
    OuterGlowDraw(this, canvas, text, rect, format, alphaTarget, alphaBlend);
}
void TOuterGlowTextPainter::DrawText(TBitmap* bitmap, const char* text, TRect* rect, UINT format,
                                     bool alphaTarget, bool alphaBlend) {
    OuterGlowDraw(this, bitmap, text, rect, format, alphaTarget, alphaBlend);
}
void TOuterGlowTextPainter::DrawText(TBitmap* bitmap, const wchar_t* text, TRect* rect,
                                     UINT format, bool alphaTarget, bool alphaBlend) {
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
