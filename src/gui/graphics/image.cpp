#include "gui/graphics/image.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Assert.h"
#include "platform/Seams.h"

namespace {

// The check's text spells the pixel format as the platform's property.
void CheckSourceIs32Bit(const TBitmap* src, int line) {
    if (src->PixelFormat() != pf32bit) {
        platform::AssertionFailed("src->PixelFormat == pf32bit", __FILE__, line);
    }
}

TBitmap* AsBitmap(TGraphic* graphic) { return dynamic_cast<TBitmap*>(graphic); }

TPoint ViewportOrigin(TBitmap* bitmap) {
    POINT origin{};
    GetViewportOrgEx(bitmap->Canvas()->Handle(), &origin);
    return TPoint(origin);
}

BYTE* PixelAt(TBitmap* bitmap, int x, int y, int bytesPerPixel) {
    return static_cast<BYTE*>(bitmap->ScanLine(y)) + static_cast<std::ptrdiff_t>(x) * bytesPerPixel;
}

// dest = trunc(s * k + d * m), products and sum with a 64-bit mantissa.
BYTE BlendChannel(BYTE s, BYTE d, double k, double m) {
    const long double value = static_cast<long double>(s) * k + static_cast<long double>(d) * m;
    return static_cast<BYTE>(static_cast<long long>(value) & 0xFF);
}

// The weights of one source alpha at the call's constant alpha, computed as
// the blend always has, and their fixed-point form for the fast path.
//
// Why the fast path gives BlendChannel's result: s (8 bits) times a double
// needs at most 61 bits, so both products are exact and the extended sum V
// is rounded once, by at most 2^-56 (V < 512). K = floor(k 2^24) and
// M = floor(m 2^24) are each less than 1 below, so W = s K + d M lies within
// 510 below 2^24 V. When W mod 2^24 is at least 512 away from a multiple of
// 2^24, no integer lies between W / 2^24 and the rounded sum, and
// trunc(sum) = W >> 24. Otherwise (s = d lands there, for one) the channel
// takes the extended formula.
struct SourceWeights {
    enum Mode : unsigned char { kKeepDest, kCopySource, kFixedPoint, kExtended };
    double k;
    double m;
    std::uint32_t fixedK;
    std::uint32_t fixedM;
    Mode mode;
};

constexpr std::uint32_t kFixedOne = 1u << 24;
constexpr std::uint32_t kFixedGuard = 512;

SourceWeights WeightsFor(double k1, int sourceAlpha) {
    SourceWeights w{};
    const double kA = static_cast<double>(sourceAlpha * kByteToFraction);
    w.k = static_cast<double>(static_cast<long double>(k1) * kA);
    w.m = static_cast<double>(1.0L - w.k);
    if (w.k == 0.0 && w.m == 1.0) {
        w.mode = SourceWeights::kKeepDest;  // trunc(d) = d
    } else if (w.k == 1.0 && w.m == 0.0) {
        w.mode = SourceWeights::kCopySource;
    } else if (w.k >= 0.0 && w.m >= 0.0 && w.k <= 1.0 && w.m <= 1.0) {
        w.fixedK = static_cast<std::uint32_t>(w.k * kFixedOne);
        w.fixedM = static_cast<std::uint32_t>(w.m * kFixedOne);
        // 255 (K + M) must fit 32 bits.
        w.mode = w.fixedK + w.fixedM <= kFixedOne + 1 ? SourceWeights::kFixedPoint
                                                      : SourceWeights::kExtended;
    } else {
        w.mode = SourceWeights::kExtended;
    }
    return w;
}

// A channel whose source equals its destination always needs the extended
// formula; its results per (source alpha, value) are kept for the call.
class EqualChannelCache {
public:
    BYTE Get(const SourceWeights& w, int sourceAlpha, BYTE value) {
        if (!cells_) {
            cells_ = std::make_unique<short[]>(256 * 256);
            std::fill(cells_.get(), cells_.get() + 256 * 256, static_cast<short>(-1));
        }
        short& cell = cells_[sourceAlpha * 256 + value];
        if (cell < 0) {
            cell = BlendChannel(value, value, w.k, w.m);
        }
        return static_cast<BYTE>(cell);
    }

private:
    std::unique_ptr<short[]> cells_;
};

}  // namespace

void BlendPixels(TBitmap* dest, const TRect* rect, TBitmap* src, const TPoint* point, BYTE alpha) {
    CheckSourceIs32Bit(src, __LINE__);
    if (dest->PixelFormat() != pf24bit) {
        dest->SetPixelFormat(pf24bit);
    }
    ExtendedPrecisionScope precision;
    const double k1 = static_cast<double>(alpha * kByteToFraction);
    // Callers keep the region inside both bitmaps; pixels outside either are
    // skipped rather than written or read past the image.
    const int rowFrom = std::max({0, -rect->Top, -point->y});
    const int rowTo = std::min({rect->Height(), dest->Height() - rect->Top, src->Height() - point->y});
    const int colFrom = std::max({0, -rect->Left, -point->x});
    const int colTo = std::min({rect->Width(), dest->Width() - rect->Left, src->Width() - point->x});
    if (rowFrom >= rowTo || colFrom >= colTo) {
        return;
    }
    SourceWeights weights[256];
    for (int a = 0; a < 256; ++a) {
        weights[a] = WeightsFor(k1, a);
    }
    EqualChannelCache equal;
    for (int i = rowFrom; i < rowTo; ++i) {
        const BYTE* s = PixelAt(src, point->x + colFrom, point->y + i, 4);
        BYTE* d = PixelAt(dest, rect->Left + colFrom, rect->Top + i, 3);
        for (int j = colFrom; j < colTo; ++j, s += 4, d += 3) {
            const SourceWeights& w = weights[s[3]];
            switch (w.mode) {
                case SourceWeights::kKeepDest:
                    break;
                case SourceWeights::kCopySource:
                    d[0] = s[0];
                    d[1] = s[1];
                    d[2] = s[2];
                    break;
                case SourceWeights::kFixedPoint:
                    for (int c = 0; c < 3; ++c) {
                        if (s[c] == d[c]) {
                            d[c] = equal.Get(w, s[3], s[c]);
                            continue;
                        }
                        const std::uint32_t sum = s[c] * w.fixedK + d[c] * w.fixedM;
                        const std::uint32_t fraction = sum & (kFixedOne - 1);
                        if (fraction - kFixedGuard < kFixedOne - 2 * kFixedGuard) {
                            d[c] = static_cast<BYTE>((sum >> 24) & 0xFF);
                        } else {
                            d[c] = BlendChannel(s[c], d[c], w.k, w.m);
                        }
                    }
                    break;
                case SourceWeights::kExtended:
                    d[0] = BlendChannel(s[0], d[0], w.k, w.m);
                    d[1] = BlendChannel(s[1], d[1], w.k, w.m);
                    d[2] = BlendChannel(s[2], d[2], w.k, w.m);
                    break;
            }
        }
    }
}

void BlendBitmap(TBitmap* dest, TBitmap* src, BYTE alpha) {
    const TRect rect(0, 0, dest->Width(), dest->Height());
    const TPoint origin(0, 0);
    BlendPixels(dest, &rect, src, &origin, alpha);
}

void BlendBitmapClipped(TBitmap* dest, const TRect* rect, TBitmap* src, const TPoint* point,
                        BYTE alpha) {
    TPoint from = *point;
    const TRect clipped = ClipBlitRect(dest, rect, src, &from);
    const TPoint destOrigin = ViewportOrigin(dest);
    const TPoint srcOrigin = ViewportOrigin(src);
    const TRect pixels(clipped.Left + destOrigin.x, clipped.Top + destOrigin.y,
                       clipped.Right + destOrigin.x, clipped.Bottom + destOrigin.y);
    const TPoint srcPixel(from.x + srcOrigin.x, from.y + srcOrigin.y);
    BlendPixels(dest, &pixels, src, &srcPixel, alpha);
}

BOOL AlphaBlendBitmap(TBitmap* dest, const TRect* rect, TBitmap* src, const TPoint* point,
                      BYTE alpha) {
    BLENDFUNCTION blend{};
    blend.BlendOp = AC_SRC_OVER;
    blend.BlendFlags = 0;
    blend.SourceConstantAlpha = alpha;
    blend.AlphaFormat = src->PixelFormat() == pf32bit ? AC_SRC_ALPHA : 0;
    const int width = rect->Width();
    const int height = rect->Height();
    return AlphaBlend(dest->Canvas()->Handle(), rect->Left, rect->Top, width, height,
                      src->Canvas()->Handle(), point->x, point->y, width, height, blend);
}

BOOL AlphaBlendBitmapClipped(TBitmap* dest, const TRect* rect, TGraphic* src, const TPoint* point,
                             BYTE alpha) {
    TBitmap* source = AsBitmap(src);
    if (source == nullptr) {
        return FALSE;
    }
    TPoint from = *point;
    const TRect clipped = ClipBlitRect(dest, rect, source, &from);
    return AlphaBlendBitmap(dest, &clipped, source, &from, alpha);
}

TRect ClipBlitRect(TBitmap* dest, const TRect* rect, TBitmap* src, TPoint* point) {
    const TPoint destOrigin = ViewportOrigin(dest);
    const TPoint srcOrigin = ViewportOrigin(src);
    TRect r(rect->Left + destOrigin.x, rect->Top + destOrigin.y, rect->Right + destOrigin.x,
            rect->Bottom + destOrigin.y);
    TPoint p(point->x + srcOrigin.x, point->y + srcOrigin.y);

    if (r.Left < 0) {
        p.x -= r.Left;
        r.Left = 0;
    }
    if (p.x < 0) {
        r.Left -= p.x;
        p.x = 0;
    }
    if (r.Top < 0) {
        p.y -= r.Top;
        r.Top = 0;
    }
    if (p.y < 0) {
        r.Top -= p.y;
        p.y = 0;
    }
    const int availW = std::max(0, src->Width() - p.x);
    const int availH = std::max(0, src->Height() - p.y);
    r.Right = std::min(r.Right, dest->Width());
    r.Bottom = std::min(r.Bottom, dest->Height());
    if (r.Width() > availW) {
        r.Right = r.Left + availW;
    }
    if (r.Height() > availH) {
        r.Bottom = r.Top + availH;
    }

    *point = TPoint(p.x - srcOrigin.x, p.y - srcOrigin.y);
    return TRect(r.Left - destOrigin.x, r.Top - destOrigin.y, r.Right - destOrigin.x,
                 r.Bottom - destOrigin.y);
}

void PremultiplyAlpha(TBitmap* bitmap) {
    if (bitmap->PixelFormat() != pf32bit) {
        return;
    }
    for (int y = 0; y < bitmap->Height(); ++y) {
        BYTE* p = static_cast<BYTE*>(bitmap->ScanLine(y));
        for (int x = 0; x < bitmap->Width(); ++x, p += 4) {
            const int a = p[3];
            p[0] = static_cast<BYTE>(p[0] * a / 255);
            p[1] = static_cast<BYTE>(p[1] * a / 255);
            p[2] = static_cast<BYTE>(p[2] * a / 255);
        }
    }
}

void CopyCanvasToBitmap(TCanvas* src, TBitmap* dest, const TRect* rect) {
    const int width = rect->Width();
    const int height = rect->Height();
    dest->SetWidth(width);
    dest->SetHeight(height);
    TCanvas* canvas = dest->Canvas();
    canvas->SetCopyMode(cmSrcCopy);
    canvas->CopyRect(TRect(0, 0, width, height), src, *rect);
}

void CopyBitmapToCanvas(TCanvas* dest, const TRect* rect, TBitmap* src, const TPoint* point) {
    const TRect source(point->x, point->y, point->x + rect->Width(), point->y + rect->Height());
    dest->SetCopyMode(cmSrcCopy);
    dest->CopyRect(*rect, src->Canvas(), source);
}

void CopyBitmapToBitmap(TBitmap* dest, const TRect* rect, TGraphic* src, const TPoint* point) {
    if (TBitmap* source = AsBitmap(src)) {
        CopyBitmapToCanvas(dest->Canvas(), rect, source, point);
    }
}

namespace {

using Compose = void (*)(TBitmap* dest, const TRect* rect, TBitmap* src, const TPoint* point,
                         BYTE alpha);

// Copies the canvas's rectangle into a temporary of the format, composes the
// source onto it and copies it back.
void DrawThroughTemporary(TCanvas* dest, const TRect* rect, TGraphic* src, const TPoint* point,
                          BYTE alpha, TPixelFormat format, Compose compose) {
    TBitmap* source = AsBitmap(src);
    if (source == nullptr) {
        return;
    }
    TBitmap temporary;
    temporary.SetPixelFormat(format);
    CopyCanvasToBitmap(dest, &temporary, rect);
    const TRect whole(0, 0, rect->Width(), rect->Height());
    compose(&temporary, &whole, source, point, alpha);
    const TPoint origin(0, 0);
    CopyBitmapToCanvas(dest, rect, &temporary, &origin);
}

}  // namespace

void DrawBlendedSoftware(TCanvas* dest, const TRect* rect, TGraphic* src, const TPoint* point,
                         BYTE alpha) {
    DrawThroughTemporary(dest, rect, src, point, alpha, pf24bit, BlendBitmapClipped);
}

void DrawBlended(TCanvas* dest, const TRect* rect, TGraphic* src, const TPoint* point, BYTE alpha) {
    DrawThroughTemporary(dest, rect, src, point, alpha, pf32bit,
                         [](TBitmap* d, const TRect* r, TBitmap* s, const TPoint* p, BYTE a) {
                             AlphaBlendBitmapClipped(d, r, s, p, a);
                         });
}

bool TakeConvertedImage(int status, HBITMAP handle, TBitmap* bitmap) {
    if (status != Gdiplus::Ok || handle == nullptr) {
        if (handle != nullptr) {
            DeleteObject(handle);
        }
        return false;
    }
    bitmap->SetWidth(0);
    bitmap->SetHeight(0);
    bitmap->SetHandle(handle);
    bitmap->SetPixelFormat(pf32bit);
    return true;
}

void LoadImageFile(const wchar_t* path, TBitmap* bitmap) {
    using namespace Gdiplus::DllExports;
    const std::wstring text = std::wstring(L"Can not load image ") + (path != nullptr ? path : L"");
    Gdiplus::GpBitmap* image = nullptr;
    if (GdipCreateBitmapFromFile(path, &image) != Gdiplus::Ok) {
        if (image != nullptr) {
            GdipDisposeImage(image);
        }
        platform::ShowMessageBoxW(nullptr, text.c_str(), L"LoadImage", MB_OK);
        return;
    }
    HBITMAP handle = nullptr;
    const Gdiplus::GpStatus status = GdipCreateHBITMAPFromBitmap(image, &handle, 0xFF000000);
    GdipDisposeImage(image);
    // A failed conversion is reported like a failed load; the bitmap keeps
    // what it had rather than taking an invalid handle.
    if (!TakeConvertedImage(status, handle, bitmap)) {
        platform::ShowMessageBoxW(nullptr, text.c_str(), L"LoadImage", MB_OK);
    }
}
