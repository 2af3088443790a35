// Text painting with a soft glow.
//
// Glow filter:
//   integer grid          rows x cols cells as row pointers: AllocGrid, FreeGrid
//   BitmapToGrayGrid      the grey levels of a bitmap's rectangle
//   Filter                one output cell from a source grid
//   NeighborWeightedFilter  kernel-weighted neighbourhood maximum
//   FilterFactory         makes and takes back filters
//   OuterGlowFilterFactory  the glow kernel (radius, flat core, opacity), cached
//   SetAlphaFromGrid[Premultiplied]  a grid written into a 32-bit bitmap's alpha
//
// Text painters (strategy objects drawing one text into a rectangle):
//   TTextPainter          plain text; one shared instance (Instance)
//   TRadiateTextPainter   only the glow around the text, in the font colour
//   TOuterGlowTextPainter a glow in a colour of its own at an offset, the text on top
//
// alphaBlend true composes with AlphaBlend and premultiplied layers, false
// with the software blend (or GDI for plain text). alphaTarget true writes a
// premultiplied ARGB rendering into the target instead of composing onto it;
// a target bitmap must then be pf32bit, any other one is left untouched.
#pragma once

#include <windows.h>

#include <memory>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/Types.h"

// The painters' virtual DrawText must not become DrawTextA or DrawTextW.
#ifdef DrawText
#undef DrawText
#endif

// ---------------------------------------------------------------- glow filter

// A grid of rows x cols cells; the cells are not initialised.
void AllocGrid(int**& grid, unsigned rows, int cols);
void FreeGrid(int** grid, unsigned rows);

// A new grid of the rectangle's height x width with the grey level (0 to
// 255) of each of its pixels; pixels outside the bitmap count as black. A
// bitmap that is neither pf24bit nor pf32bit is first made pf24bit.
void BitmapToGrayGrid(TBitmap* bitmap, const TRect& rect, int**& grid);

class Filter {
public:
    Filter() = default;
    virtual ~Filter() = default;
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    // The output for cell (i, j) of the rows x cols grid that starts at
    // [rowOffset][colOffset] of source.
    virtual int Apply(int** source, int rowOffset, int colOffset, int rows, int cols, int i,
                      int j) = 0;
};

// dest[destRowOffset + i][destColOffset + j] = filter->Apply(..., i, j) for
// every cell of the rows x cols grid.
void ApplyFilter(Filter* filter, int** source, int rowOffset, int colOffset, int rows, int cols,
                 int** dest, int destRowOffset, int destColOffset);

// The strongest neighbour weighted by the kernel, divided by the divisor.
// Owns its kernel of (2 rx + 1) x (2 ry + 1) weights.
class NeighborWeightedFilter : public Filter {
public:
    NeighborWeightedFilter(int** kernel, int rx, int ry, int divisor);
    ~NeighborWeightedFilter() override;

    int Apply(int** source, int rowOffset, int colOffset, int rows, int cols, int i,
              int j) override;
    // dest[i][j] = Apply(source, 0, 0, rows, cols, i, j) for every cell of
    // the rows x cols grid; many times faster for a mirror-symmetric kernel
    // of weights up to 256, divisor 256 and cells of 0 to 255.
    void ApplyAll(int** source, int rows, int cols, int** dest);

    int** Kernel() const { return kernel_; }
    int Divisor() const { return divisor_; }
    int Rx() const { return rx_; }
    int Ry() const { return ry_; }

private:
    int** kernel_;
    int divisor_;
    int rx_;  // half height of the neighbourhood (rows)
    int ry_;  // half width (columns)
};

class FilterFactory {
public:
    FilterFactory() = default;
    virtual ~FilterFactory() = default;
    FilterFactory(const FilterFactory&) = delete;
    FilterFactory& operator=(const FilterFactory&) = delete;

    virtual Filter* CreateFilter(int rx, int ry) = 0;
    virtual void ReleaseFilter(Filter* filter) = 0;
};

// Builds the glow kernel and keeps the last one until radius, spread or
// opacity changes.
class OuterGlowFilterFactory : public FilterFactory {
public:
    OuterGlowFilterFactory() = default;
    ~OuterGlowFilterFactory() override;

    // The glow filter for radius rx; rx and ry must be equal.
    Filter* CreateFilter(int rx, int ry) override;
    // Deletes the filter unless it is the cached one; null is ignored.
    void ReleaseFilter(Filter* filter) override;

    // Fraction 0.0 to 1.0 of the radius that glows at full strength.
    float Spread() const { return spread_; }
    void SetSpread(float spread);
    float Opacity() const { return opacity_; }
    void SetOpacity(float opacity);
    void DropCache();

    NeighborWeightedFilter* BuildFilter(unsigned radius);
    void FillKernel(int** kernel, int size, unsigned radius, int scale);

private:
    float spread_ = 0.0f;
    float opacity_ = 1.0f;
    NeighborWeightedFilter* cached_ = nullptr;
};

// exp(-x² / (2 s))
double Gaussian(double x, double s);

// The grid becomes the alpha of the rectangle's pixels (cells above 255 are
// limited to 255, in the grid too); colours stay. Pixels outside the bitmap
// are skipped.
void SetAlphaFromGrid(TBitmap* bitmap, const TRect& rect, int** grid);
// The same, and blue, green and red are scaled by the new alpha (rounded).
void SetAlphaFromGridPremultiplied(TBitmap* bitmap, const TRect& rect, int** grid);

// ---------------------------------------------------------------- text painters

class TTextPainter {
public:
    TTextPainter() = default;
    TTextPainter(const TTextPainter&) = delete;
    TTextPainter& operator=(const TTextPainter&) = delete;

    // The shared plain painter: made on first use, never freed.
    static TTextPainter* Instance();

    virtual void DrawText(TCanvas* canvas, const char* text, TRect* rect, UINT format,
                          bool alphaTarget, bool alphaBlend);
    virtual void DrawText(TCanvas* canvas, const wchar_t* text, TRect* rect, UINT format,
                          bool alphaTarget, bool alphaBlend);
    virtual void DrawText(TBitmap* bitmap, const char* text, TRect* rect, UINT format,
                          bool alphaTarget, bool alphaBlend);
    virtual void DrawText(TBitmap* bitmap, const wchar_t* text, TRect* rect, UINT format,
                          bool alphaTarget, bool alphaBlend);
    // Writes the measured size into Right and Bottom; Left and Top stay.
    virtual void CalcRect(TCanvas* canvas, const char* text, TRect* rect, UINT format);
    virtual void CalcRect(TCanvas* canvas, const wchar_t* text, TRect* rect, UINT format);
    // Ends a painter from NewOuterGlowTextPainter; nothing for the shared one.
    virtual void Release();
    virtual ~TTextPainter() = default;

    // Transparent background mode (it stays set), then the system's DrawText.
    static void DrawPlainText(TCanvas* canvas, const char* text, const TRect* rect, UINT format);
    static void DrawPlainText(TCanvas* canvas, const wchar_t* text, const TRect* rect, UINT format);
    // A pf32bit bitmap of the rectangle's size with the canvas's font.
    static std::unique_ptr<TBitmap> CreateMaskBitmap(TCanvas* canvas, const TRect* rect);
    // The text as premultiplied ARGB in the font colour into the rectangle
    // of a pf32bit bitmap (any other bitmap is left untouched).
    static void RenderArgb(TBitmap* bitmap, const char* text, const TRect* rect, UINT format);
    static void RenderArgb(TBitmap* bitmap, const wchar_t* text, const TRect* rect, UINT format);
};

class TRadiateTextPainter : public TTextPainter {
public:
    TRadiateTextPainter();
    ~TRadiateTextPainter() override;

    void DrawText(TCanvas* canvas, const char* text, TRect* rect, UINT format, bool alphaTarget,
                  bool alphaBlend) override;
    void DrawText(TCanvas* canvas, const wchar_t* text, TRect* rect, UINT format,
                  bool alphaTarget, bool alphaBlend) override;
    void DrawText(TBitmap* bitmap, const char* text, TRect* rect, UINT format, bool alphaTarget,
                  bool alphaBlend) override;
    void DrawText(TBitmap* bitmap, const wchar_t* text, TRect* rect, UINT format,
                  bool alphaTarget, bool alphaBlend) override;
    // The plain measure; a non-empty one grows by 2 x Radius each way.
    void CalcRect(TCanvas* canvas, const char* text, TRect* rect, UINT format) override;
    void CalcRect(TCanvas* canvas, const wchar_t* text, TRect* rect, UINT format) override;
    void Release() override;

    // A mask of the rectangle's size, black, with the canvas's font in white.
    std::unique_ptr<TBitmap> CreateGlowMask(TCanvas* canvas, const TRect* rect);
    // The glow levels of white text on black in the rectangle (height x width).
    int** ComputeGlow(TBitmap* bitmap, const TRect& rect);
    // The rectangle becomes a layer of the colour whose alpha is the glow.
    void RenderGlow(TBitmap* bitmap, const TRect& rect, bool premultiplied, TColor color);

    // What the painter keeps from one draw to the next: its glow layer and
    // what that layer was made from. Made on first use; the shared plain
    // painter has none.
    struct Scratch;
    Scratch* Kept();
    // What a draw needs only while it runs (the text layer, the blends'
    // copies of the canvas, the filter's grids): one set for all the
    // painters of a thread, made when the first of them draws there and
    // gone with the last of them. Its bitmaps grow to the largest draw, and
    // every draw uses only the part at their origin; what grows beyond 64 KB
    // a bitmap (16,384 cells a grid) is let go when the draw ends.
    struct DrawScratch;
    DrawScratch* Shared();
    // The factory's filter for the painter's radius, spread and opacity;
    // given back through Factory->ReleaseFilter.
    Filter* PrepareFilter();

    // Written directly by their owners; read at every draw.
    BYTE Opacity = 255;
    unsigned Radius = 0;
    BYTE Spread = 0;  // 255: the whole radius at full strength
    FilterFactory* Factory;

private:
    std::unique_ptr<Scratch> scratch_;
    std::shared_ptr<DrawScratch> shared_;
    DWORD sharedThread_ = 0;  // the thread whose set shared_ is
};

class TOuterGlowTextPainter : public TRadiateTextPainter {
public:
    TOuterGlowTextPainter() = default;

    void DrawText(TCanvas* canvas, const char* text, TRect* rect, UINT format, bool alphaTarget,
                  bool alphaBlend) override;
    void DrawText(TCanvas* canvas, const wchar_t* text, TRect* rect, UINT format,
                  bool alphaTarget, bool alphaBlend) override;
    void DrawText(TBitmap* bitmap, const char* text, TRect* rect, UINT format, bool alphaTarget,
                  bool alphaBlend) override;
    void DrawText(TBitmap* bitmap, const wchar_t* text, TRect* rect, UINT format,
                  bool alphaTarget, bool alphaBlend) override;
    // The radiate measure; a non-empty one grows by the offset.
    void CalcRect(TCanvas* canvas, const char* text, TRect* rect, UINT format) override;
    void CalcRect(TCanvas* canvas, const wchar_t* text, TRect* rect, UINT format) override;
    void Release() override;

    TColor GlowColor = 0x00BFFFFF;
    int OffsetX = 0;
    int OffsetY = 0;
};

TOuterGlowTextPainter* NewOuterGlowTextPainter();

// Copies the six glow settings (opacity, radius, spread, colour, offsets).
void CopyGlowSettings(const TOuterGlowTextPainter& from, TOuterGlowTextPainter& to);

// A pf32bit bitmap of the size, filled black (alpha 0).
std::unique_ptr<TBitmap> CreateBlackBitmap(int width, int height);
