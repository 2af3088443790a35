// Time per draw of the skinned controls: one button's hover repaint with
// its face cache and without it, and a full off-screen repaint of a window
// laid out like the installer's (seven 100 x 30 captioned buttons, ten
// labels and a 352-pixel progress bar over a 740 x 540 background). Prints
// the median of repeated draws, each beside a reference drawn in turn with
// it (one AlphaBlend of the window's size, the caption at radius 0), and
// ends with a verdict on each ratio's goal: the full repaint against the
// AlphaBlend (at most 2 times), and the button's repaint after a hover
// change, paint alone, against the caption drawn in turn with it (at most
// 4 times). The hover repaint with its message, which also arms the mouse
// tracking, has no goal.
//
// Exit code 0 after the figures; 4 when no window can be made, which it
// says on standard error: the controls are windows, so it needs a display
// (under Wine an X server that DISPLAY names, e.g. through xvfb-run).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/Verdict.h"
#include "gui/Painter/TextPainter.h"
#include "gui/controls/VqButton.h"
#include "gui/controls/VqLabel.h"
#include "gui/controls/VqScrollBar.h"
#include "gui/graphics/image.h"

namespace {

constexpr int kNoWindows = 4;

// A 32-bit image with a soft alpha edge, premultiplied like loaded artwork.
void FillImage(TBitmap& image, int width, int height, BYTE red, BYTE green, BYTE blue) {
    image.SetPixelFormat(pf32bit);
    image.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        BYTE* row = static_cast<BYTE*>(image.ScanLine(y));
        for (int x = 0; x < width; ++x) {
            const int edge = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
            const BYTE alpha = static_cast<BYTE>(edge >= 3 ? 255 : 80 * (edge + 1));
            row[4 * x + 0] = static_cast<BYTE>(blue * alpha / 255);
            row[4 * x + 1] = static_cast<BYTE>(green * alpha / 255);
            row[4 * x + 2] = static_cast<BYTE>(red * alpha / 255);
            row[4 * x + 3] = alpha;
        }
    }
}

void FillBackground(TBitmap& background) {
    background.SetPixelFormat(pf32bit);
    background.SetSize(740, 540);
    for (int y = 0; y < 540; ++y) {
        BYTE* row = static_cast<BYTE*>(background.ScanLine(y));
        for (int x = 0; x < 740; ++x) {
            row[4 * x + 0] = static_cast<BYTE>(40 + y / 8);
            row[4 * x + 1] = static_cast<BYTE>(30 + x / 12);
            row[4 * x + 2] = static_cast<BYTE>(20);
            row[4 * x + 3] = 255;
        }
    }
}

// The window: paints its background picture, as the installer's image does.
class Window : public TCustomControl {
public:
    explicit Window(TBitmap* background) : TCustomControl(nullptr), background_(background) {
        SetVisible(false);
        SetBounds(0, 0, 740, 540);
    }

protected:
    void Paint() override { Canvas()->Draw(0, 0, background_); }

private:
    TBitmap* background_;
};

// A button that renders its face without keeping a copy of it.
class UncachedButton : public VqButton {
public:
    explicit UncachedButton(TComponent* owner) : VqButton(owner) {}
    void PaintToBitmap(TBitmap* target, bool drawToCanvas) override {
        VqCustomButton::PaintToBitmap(target, drawToCanvas);
    }
};

template <class Button>
Button* NewButton(Window* window, TBitmap* background, int left, int top, const wchar_t* caption) {
    auto* button = new Button(window);
    button->SetParent(window);
    button->SetLeft(left);
    button->SetTop(top);
    TBitmap image;
    FillImage(image, 100, 30, 60, 120, 200);
    button->Appearance()->SetRaised(&image);
    FillImage(image, 100, 30, 60, 40, 90);
    button->Appearance()->SetSunken(&image);
    FillImage(image, 100, 30, 90, 160, 240);
    button->Appearance()->SetHovered(&image);
    FillImage(image, 100, 30, 70, 70, 70);
    button->Appearance()->SetDisabled(&image);
    button->Font()->SetName(L"Arial");
    button->Font()->SetHeight(15);
    button->Font()->SetColor(0xDEDEDE);
    button->SetInputBkgnd(background);
    button->TextEffect()->Hovered()->Font()->SetColor(0xFFFFFF);
    button->TextEffect()->Disabled()->Font()->SetColor(0x303030);
    button->TextEffect()->Sunken()->Font()->SetColor(0x8F8F90);
    button->TextEffect()->Sunken()->SetOffsetX(1);
    button->TextEffect()->Sunken()->SetOffsetY(1);
    button->SetCaption(caption);
    return button;
}

// The skinned progress bar's drawing: the track over its background region,
// the filled part blended over it.
class Bar : public VqCustomProgressBar_Temp {
public:
    explicit Bar(TComponent* owner) : VqCustomProgressBar_Temp(owner) {
        FillImage(track_, 352, 12, 30, 30, 30);
        FillImage(fill_, 350, 10, 80, 220, 90);
    }
    int GetTrackLength() override { return track_.Width() - 2; }
    int GetTrackOffset() override { return 1; }

protected:
    // Its bitmaps are kept between paints, as the installer's bar keeps its own.
    void Paint() override {
        TBitmap& work = work_;
        work.Assign(&track_);
        TBitmap& under = under_;
        PrepareKeptBitmap(&under, pf32bit, work.Width(), work.Height());
        const TRect area(0, 0, work.Width(), work.Height());
        const TPoint from(Left(), Top());
        CopyBitmapToBitmap(&under, &area, InputBkgnd(), &from);
        BlendBitmap(&under, &work, 255);
        const int filled = GetPixelPosition();
        if (filled > 0) {
            const TRect bar(GetTrackOffset(), 1, GetTrackOffset() + filled, 1 + fill_.Height());
            const TPoint origin(0, 0);
            BlendBitmapClipped(&under, &bar, &fill_, &origin, 255);
        }
        Canvas()->Draw(0, 0, &under);
    }

private:
    TBitmap track_;
    TBitmap fill_;
    TBitmap work_;
    TBitmap under_;
};

// The references, drawn in turn with the figures: one AlphaBlend of a
// 32-bit 740 x 540 image onto a 32-bit one, and the button's caption at
// radius 0 (its glow painter alone) into a 100 x 30 bitmap.
struct WindowBlend {
    WindowBlend() {
        FillBackground(destination);
        FillImage(source, 740, 540, 90, 160, 240);
    }
    void Draw() {
        const TRect rect(0, 0, 740, 540);
        const TPoint origin(0, 0);
        AlphaBlendBitmap(&destination, &rect, &source, &origin, 255);
    }
    TBitmap destination;
    TBitmap source;
};

struct PlainCaption {
    PlainCaption() : painter(NewOuterGlowTextPainter()) {
        FillImage(target, 100, 30, 60, 120, 200);
        target.Canvas()->Font()->SetName(L"Arial");
        target.Canvas()->Font()->SetHeight(15);
        target.Canvas()->Font()->SetColor(0xDEDEDE);
    }
    ~PlainCaption() { painter->Release(); }
    PlainCaption(const PlainCaption&) = delete;
    PlainCaption& operator=(const PlainCaption&) = delete;
    void Draw() {
        TRect rect(0, 0, 100, 30);
        painter->DrawText(&target, L"Install", &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE, false, true);
    }
    TBitmap target;
    TOuterGlowTextPainter* painter;
};

// The hover repaint against the caption reference, drawn in turn: with
// `paintAlone` the hover change (its mouse message, which arms the mouse
// tracking and asks for the repaint) is made before each draw untimed, and
// only the repaint is timed; otherwise both are.
template <class Button>
std::pair<double, double> HoverRepaint(bool paintAlone) {
    TBitmap background;
    FillBackground(background);
    Window window(&background);
    Button* button = NewButton<Button>(&window, &background, 473, 506, L"Install");
    TBitmap surface;
    surface.SetPixelFormat(pf32bit);
    surface.SetSize(100, 30);
    const HWND handle = button->Handle();
    bool inside = false;
    PlainCaption caption;
    // Each pass changes the hover state, which asks for a repaint, and repaints.
    const auto change = [&] {
        inside = !inside;
        if (inside) {
            SendMessageW(handle, WM_MOUSEMOVE, 0, MAKELPARAM(50, 15));
        } else {
            SendMessageW(handle, WM_MOUSELEAVE, 0, 0);
        }
    };
    const auto repaint = [&] { button->PaintTo(surface.Canvas()->Handle(), 0, 0); };
    if (paintAlone) {
        return bench::PairedMedianMilliseconds(200, repaint, [&] { caption.Draw(); }, change);
    }
    return bench::PairedMedianMilliseconds(
        200,
        [&] {
            change();
            repaint();
        },
        [&] { caption.Draw(); });
}

// The full repaint against the AlphaBlend reference, drawn in turn.
std::pair<double, double> FullRepaint() {
    TBitmap background;
    FillBackground(background);
    Window window(&background);
    const int buttons[7][2] = {{709, 4}, {677, 4}, {42, 402}, {174, 402}, {473, 506}, {605, 506}, {659, 414}};
    const wchar_t* captions[7] = {L"X", L"_", L"Clear All", L"Select All", L"Install", L"Leave", L"..."};
    for (int i = 0; i < 7; ++i) {
        NewButton<VqButton>(&window, &background, buttons[i][0], buttons[i][1], captions[i]);
    }
    const int labels[10][2] = {{27, 41}, {27, 61}, {339, 403}, {339, 449}, {339, 470},
                               {346, 421}, {480, 449}, {480, 470}, {100, 20}, {382, 513}};
    for (int i = 0; i < 10; ++i) {
        auto* label = new VqLabel(&window);
        label->SetCaption(i == 5 ? L"C:\\Program Files\\ZENTRA\\Korvane 3" : L"Requirement space:");
        label->Font()->SetName(L"Arial");
        label->SetTransparent(true);
        label->SetAutoSize(true);
        label->Font()->SetColor(0xDEDEDE);
        label->Font()->SetHeight(15);
        label->SetParent(&window);
        label->SetLeft(labels[i][0]);
        label->SetTop(labels[i][1]);
        label->Radiation()->SetRadius(0);
        label->Radiation()->SetSpread(0);
    }
    auto* bar = new Bar(&window);
    bar->SetParent(&window);
    bar->SetBounds(20, 509, 352, 12);
    bar->SetInputBkgnd(&background);
    bar->SetMax(100);
    bar->SetMin(0);
    bar->SetPosition(40);

    TBitmap surface;
    surface.SetPixelFormat(pf32bit);
    surface.SetSize(740, 540);
    WindowBlend blend;
    return bench::PairedMedianMilliseconds(
        50, [&] { window.PaintTo(surface.Canvas()->Handle(), 0, 0); }, [&] { blend.Draw(); });
}

// Whether a window can be made here at all: the first control's window,
// asked for once before anything is timed.
bool WindowsCanBeMade() {
    TBitmap background;
    FillBackground(background);
    Window window(&background);
    try {
        window.Handle();
    } catch (const std::runtime_error&) {
        return false;
    }
    return true;
}

}  // namespace

int main() {
    if (!WindowsCanBeMade()) {
        std::fprintf(stderr,
                     "widget_bench: no window can be made: it needs a display (under Wine, DISPLAY naming an X "
                     "server: xvfb-run -a tools/wine-run build/x86_64/bin/widget_bench.exe)\n");
        return kNoWindows;
    }
    const std::pair<double, double> hover = HoverRepaint<VqButton>(false);
    const std::pair<double, double> repaint = HoverRepaint<VqButton>(true);
    const std::pair<double, double> uncached = HoverRepaint<UncachedButton>(false);
    const std::pair<double, double> full = FullRepaint();
    std::printf("button hover repaint 100 x 30, face cache on:                 %8.3f ms per draw\n", hover.first);
    std::printf("caption 100 x 30, radius 0 (reference, in turn with it):      %8.3f ms per draw\n", hover.second);
    std::printf("button repaint after a hover change 100 x 30, paint alone:    %8.3f ms per draw\n",
                repaint.first);
    std::printf("caption 100 x 30, radius 0 (reference, in turn with it):      %8.3f ms per draw\n",
                repaint.second);
    std::printf("button hover repaint 100 x 30, face cache off:                %8.3f ms per draw\n",
                uncached.first);
    std::printf("full repaint 740 x 540, 7 buttons, 10 labels, progress bar:   %8.3f ms per draw\n", full.first);
    std::printf("AlphaBlend 740 x 540 (reference, in turn with it):            %8.3f ms per draw\n", full.second);
    std::printf("(medians of repeated draws)\n");
    // The goal is the repaint's: the hover message itself is mostly the
    // mouse tracking it must arm, a round trip to the window server. Its
    // ratio is told before the verdicts, which end the output.
    std::printf("hover repaint with its message / caption 100 x 30 radius 0 (no goal): %.2fx\n",
                hover.first / hover.second);
    bench::PrintVerdict("full repaint / AlphaBlend 740 x 540", full.first / full.second, 2.0, "x");
    bench::PrintVerdict("hover repaint (paint alone) / caption 100 x 30 radius 0", repaint.first / repaint.second,
                        4.0, "x");
    return 0;
}
