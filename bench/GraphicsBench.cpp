// Time per draw of the widget kit's costly paths: a glowing caption with and
// without its glow, and one software blend of a window-sized image. Prints
// the median of repeated draws.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/BenchTiming.h"
#include "gui/Painter/TextPainter.h"
#include "gui/graphics/image.h"

namespace {

double GlowCaption(unsigned radius) {
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.Canvas()->Brush()->SetColor(clBlack);
    target.SetSize(300, 40);
    target.Canvas()->Font()->SetName(L"Arial");
    target.Canvas()->Font()->SetHeight(15);
    target.Canvas()->Font()->SetColor(0xDEDEDE);
    TOuterGlowTextPainter* painter = NewOuterGlowTextPainter();
    painter->Radius = radius;
    painter->Spread = 128;
    painter->Opacity = 255;
    const double ms = bench::MedianMilliseconds(100, [&] {
        TRect rect(0, 0, 300, 40);
        painter->DrawText(&target, L"Korvane 3 Setup: install and uninstall", &rect,
                          DT_CENTER | DT_VCENTER | DT_SINGLELINE, false, true);
    });
    painter->Release();
    return ms;
}

double BlendWindow() {
    TBitmap src;
    src.SetPixelFormat(pf32bit);
    src.SetSize(740, 540);
    for (int y = 0; y < 540; ++y) {
        BYTE* row = static_cast<BYTE*>(src.ScanLine(y));
        for (int x = 0; x < 740; ++x) {
            row[4 * x + 0] = static_cast<BYTE>(x);
            row[4 * x + 1] = static_cast<BYTE>(y);
            row[4 * x + 2] = static_cast<BYTE>(x + y);
            row[4 * x + 3] = static_cast<BYTE>(x ^ y);
        }
    }
    TBitmap dest;
    dest.SetPixelFormat(pf24bit);
    dest.SetSize(740, 540);
    const TRect rect(0, 0, 740, 540);
    const TPoint origin(0, 0);
    return bench::MedianMilliseconds(20, [&] { BlendPixels(&dest, &rect, &src, &origin, 200); });
}

}  // namespace

int main() {
    std::printf("glowing caption 300 x 40, radius 8, spread 128, opacity 255: %8.3f ms per draw\n",
                GlowCaption(8));
    std::printf("caption 300 x 40, radius 0, spread 128, opacity 255:         %8.3f ms per draw\n",
                GlowCaption(0));
    std::printf("BlendPixels 740 x 540:                                          %8.3f ms per draw\n",
                BlendWindow());
    std::printf("(medians of repeated draws)\n");
    return 0;
}
