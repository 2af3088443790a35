// BlendPixels against the straightforward blend of BlendReference.h, byte for
// byte: every constant alpha with every source alpha, equal and unequal
// channels, sizes up to a window, clipped regions, repeated blends and a
// worker thread.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BlendReference.h"
#include "gui/graphics/image.h"
#include "platform/vcl/BitmapProbe.h"

namespace {

using probe::Bytes;

// A bitmap of the size and format whose pixels the caller writes; unlike
// probe::MakeBitmap it does not fill pixel by pixel (each ScanLine flushes GDI).
std::unique_ptr<TBitmap> Blank(int width, int height, TPixelFormat format) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(width, height);
    return bitmap;
}

void CopyPixels(TBitmap& from, TBitmap& to) {
    for (int y = 0; y < from.Height(); ++y) {
        std::copy_n(static_cast<const BYTE*>(from.ScanLine(y)), from.Width() * probe::BytesPerPixel(from),
                    static_cast<BYTE*>(to.ScanLine(y)));
    }
}

// Column a holds source alpha a, row d the destination value d in every
// channel; blue has the source equal to it, green one more, red a random one.
struct AllPairs {
    std::unique_ptr<TBitmap> src = Blank(256, 256, pf32bit);
    std::unique_ptr<TBitmap> dest = Blank(256, 256, pf24bit);
    AllPairs() {
        std::mt19937 random(11);
        for (int d = 0; d < 256; ++d) {
            BYTE* s = static_cast<BYTE*>(src->ScanLine(d));
            BYTE* t = static_cast<BYTE*>(dest->ScanLine(d));
            for (int a = 0; a < 256; ++a, s += 4, t += 3) {
                s[0] = static_cast<BYTE>(d);
                s[1] = static_cast<BYTE>(d + 1);
                s[2] = static_cast<BYTE>(random());
                s[3] = static_cast<BYTE>(a);
                t[0] = t[1] = t[2] = static_cast<BYTE>(d);
            }
        }
    }
};

// The blend of every pair at one constant alpha.
std::vector<BYTE> BlendAllPairs(BYTE alpha, bool fast) {
    AllPairs pairs;
    const TRect rect(0, 0, 256, 256);
    const TPoint origin(0, 0);
    if (fast) {
        BlendPixels(pairs.dest.get(), &rect, pairs.src.get(), &origin, alpha);
    } else {
        reference::BlendPixels(pairs.dest.get(), &rect, pairs.src.get(), &origin, alpha);
    }
    return Bytes(*pairs.dest);
}

TEST(BlendFastPath, EveryConstantAlphaWithEverySourceAlphaEqualsTheReference) {
    for (int alpha = 0; alpha < 256; ++alpha) {
        ASSERT_EQ(BlendAllPairs(static_cast<BYTE>(alpha), false),
                  BlendAllPairs(static_cast<BYTE>(alpha), true))
            << "alpha " << alpha;
    }
}

// Random images over a table of sizes and regions, blended again and again
// so that the destination creeps towards the source (where the sums come
// close to whole numbers).
TEST(BlendFastPath, SizesRegionsAndRepeatedBlendsEqualTheReference) {
    struct Case {
        int width, height;
        TRect rect;
        TPoint point;
        BYTE alpha;
        int repeats;
    } cases[] = {
        {1, 1, TRect(0, 0, 1, 1), TPoint(0, 0), 200, 3},
        {7, 3, TRect(1, 0, 6, 3), TPoint(0, 0), 128, 3},
        {300, 40, TRect(0, 0, 300, 40), TPoint(0, 0), 255, 8},
        {300, 40, TRect(-5, -3, 290, 45), TPoint(4, -2), 77, 8},
        {740, 540, TRect(0, 0, 740, 540), TPoint(0, 0), 200, 5},
    };
    for (const Case& c : cases) {
        auto src = Blank(c.width, c.height, pf32bit);
        std::mt19937 random(static_cast<unsigned>(c.width * 1000 + c.alpha));
        for (int y = 0; y < c.height; ++y) {
            BYTE* row = static_cast<BYTE*>(src->ScanLine(y));
            for (int x = 0; x < 4 * c.width; ++x) {
                row[x] = static_cast<BYTE>(random());
            }
        }
        auto fast = Blank(c.width, c.height, pf24bit);
        for (int y = 0; y < c.height; ++y) {
            BYTE* row = static_cast<BYTE*>(fast->ScanLine(y));
            for (int x = 0; x < 3 * c.width; ++x) {
                row[x] = static_cast<BYTE>(x * 7 + y);
            }
        }
        auto slow = Blank(c.width, c.height, pf24bit);
        CopyPixels(*fast, *slow);
        for (int n = 0; n < c.repeats; ++n) {
            BlendPixels(fast.get(), &c.rect, src.get(), &c.point, c.alpha);
            reference::BlendPixels(slow.get(), &c.rect, src.get(), &c.point, c.alpha);
            ASSERT_EQ(Bytes(*slow), Bytes(*fast))
                << c.width << " x " << c.height << " alpha " << int(c.alpha) << " blend " << n + 1;
        }
    }
}

TEST(BlendFastPath, WorkerThreadEqualsTheReference) {
    for (BYTE alpha : {BYTE{1}, BYTE{77}, BYTE{200}, BYTE{255}}) {
        std::vector<BYTE> onWorker;
        std::thread worker([&] { onWorker = BlendAllPairs(alpha, true); });
        worker.join();
        EXPECT_EQ(BlendAllPairs(alpha, false), onWorker) << "alpha " << int(alpha);
    }
}

}  // namespace
