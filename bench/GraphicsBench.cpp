// Time per draw of the widget kit's costly paths: a glowing caption with and
// without its glow, and one software blend of a window-sized image with a
// plain copy of the same region as its yardstick. Prints the median of
// repeated draws. The two draws of each pair alternate, so that both see the
// same load of the machine and their ratio holds even when it changes.
// Ends with a verdict line per figure: the glow of a caption drawn again may
// cost at most 1.3 times the plain caption; the glow made anew for a new
// text and the blend have no goal of their own.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/Verdict.h"
#include "gui/Painter/TextPainter.h"
#include "gui/graphics/image.h"

namespace {

// A caption target and a glow painter of the radius.
struct Caption {
    explicit Caption(unsigned radius) : painter(NewOuterGlowTextPainter()) {
        target.SetPixelFormat(pf32bit);
        target.Canvas()->Brush()->SetColor(clBlack);
        target.SetSize(300, 40);
        target.Canvas()->Font()->SetName(L"Arial");
        target.Canvas()->Font()->SetHeight(15);
        target.Canvas()->Font()->SetColor(0xDEDEDE);
        painter->Radius = radius;
        painter->Spread = 128;
        painter->Opacity = 255;
    }
    ~Caption() { painter->Release(); }
    Caption(const Caption&) = delete;
    Caption& operator=(const Caption&) = delete;

    void Draw(const wchar_t* text = L"Korvane 3 Setup: install and uninstall") {
        TRect rect(0, 0, 300, 40);
        painter->DrawText(&target, text, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE, false, true);
    }

    TBitmap target;
    TOuterGlowTextPainter* painter;
};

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

std::unique_ptr<TBitmap> WindowDest() {
    auto dest = std::make_unique<TBitmap>();
    dest->SetPixelFormat(pf24bit);
    dest->SetSize(740, 540);
    return dest;
}

}  // namespace

int main() {
    Caption glowing(8);
    Caption plain(0);
    const std::pair<double, double> captions =
        bench::PairedMedianMilliseconds(100, [&] { glowing.Draw(); }, [&] { plain.Draw(); });
    // A painter keeps the glow layer of its last caption; one whose caption
    // changes at every draw makes it anew each time.
    Caption changing(8);
    bool other = false;
    const std::pair<double, double> anew = bench::PairedMedianMilliseconds(
        100,
        [&] {
            other = !other;
            changing.Draw(other ? L"Korvane 3 Setup: install and uninstall" : L"Korvane 3 Setup: install or uninstall");
        },
        [&] { plain.Draw(); });

    // The blend's yardstick: the same region copied from 32 to 24 bits.
    const std::unique_ptr<TBitmap> src = WindowSource();
    const std::unique_ptr<TBitmap> blended = WindowDest();
    const std::unique_ptr<TBitmap> copied = WindowDest();
    const TRect rect(0, 0, 740, 540);
    const TPoint origin(0, 0);
    const std::pair<double, double> window = bench::PairedMedianMilliseconds(
        20, [&] { BlendPixels(blended.get(), &rect, src.get(), &origin, 200); },
        [&] { CopyBitmapToBitmap(copied.get(), &rect, src.get(), &origin); });

    std::printf("glowing caption 300 x 40, radius 8, spread 128, opacity 255: %8.3f ms per draw\n",
                captions.first);
    std::printf("caption 300 x 40, radius 0, spread 128, opacity 255:         %8.3f ms per draw\n",
                captions.second);
    std::printf("glowing caption 300 x 40, radius 8, a new text at each draw: %8.3f ms per draw\n", anew.first);
    std::printf("caption 300 x 40, radius 0 (reference, in turn with it):     %8.3f ms per draw\n", anew.second);
    std::printf("BlendPixels 740 x 540:                                          %8.3f ms per draw\n",
                window.first);
    std::printf("plain copy 740 x 540, 32 to 24 bits:                            %8.3f ms per draw\n",
                window.second);
    std::printf("(medians of repeated draws)\n");
    bench::PrintVerdict("glowing caption radius 8 / the same caption radius 0", captions.first / captions.second,
                        1.3, "x");
    bench::PrintNoGoal("glowing caption radius 8, a new text at each draw / the same caption radius 0");
    bench::PrintNoGoal("BlendPixels 740 x 540 / plain copy");
    return 0;
}
