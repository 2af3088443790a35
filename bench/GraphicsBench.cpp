// Time per draw of the widget kit's costly paths: a glowing caption with and
// without its glow, and one software blend of a window-sized image with a
// plain copy of the same region as its yardstick. Prints the median of
// repeated draws.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "gui/Painter/TextPainter.h"
#include "gui/graphics/image.h"

namespace {

double MedianMilliseconds(int repeats, const std::function<void()>& draw) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    draw();  // warm up: kernel cache, font handles
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        LARGE_INTEGER start;
        LARGE_INTEGER end;
        QueryPerformanceCounter(&start);
        draw();
        QueryPerformanceCounter(&end);
        times.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                        static_cast<double>(frequency.QuadPart));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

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
    const double ms = MedianMilliseconds(100, [&] {
        TRect rect(0, 0, 300, 40);
        painter->DrawText(&target, L"Korvane 3 Setup: install and uninstall", &rect,
                          DT_CENTER | DT_VCENTER | DT_SINGLELINE, false, true);
    });
    painter->Release();
    return ms;
}

// The source of the window-sized draws: 740 x 540, 32-bit, every channel
// and the alpha varying.
std::unique_ptr<TBitmap> WindowSource() {
    auto src = std::make_unique<TBitmap>();
    src->SetPixelFormat(pf32bit);
    src->SetSize(740, 540);
    for (int y = 0; y < 540; ++y) {
        BYTE* row = static_cast<BYTE*>(src->ScanLine(y));
        for (int x = 0; x < 740; ++x) {
            row[4 * x + 0] = static_cast<BYTE>(x);
            row[4 * x + 1] = static_cast<BYTE>(y);
            row[4 * x + 2] = static_cast<BYTE>(x + y);
            row[4 * x + 3] = static_cast<BYTE>(x ^ y);
        }
    }
    return src;
}

// One 740 x 540 draw of the window source onto a 24-bit bitmap.
double WindowDraw(int repeats, const std::function<void(TBitmap*, TBitmap*, const TRect*,
                                                        const TPoint*)>& draw) {
    std::unique_ptr<TBitmap> src = WindowSource();
    TBitmap dest;
    dest.SetPixelFormat(pf24bit);
    dest.SetSize(740, 540);
    const TRect rect(0, 0, 740, 540);
    const TPoint origin(0, 0);
    return MedianMilliseconds(repeats, [&] { draw(&dest, src.get(), &rect, &origin); });
}

double BlendWindow() {
    return WindowDraw(20, [](TBitmap* dest, TBitmap* src, const TRect* rect, const TPoint* origin) {
        BlendPixels(dest, rect, src, origin, 200);
    });
}

// The yardstick of the blend: the same region copied from 32 to 24 bits.
double CopyWindow() {
    return WindowDraw(20, [](TBitmap* dest, TBitmap* src, const TRect* rect, const TPoint* origin) {
        CopyBitmapToBitmap(dest, rect, src, origin);
    });
}

}  // namespace

int main() {
    std::printf("glowing caption 300 x 40, radius 8, spread 128, opacity 255: %8.3f ms per draw\n",
                GlowCaption(8));
    std::printf("caption 300 x 40, radius 0, spread 128, opacity 255:         %8.3f ms per draw\n",
                GlowCaption(0));
    std::printf("BlendPixels 740 x 540:                                          %8.3f ms per draw\n",
                BlendWindow());
    std::printf("plain copy 740 x 540, 32 to 24 bits:                            %8.3f ms per draw\n",
                CopyWindow());
    std::printf("(medians of repeated draws)\n");
    return 0;
}
