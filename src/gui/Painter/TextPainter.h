// Text painting with a soft glow (the glow itself: GlowFilter.h; what a draw
// needs only while it runs: DrawScratch.h).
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

class Filter;
class FilterFactory;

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
