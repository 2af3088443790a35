#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "gui/controls/VqScrollBar.h"
#include "KitTestSupport.h"

namespace {

// A bar whose track length the test chooses; it counts repaint requests.
class TestBar : public VqCustomProgressBar_Temp {
public:
    explicit TestBar(int trackLength = 198) : VqCustomProgressBar_Temp(nullptr), length(trackLength) {}
    TestBar(int trackLength, bool reversed) : VqCustomProgressBar_Temp(nullptr, reversed), length(trackLength) {}

    int length;
    int invalidations = 0;
    int erasures = 0;

    int GetTrackLength() override { return length; }
    int GetTrackOffset() override { return 1; }
    void Invalidate() override {
        ++invalidations;
        VqCustomProgressBar_Temp::Invalidate();
    }
    void EraseBackground() override { ++erasures; }
    bool HasWidget() const { return ExistingWidget() != nullptr; }
};

// A bar over the range min..max with the given track; forward or reversed.
std::unique_ptr<TestBar> RangeBar(int min, int max, int length, bool reversed) {
    auto bar = reversed ? std::make_unique<TestBar>(length, true) : std::make_unique<TestBar>(length);
    bar->SetMin(min);
    bar->SetMax(max);
    return bar;
}

// Pixels of a position: rounded to the nearest pixel (halves down, as the
// truncation of value + 0.5 gives for positive values) and kept within the
// track; 0 where the ratio is undefined, and never more than a negative
// track allows.
TEST(VqCustomProgressBar, PositionToPixelsRoundsAndClampsComputedWide) {
    struct Case {
        int min, max, length, position, pixels;
    };
    const Case cases[] = {
        {0, 100, 198, 0, 0},     {0, 100, 198, 1, 2},     {0, 100, 198, 50, 99},
        {0, 100, 198, 99, 196},  {0, 100, 198, 100, 198}, {0, 100, 198, 150, 198},
        {0, 100, 198, -20, 0},   {-10, 10, 7, 0, 4},      {0, 3, 350, 1, 117},
        // Degenerate ranges and tracks.
        {5, 5, 198, 5, 0},       {5, 5, 198, 9, 0},       {0, 100, 0, 50, 0},
        {0, 100, -30, 100, 0},   {0, 100, -30, -100, 0},
        // Ranges whose width does not fit an int.
        {INT_MIN, INT_MAX, 200, INT_MIN, 0}, {INT_MIN, INT_MAX, 200, 0, 100},
        {INT_MIN, INT_MAX, 200, INT_MAX, 200}, {INT_MAX, INT_MIN, 200, INT_MIN, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " len " + std::to_string(c.length) +
                     " pos " + std::to_string(c.position));
        EXPECT_EQ(c.pixels, RangeBar(c.min, c.max, c.length, false)->PositionToPixels(c.position));
        EXPECT_EQ(-c.pixels, RangeBar(c.min, c.max, c.length, true)->PositionToPixels(c.position));
    }
}

// Positions of a pixel count: truncated toward zero after adding 0.5, then
// Min, then Max applied; Min (clamped the same way) for a track without length.
TEST(VqCustomProgressBar, PixelsToPositionTruncatesTowardZeroAndClamps) {
    struct Case {
        int min, max, length, pixels, position;
    };
    const Case cases[] = {
        {0, 100, 198, 0, 0},    {0, 100, 198, 2, 1},     {0, 100, 198, 99, 50},  {0, 100, 198, 100, 51},
        {0, 100, 198, 198, 100}, {0, 100, 198, 250, 100}, {0, 100, 198, -5, 0},
        {-10, 10, 7, 3, 0},  // -0.93 truncated toward zero, not -1
        {0, 100, 0, 50, 0},     {30, 100, 0, 50, 30},    {100, 30, 0, 50, 30},   // Max wins when Max < Min
        {100, 30, 198, 0, 30},  {100, 30, 198, 99, 30},  {100, 30, 198, 198, 30}, {100, 30, 198, -40, 30},
        {100, 30, 198, 400, 30},
        {INT_MIN, INT_MAX, 200, 100, 0}, {INT_MIN, INT_MAX, 200, 200, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " len " + std::to_string(c.length) +
                     " px " + std::to_string(c.pixels));
        EXPECT_EQ(c.position, RangeBar(c.min, c.max, c.length, false)->PixelsToPosition(c.pixels));
        EXPECT_EQ(c.position, RangeBar(c.min, c.max, c.length, true)->PixelsToPosition(-c.pixels));
    }
}

TEST(VqCustomProgressBar, StartsAtTenOfZeroToTenWithNothingFilled) {
    TestBar bar;
    EXPECT_EQ(0, bar.Min());
    EXPECT_EQ(10, bar.Max());
    EXPECT_EQ(10, bar.Position());
    EXPECT_EQ(0, bar.GetPixelPosition());
    EXPECT_FALSE(bar.Reversed());
    EXPECT_TRUE(bar.HasWidget());
    TestBar lazy(198, true);
    EXPECT_TRUE(lazy.Reversed());
    EXPECT_FALSE(lazy.HasWidget());
}

// A position is clamped (Max first, then Min) and stored with its pixels; the
// same value does nothing, even once the range has changed; range changes
// repaint but keep Position and the pixels.
TEST(VqCustomProgressBar, SetPositionClampsStoresAndRepaints) {
    struct Step {
        const char* name;
        void (*act)(TestBar&);
        int position, pixels, repaints;
    };
    const Step steps[] = {
        {"the value it holds", [](TestBar& b) { b.SetPosition(10); }, 10, 0, 0},
        {"halfway", [](TestBar& b) { b.SetPosition(5); }, 5, 99, 1},
        {"past Max", [](TestBar& b) { b.SetPosition(15); }, 10, 198, 1},
        {"below Min", [](TestBar& b) { b.SetPosition(-5); }, 0, 0, 1},
        {"Max below Position", [](TestBar& b) { b.SetPosition(8); b.SetMax(4); }, 8, 158, 2},
        {"Max as it is", [](TestBar& b) { b.SetMax(4); }, 8, 158, 0},
        {"same value after the change", [](TestBar& b) { b.SetPosition(8); }, 8, 158, 0},
        {"Min above Max wins", [](TestBar& b) { b.SetMin(6); b.SetPosition(2); }, 6, 0, 2},
    };
    TestBar bar;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        bar.invalidations = 0;
        step.act(bar);
        EXPECT_EQ(step.position, bar.Position());
        EXPECT_EQ(step.pixels, bar.GetPixelPosition());
        EXPECT_EQ(step.repaints, bar.invalidations);
    }
    TestBar reversed(198, true);
    reversed.SetPosition(0);
    reversed.SetPosition(10);
    EXPECT_EQ(-198, reversed.GetPixelPosition());
}

// A positive width or height reaches the root widget; a widget made at that
// moment (second constructor) takes the control's size instead of shrinking it.
TEST(VqCustomProgressBar, SetBoundsPassesPositiveSizesToTheWidget) {
    struct Case {
        const char* name;
        bool lazy;
        int width, height;
        TRect control;
        int widgetWidth, widgetHeight;
    };
    const Case cases[] = {
        {"both positive", false, 352, 12, TRect(20, 509, 372, 521), 352, 12},
        {"zero height", false, 352, 0, TRect(20, 509, 372, 509), 352, 0},
        {"negative width", false, -4, 12, TRect(20, 509, 16, 521), 0, 12},
        {"lazy widget", true, 352, 12, TRect(20, 509, 372, 521), 352, 12},
        {"lazy widget, negative width", true, -4, 12, TRect(20, 509, 16, 521), 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second constructor leaves the widget to its first use.
        auto bar = c.lazy ? std::make_unique<TestBar>(198, false) : std::make_unique<TestBar>(198);
        bar->SetBounds(20, 509, c.width, c.height);
        EXPECT_EQ(c.control, bar->BoundsRect());
        EXPECT_EQ(c.widgetWidth, bar->GetWidget()->Width());
        EXPECT_EQ(c.widgetHeight, bar->GetWidget()->Height());
    }
}

// The bar paints nothing of its own, and its erase answer skips the hook.
TEST(VqCustomProgressBar, DrawsNothingOfItsOwnAndNeverErases) {
    TestBar bar;
    bar.SetVisible(false);
    bar.SetBounds(0, 0, 30, 10);
    TBitmap background;
    kittest::Prepare(background, pf32bit, 40, 20, 0xFFFF0000);
    bar.SetInputBkgnd(&background);

    TBitmap surface;
    kittest::Prepare(surface, pf32bit, 30, 10, 0xFF123456);
    EXPECT_EQ(1, SendMessageW(bar.Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(surface.Canvas()->Handle()), 0));
    EXPECT_EQ(0, bar.erasures);
    TBitmap face;
    kittest::Prepare(face, pf32bit, 30, 10, 0xFF123456);
    bar.GetBackground(&face);
    bar.PaintWithChildren(&face, true, true);
    for (const TPoint p : {TPoint(0, 0), TPoint(29, 9)}) {
        EXPECT_EQ(0xFF123456u, kittest::PixelAt(surface, p.x, p.y));
        EXPECT_EQ(0xFF123456u, kittest::PixelAt(face, p.x, p.y));
    }
}

}  // namespace
