#include "gui/graphics/image.h"

#include <objidl.h>
#include <gdiplus.h>

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The rows of a bitmap's pixels from two scan lines: ScanLine flushes GDI
// each time, which a loop over a window's rows would pay per row.
class Rows {
public:
    Rows(TBitmap* bitmap, int bytesPerPixel) : bytesPerPixel_(bytesPerPixel) {
        first_ = static_cast<BYTE*>(bitmap->ScanLine(0));
        stride_ = bitmap->Height() > 1 ? static_cast<BYTE*>(bitmap->ScanLine(1)) - first_ : 0;
    }
    BYTE* At(int x, int y) const {
        return first_ + stride_ * y + static_cast<std::ptrdiff_t>(x) * bytesPerPixel_;
    }

private:
    BYTE* first_;
    std::ptrdiff_t stride_;
    int bytesPerPixel_;
};

// dest = trunc(s * k + d * m), products and sum with a 64-bit mantissa.
BYTE BlendChannel(BYTE s, BYTE d, double k, double m) {
    const long double value = static_cast<long double>(s) * k + static_cast<long double>(d) * m;
    return static_cast<BYTE>(static_cast<long long>(value) & 0xFF);
}

// The weights of one source alpha at the call's constant alpha, computed as
// the blend always has, and what the fast path needs of them.
//
// Why the fast path gives BlendChannel's result: s (8 bits) times a double
// needs at most 61 bits, so both products are exact and the extended sum is
// the exact V = s k + d m rounded once. With K = floor(k 2^24) and
// M = floor(m 2^24) (m is 1 - k rounded, so K + M <= 2^24 and the sum fits
// 32 bits), W = s K + d M lies less than s + d <= 510 below 2^24 V, so
// V >= n = W >> 24, and when W mod 2^24 < 2^24 - 512, V < n + 1 - 2^-23: the
// rounded sum truncates to n. Otherwise the channel takes the formula.
//
// A channel whose source equals its destination has V = d (1 - delta) with
// delta = 1 - k - m, exact in extended arithmetic when 1 - k is (k = 0 or
// k >= 2^-11). Just below d (in (2^q, 2^(q+1)]) the extended values are
// 2^(q-63) apart: delta <= 2^-66 (zero and negative included) rounds V to d,
// delta >= 2^-64 leaves d - 1 for every d >= 1. Between, the formula decides.
struct SourceWeights {
    enum Equal : unsigned char { kEqualStays, kEqualLessOne, kEqualByFormula };
    double k;
    double m;
    std::uint32_t fixedK;
    std::uint32_t fixedM;
    Equal equal;
    bool byFormula;  // weights outside [0, 1]: every channel by the formula
};

constexpr std::uint32_t kFixedOne = 1u << 24;
constexpr std::uint32_t kFixedNearNext = kFixedOne - 512;

SourceWeights WeightsFor(double k1, int sourceAlpha) {
    SourceWeights w{};
    const double kA = static_cast<double>(sourceAlpha * kByteToFraction);
    w.k = static_cast<double>(static_cast<long double>(k1) * kA);
    w.m = static_cast<double>(1.0L - w.k);
    w.byFormula = !(w.k >= 0.0 && w.m >= 0.0 && w.k <= 1.0 && w.m <= 1.0);
    w.equal = SourceWeights::kEqualByFormula;
    if (w.byFormula) {
        return w;
    }
    w.fixedK = static_cast<std::uint32_t>(w.k * kFixedOne);
    w.fixedM = static_cast<std::uint32_t>(w.m * kFixedOne);
    if (w.k == 0.0 || w.k >= 0x1p-11) {
        const long double delta = (1.0L - w.k) - w.m;
        if (delta <= 0x1p-66L) {
            w.equal = SourceWeights::kEqualStays;
        } else if (delta >= 0x1p-64L) {
            w.equal = SourceWeights::kEqualLessOne;
        }
    }
    return w;
}

BYTE BlendFast(BYTE s, BYTE d, const SourceWeights& w) {
    if (s == d) {
        switch (w.equal) {
            case SourceWeights::kEqualStays:
                return d;
            case SourceWeights::kEqualLessOne:
                return d == 0 ? d : static_cast<BYTE>(d - 1);
            case SourceWeights::kEqualByFormula:
                return BlendChannel(s, d, w.k, w.m);
        }
    }
    const std::uint32_t sum = s * w.fixedK + d * w.fixedM;
    if ((sum & (kFixedOne - 1)) < kFixedNearNext) {
        return static_cast<BYTE>((sum >> 24) & 0xFF);
    }
    return BlendChannel(s, d, w.k, w.m);
}

// Four pixels at a time with SSE2, in 29-bit fixed point made of a 14-bit
// and a 15-bit half (pmaddwd multiplies signed 16-bit weights; 29 bits hold
// the weights 0 and 1 exactly): the same argument as above with
// K = Kh 2^15 + Kl = floor(k 2^29), likewise M, so a sum T with
// T mod 2^29 < 2^29 - 512 truncates to T >> 29. Channels outside that, and
// equal channels of a source alpha whose equal case needs the formula, go
// through BlendFast.
struct alignas(16) SimdWeights {
    std::int16_t high[8];  // Kh, Mh for blue, green and red, 0, 0 for alpha
    std::int16_t low[8];   // Kl, Ml likewise
};

// floor(x 2^29) as its high 14 and low 15 bits (x in [0, 1]).
void SplitFraction(double x, std::int16_t* high, std::int16_t* low) {
    const double scaled = x * 16384.0;
    const double whole = std::floor(scaled);
    *high = static_cast<std::int16_t>(whole);
    *low = static_cast<std::int16_t>(std::floor((scaled - whole) * 32768.0));
}

class SimdBlend {
public:
    explicit SimdBlend(const SourceWeights* weights) : weights_(weights) {
        for (int a = 0; a < 256; ++a) {
            const SourceWeights& w = weights[a];
            std::int16_t kh, kl, mh, ml;
            SplitFraction(w.k, &kh, &kl);
            SplitFraction(w.m, &mh, &ml);
            pairs_[a] = SimdWeights{{kh, mh, kh, mh, kh, mh, 0, 0}, {kl, ml, kl, ml, kl, ml, 0, 0}};
            // 1 in each colour byte: an equal channel loses one; 0x80: it takes the formula.
            equal_[a] = w.equal == SourceWeights::kEqualLessOne     ? 0x00010101
                        : w.equal == SourceWeights::kEqualByFormula ? 0x00808080
                                                                    : 0;
            anyEqualByFormula_ = anyEqualByFormula_ || w.equal == SourceWeights::kEqualByFormula;
        }
    }

    // Pixels [0, count) of one row; count is a multiple of 4.
    void Row(const BYTE* s, BYTE* d, int count) const {
        if (anyEqualByFormula_) {
            Row<true>(s, d, count);
        } else {
            Row<false>(s, d, count);
        }
    }

private:
    template <bool kAnyEqualByFormula>
    void Row(const BYTE* s, BYTE* d, int count) const {
        const __m128i zero = _mm_setzero_si128();
        const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
        const __m128i ones = _mm_set1_epi8(1);
        const __m128i pixel0 = _mm_set_epi32(0, 0, 0, -1);
        for (int x = 0; x < count; x += 4, s += 16, d += 12) {
            const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i dst = _mm_and_si128(
                _mm_set_epi32(static_cast<int>(Load32(d + 8) >> 8), static_cast<int>(Load32(d + 6)),
                              static_cast<int>(Load32(d + 3)), static_cast<int>(Load32(d))),
                colourBytes);
            const __m128i pairs01 = _mm_unpacklo_epi8(src, dst);
            const __m128i pairs23 = _mm_unpackhi_epi8(src, dst);
            __m128i nearNext;
            __m128i blended;
            {
                const __m128i sd0 = _mm_unpacklo_epi8(pairs01, zero);
                const __m128i sd1 = _mm_unpackhi_epi8(pairs01, zero);
                const __m128i sd2 = _mm_unpacklo_epi8(pairs23, zero);
                const __m128i sd3 = _mm_unpackhi_epi8(pairs23, zero);
                __m128i n0, n1, n2, n3;
                const __m128i r0 = Sum(sd0, pairs_[s[3]], &n0);
                const __m128i r1 = Sum(sd1, pairs_[s[7]], &n1);
                const __m128i r2 = Sum(sd2, pairs_[s[11]], &n2);
                const __m128i r3 = Sum(sd3, pairs_[s[15]], &n3);
                nearNext = _mm_packs_epi16(_mm_packs_epi32(n0, n1), _mm_packs_epi32(n2, n3));
                blended = _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
            }
            const int a0 = s[3], a1 = s[7], a2 = s[11], a3 = s[15];
            const __m128i equal = _mm_and_si128(_mm_cmpeq_epi8(src, dst), colourBytes);
            const __m128i equalMode = _mm_set_epi32(equal_[a3], equal_[a2], equal_[a1], equal_[a0]);
            const __m128i lessOne = _mm_and_si128(equalMode, ones);
            const __m128i equalResult = _mm_subs_epu8(dst, lessOne);  // d - 1, never below 0
            const __m128i result = _mm_or_si128(_mm_and_si128(equal, equalResult), _mm_andnot_si128(equal, blended));
            __m128i slow = _mm_andnot_si128(equal, nearNext);  // never set in the alpha bytes
            if (kAnyEqualByFormula) {
                slow = _mm_or_si128(slow, _mm_and_si128(equal, _mm_cmpgt_epi8(zero, equalMode)));  // the 0x80 bytes
            }
            // Blue, green, red of the four pixels, packed into 12 bytes.
            const __m128i packed = _mm_or_si128(
                _mm_or_si128(_mm_and_si128(result, pixel0),
                             _mm_srli_si128(_mm_and_si128(result, _mm_slli_si128(pixel0, 4)), 1)),
                _mm_or_si128(_mm_srli_si128(_mm_and_si128(result, _mm_slli_si128(pixel0, 8)), 2),
                             _mm_srli_si128(_mm_and_si128(result, _mm_slli_si128(pixel0, 12)), 3)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d), packed);
            const int last = _mm_cvtsi128_si32(_mm_srli_si128(packed, 8));
            std::memcpy(d + 8, &last, sizeof last);
            int slowBytes = _mm_movemask_epi8(slow);
            while (slowBytes != 0) {
                const int bit = __builtin_ctz(static_cast<unsigned>(slowBytes));
                slowBytes &= slowBytes - 1;
                const int p = bit / 4;
                const int c = bit % 4;
                BYTE* channel = d + 3 * p + c;
                *channel = BlendFast(s[4 * p + c], Load8(dst, bit), weights_[s[4 * p + 3]]);
            }
        }
    }

    static std::uint32_t Load32(const BYTE* p) {
        std::uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static BYTE Load8(__m128i v, int index) {
        alignas(16) BYTE bytes[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(bytes), v);
        return bytes[index];
    }
    // The truncated sums of one pixel's channels and, in nearNext, the
    // channels too close below the next whole number to tell.
    static __m128i Sum(__m128i pairs, const SimdWeights& w, __m128i* nearNext) {
        const __m128i high = _mm_madd_epi16(pairs, _mm_load_si128(reinterpret_cast<const __m128i*>(w.high)));
        const __m128i low = _mm_madd_epi16(pairs, _mm_load_si128(reinterpret_cast<const __m128i*>(w.low)));
        const __m128i mask = _mm_set1_epi32(0x3FFF);
        const __m128i carried = _mm_add_epi32(high, _mm_srli_epi32(low, 15));
        // T mod 2^29 >= 2^29 - 512 needs all 14 fraction bits of the high half set.
        *nearNext = _mm_cmpeq_epi32(_mm_and_si128(carried, mask), mask);
        return _mm_srli_epi32(carried, 14);
    }

    const SourceWeights* weights_;
    SimdWeights pairs_[256];
    int equal_[256];
    bool anyEqualByFormula_ = false;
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
    bool allFixedPoint = true;
    for (int a = 0; a < 256; ++a) {
        weights[a] = WeightsFor(k1, a);
        allFixedPoint = allFixedPoint && !weights[a].byFormula;
    }
    const int width = colTo - colFrom;
    const int vectorWidth = allFixedPoint ? width / 4 * 4 : 0;
    const auto simd = vectorWidth > 0 ? std::make_unique<SimdBlend>(weights) : nullptr;
    const Rows srcRows(src, 4);
    const Rows destRows(dest, 3);
    for (int i = rowFrom; i < rowTo; ++i) {
        const BYTE* s = srcRows.At(point->x + colFrom, point->y + i);
        BYTE* d = destRows.At(rect->Left + colFrom, rect->Top + i);
        if (simd) {
            simd->Row(s, d, vectorWidth);
            s += 4 * vectorWidth;
            d += 3 * vectorWidth;
        }
        for (int j = vectorWidth; j < width; ++j, s += 4, d += 3) {
            const SourceWeights& w = weights[s[3]];
            if (w.byFormula) {
                d[0] = BlendChannel(s[0], d[0], w.k, w.m);
                d[1] = BlendChannel(s[1], d[1], w.k, w.m);
                d[2] = BlendChannel(s[2], d[2], w.k, w.m);
            } else {
                d[0] = BlendFast(s[0], d[0], w);
                d[1] = BlendFast(s[1], d[1], w);
                d[2] = BlendFast(s[2], d[2], w);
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

namespace {

// The top-left width x height pixels white with alpha 0 (pf24bit: white).
void FillWhite(TBitmap* bitmap, int bytes, int width, int height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    const Rows rows(bitmap, bytes);
    for (int y = 0; y < height; ++y) {
        BYTE* p = rows.At(0, y);
        if (bytes == 4) {
            std::fill(reinterpret_cast<std::uint32_t*>(p), reinterpret_cast<std::uint32_t*>(p) + width, 0x00FFFFFFu);
        } else {
            std::memset(p, 0xFF, static_cast<size_t>(width) * 3);
        }
    }
}

}  // namespace

void PrepareKeptBitmap(TBitmap* bitmap, TPixelFormat format, int width, int height) {
    bitmap->Canvas()->Brush()->SetColor(clWhite);
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(width, height);
    if (bitmap->Empty()) {
        return;
    }
    FillWhite(bitmap, format == pf24bit ? 3 : 4, bitmap->Width(), bitmap->Height());
}

void GrowToHold(TBitmap* bitmap, int width, int height) {
    if (bitmap->Width() >= width && bitmap->Height() >= height) {
        return;
    }
    bitmap->SetSize(std::max(bitmap->Width(), width), std::max(bitmap->Height(), height));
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

// The part of a kept temporary at its origin made as a new temporary of
// the format and size starts: white with alpha 0 (where the canvas's
// rectangle reaches past its surface, that is what the copy leaves).
void PrepareKeptPart(TBitmap* bitmap, TPixelFormat format, int width, int height) {
    bitmap->SetPixelFormat(format);
    GrowToHold(bitmap, width, height);
    FillWhite(bitmap, format == pf24bit ? 3 : 4, width, height);
}

// Copies the canvas's rectangle into a temporary of the format (the kept
// one, or a new one), composes the source onto it and copies it back.
void DrawThroughTemporary(TCanvas* dest, const TRect* rect, TGraphic* src, const TPoint* point,
                          BYTE alpha, TPixelFormat format, Compose compose, TBitmap* kept) {
    TBitmap* source = AsBitmap(src);
    if (source == nullptr) {
        return;
    }
    const TRect whole(0, 0, rect->Width(), rect->Height());
    std::unique_ptr<TBitmap> fresh;
    TBitmap* temporary = kept;
    if (temporary != nullptr) {
        PrepareKeptPart(temporary, format, rect->Width(), rect->Height());
        TCanvas* canvas = temporary->Canvas();
        canvas->SetCopyMode(cmSrcCopy);
        canvas->CopyRect(whole, dest, *rect);
    } else {
        fresh = std::make_unique<TBitmap>();
        temporary = fresh.get();
        temporary->SetPixelFormat(format);
        CopyCanvasToBitmap(dest, temporary, rect);
    }
    compose(temporary, &whole, source, point, alpha);
    const TPoint origin(0, 0);
    CopyBitmapToCanvas(dest, rect, temporary, &origin);
}

void ComposeAlphaBlend(TBitmap* d, const TRect* r, TBitmap* s, const TPoint* p, BYTE a) {
    AlphaBlendBitmapClipped(d, r, s, p, a);
}

}  // namespace

void DrawBlendedSoftware(TCanvas* dest, const TRect* rect, TGraphic* src, const TPoint* point,
                         BYTE alpha) {
    DrawThroughTemporary(dest, rect, src, point, alpha, pf24bit, BlendBitmapClipped, nullptr);
}

void DrawBlended(TCanvas* dest, const TRect* rect, TGraphic* src, const TPoint* point, BYTE alpha) {
    DrawThroughTemporary(dest, rect, src, point, alpha, pf32bit, ComposeAlphaBlend, nullptr);
}

void DrawBlendedSoftware(TCanvas* dest, const TRect* rect, TGraphic* src, const TPoint* point,
                         BYTE alpha, TBitmap* temporary) {
    DrawThroughTemporary(dest, rect, src, point, alpha, pf24bit, BlendBitmapClipped, temporary);
}

void DrawBlended(TCanvas* dest, const TRect* rect, TGraphic* src, const TPoint* point, BYTE alpha,
                 TBitmap* temporary) {
    DrawThroughTemporary(dest, rect, src, point, alpha, pf32bit, ComposeAlphaBlend, temporary);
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
