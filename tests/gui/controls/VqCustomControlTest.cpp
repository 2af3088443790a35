#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/controls/VqButton.h"
#include "gui/controls/VqLabel.h"
#include "gui/graphics/image.h"
#include "KitTestSupport.h"
#include "support/TestSupport.h"

namespace {

using kittest::Pixel;
using kittest::PixelAt;
using Log = std::vector<std::string>;

std::string At(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
std::string ButtonName(TMouseButton b) { return b == mbLeft ? "left" : b == mbRight ? "right" : "middle"; }
std::string ShiftName(TShiftState s) {
    std::string name;
    if (s.Contains(ssLeft)) name += "L";
    if (s.Contains(ssRight)) name += "R";
    if (s.Contains(ssMiddle)) name += "M";
    if (s.Contains(ssShift)) name += "S";
    if (s.Contains(ssCtrl)) name += "C";
    return name.empty() ? "-" : name;
}
LPARAM Position(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// A root widget that records its hooks and fills its box when it paints.
class ProbeWidget : public vq::VqWidget {
public:
    ProbeWidget(Log& log, TColor fill) : log_(log), fill_(fill) {}
    ~ProbeWidget() override {
        log_.push_back(std::string("widget deleted, window ") +
                       (Host() != nullptr && Host()->HandleAllocated() ? "still there" : "gone"));
    }

    TBitmap* image = nullptr;  // drawn over the fill when set
    int paints = 0;

    void MouseMove(TShiftState, int x, int y) override { log_.push_back("w move " + At(x, y)); }
    void MouseDown(TMouseButton b, TShiftState, int x, int y) override {
        log_.push_back("w down " + ButtonName(b) + " " + At(x, y));
    }
    void MouseUp(TMouseButton b, TShiftState, int x, int y) override {
        log_.push_back("w up " + ButtonName(b) + " " + At(x, y));
    }
    void MouseEnter() override { log_.push_back("w enter"); }
    void MouseLeave() override { log_.push_back("w leave"); }
    void Click() override { log_.push_back("w click"); }
    void Paint(TBitmap* target, const TRect& rect) override {
        ++paints;
        if (image != nullptr) {
            TBitmap copy;
            copy.Assign(image);
            DrawImage(target, rect.TopLeft(), &copy);
        } else {
            target->Canvas()->Brush()->SetColor(fill_);
            target->Canvas()->FillRect(rect);
        }
    }

private:
    Log& log_;
    TColor fill_;
};

// A host control whose root widget is a ProbeWidget; it counts repaint
// requests and erasures and logs its events.
class ProbeControl : public VqCustomControl {
public:
    ProbeControl(Log& log, TComponent* owner = nullptr, TColor fill = clRed, int widgetWidth = 0,
                 int widgetHeight = 0)
        : VqCustomControl(owner), log_(log), fill_(fill), widgetWidth_(widgetWidth), widgetHeight_(widgetHeight) {
        OnMouseEnter = [this](TObject*) { log_.push_back("OnMouseEnter"); };
        OnMouseLeave = [this](TObject*) { log_.push_back("OnMouseLeave"); };
        OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            log_.push_back("OnMouseDown " + ButtonName(b) + " " + ShiftName(s) + " " + At(x, y));
        };
        OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
            log_.push_back("OnMouseUp " + ButtonName(b) + " " + At(x, y));
        };
        OnClick = [this](TObject*) { log_.push_back("OnClick"); };
        OnKeyDown = [this](TObject*, WORD& key, TShiftState) { log_.push_back("OnKeyDown " + std::to_string(key)); };
        OnKeyUp = [this](TObject*, WORD& key, TShiftState) { log_.push_back("OnKeyUp " + std::to_string(key)); };
        OnPaint = [this](TObject*) { ++paintNotices; };
    }

    int invalidations = 0;
    int erasures = 0;
    int paintNotices = 0;

    ProbeWidget* Widget() { return static_cast<ProbeWidget*>(GetWidget()); }
    bool HasWidget() const { return ExistingWidget() != nullptr; }
    void Invalidate() override {
        ++invalidations;
        VqCustomControl::Invalidate();
    }
    void EraseBackground() override { ++erasures; }

protected:
    vq::VqWidget* CreateWidget() override {
        auto* widget = new ProbeWidget(log_, fill_);
        widget->SetBounds(0, 0, widgetWidth_, widgetHeight_);
        return widget;
    }

private:
    Log& log_;
    TColor fill_;
    int widgetWidth_;
    int widgetHeight_;
};

// A hidden top-level probe of the given bounds.
class HiddenProbe : public ProbeControl {
public:
    HiddenProbe(Log& log, TRect bounds = TRect(0, 0, 50, 40)) : ProbeControl(log) {
        SetVisible(false);
        SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    }
};

// ---- Mouse: entry, leave and tracking

// Every move inside arms tracking once per visit, and again at each move
// while a left press on the control lasts; only the first move of a visit
// without a press fires OnMouseEnter; only WM_MOUSELEAVE fires OnMouseLeave.
TEST(VqCustomControl, MovesArmTrackingOncePerVisitAndAgainDuringAPress) {
    testsupport::RecordingSeams seams;
    Log log;
    HiddenProbe control(log);
    const HWND window = control.Handle();
    struct Step {
        const char* name;
        UINT msg;
        WPARAM keys;
        int x, y;
        bool arms;
        Log expected;
    };
    const Step steps[] = {
        {"first move in", WM_MOUSEMOVE, 0, 5, 5, true, {"OnMouseEnter", "w enter", "w move 5,5"}},
        {"second move", WM_MOUSEMOVE, 0, 6, 6, false, {"w move 6,6"}},
        {"left press", WM_LBUTTONDOWN, MK_LBUTTON, 6, 6, false, {"w down left 6,6", "OnMouseDown left L 6,6"}},
        {"move while pressed", WM_MOUSEMOVE, MK_LBUTTON, 7, 7, true, {"w move 7,7"}},
        {"out while pressed", WM_MOUSEMOVE, MK_LBUTTON, -5, 3, false, {"w move -5,3"}},
        {"back in while pressed", WM_MOUSEMOVE, MK_LBUTTON, 8, 8, true, {"w move 8,8"}},
        {"release", WM_LBUTTONUP, 0, 8, 8, false, {"OnClick", "w click", "w up left 8,8", "OnMouseUp left 8,8"}},
        {"leave", WM_MOUSELEAVE, 0, 0, 0, false, {"w leave", "OnMouseLeave"}},
        {"next visit", WM_MOUSEMOVE, 0, 9, 9, true, {"OnMouseEnter", "w enter", "w move 9,9"}},
        {"move out", WM_MOUSEMOVE, 0, 60, 9, false, {"w move 60,9"}},
        // Outside and back counts as an entry, though no leave came between.
        {"in again before any leave", WM_MOUSEMOVE, 0, 9, 9, true, {"OnMouseEnter", "w move 9,9"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        log.clear();
        const size_t armed = seams.trackings.size();
        SendMessageW(window, step.msg, step.keys, Position(step.x, step.y));
        EXPECT_EQ(step.expected, log);
        EXPECT_EQ(armed + (step.arms ? 1 : 0), seams.trackings.size());
    }
    for (const TRACKMOUSEEVENT& request : seams.trackings) {
        EXPECT_EQ(sizeof(TRACKMOUSEEVENT), request.cbSize);
        EXPECT_EQ(static_cast<DWORD>(TME_LEAVE), request.dwFlags);  // Repeated is off
        EXPECT_EQ(window, request.hwndTrack);
        EXPECT_EQ(200u, request.dwHoverTime);
    }
    // Every arming is reported to the debugger.
    EXPECT_EQ(seams.trackings.size(), seams.debugTexts.size());
    for (const std::string& text : seams.debugTexts) EXPECT_EQ("TrackMouseEvent", text);
}

// Repeated on, the mouse moved in and the left button pressed at (5, 5).
HWND PressLeftOnRepeating(HiddenProbe& control) {
    control.SetRepeated(true);
    const HWND window = control.Handle();
    SendMessageW(window, WM_MOUSEMOVE, 0, Position(5, 5));
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, Position(5, 5));
    return window;
}

// A hover repeats the press of the first held button (left, right, middle)
// and re-arms: with the left button the wait shrinks by 20 down to 20 ms,
// otherwise it is 200 ms again. Moves with the left button keep the wait.
TEST(VqCustomControl, HoverRepeatsTheHeldButtonAtShrinkingIntervals) {
    testsupport::RecordingSeams seams;
    Log log;
    HiddenProbe control(log);
    const HWND window = PressLeftOnRepeating(control);
    ASSERT_EQ(1u, seams.trackings.size());
    EXPECT_EQ(static_cast<DWORD>(TME_LEAVE | TME_HOVER), seams.trackings[0].dwFlags);

    struct Step {
        UINT msg;
        WPARAM keys;
        int x, y;
        const char* pressed;  // what OnMouseDown reports, or null
        DWORD armedWait;      // 0: nothing armed
    };
    const Step steps[] = {
        {WM_MOUSEHOVER, MK_LBUTTON, 5, 5, "left L 5,5", 180},
        {WM_MOUSEHOVER, MK_LBUTTON, 5, 5, "left L 5,5", 160},
        {WM_MOUSEHOVER, MK_LBUTTON, 5, 5, "left L 5,5", 140},
        {WM_MOUSEHOVER, MK_LBUTTON, 5, 5, "left L 5,5", 120},
        {WM_MOUSEHOVER, MK_LBUTTON, 5, 5, "left L 5,5", 100},
        {WM_MOUSEHOVER, MK_LBUTTON, 5, 5, "left L 5,5", 80},
        {WM_MOUSEHOVER, MK_LBUTTON, 5, 5, "left L 5,5", 60},
        {WM_MOUSEHOVER, MK_LBUTTON, 5, 5, "left L 5,5", 40},
        {WM_MOUSEHOVER, MK_LBUTTON, 5, 5, "left L 5,5", 20},
        {WM_MOUSEHOVER, MK_LBUTTON, 5, 5, "left L 5,5", 20},
        {WM_MOUSEMOVE, MK_LBUTTON, 6, 6, nullptr, 20},  // a move with the left button keeps the wait
        {WM_MOUSEMOVE, 0, 6, 6, nullptr, 200},          // without it the wait is reset
        {WM_MOUSEHOVER, MK_LBUTTON | MK_RBUTTON, 6, 6, "left LR 6,6", 180},
        {WM_MOUSEHOVER, MK_RBUTTON | MK_CONTROL, 6, 6, "right RC 6,6", 200},
        {WM_MOUSEHOVER, MK_MBUTTON | MK_SHIFT, 6, 6, "middle MS 6,6", 200},
        {WM_MOUSEHOVER, 0, 6, 6, nullptr, 200},
        // Left of and above the control: signed, like every mouse position.
        {WM_MOUSEHOVER, MK_RBUTTON, -3, -2, "right R -3,-2", 200},
    };
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        log.clear();
        const size_t armed = seams.trackings.size();
        SendMessageW(window, step.msg, step.keys, Position(step.x, step.y));
        Log pressed;
        for (const std::string& entry : log) {
            if (entry.rfind("OnMouseDown ", 0) == 0) pressed.push_back(entry.substr(12));
        }
        EXPECT_EQ(step.pressed != nullptr ? Log{step.pressed} : Log{}, pressed);
        ASSERT_EQ(armed + (step.armedWait != 0 ? 1 : 0), seams.trackings.size());
        if (step.armedWait != 0) {
            EXPECT_EQ(step.armedWait, seams.trackings.back().dwHoverTime);
        }
    }
    // A release sets the wait back to 200 for the next arming.
    SendMessageW(window, WM_MOUSEHOVER, MK_LBUTTON, Position(6, 6));
    SendMessageW(window, WM_LBUTTONUP, 0, Position(6, 6));
    SendMessageW(window, WM_MOUSELEAVE, 0, 0);
    SendMessageW(window, WM_MOUSEMOVE, 0, Position(6, 6));
    EXPECT_EQ(200u, seams.trackings.back().dwHoverTime);
}

// A release of any button sets the wait back to 200 by itself: the next
// arming comes from a move with the left button held, which keeps the wait.
TEST(VqCustomControl, AReleaseSetsTheHoverWaitBackTo200) {
    struct Case {
        const char* name;
        UINT release;
        WPARAM keysAfter;  // buttons still held after the release
        bool leaveFirst;   // the next move is an entry
    };
    const Case cases[] = {
        {"left release, then an entry with the left button held", WM_LBUTTONUP, 0, true},
        {"right release during the left press", WM_RBUTTONUP, MK_LBUTTON, false},
        {"middle release during the left press", WM_MBUTTONUP, MK_LBUTTON, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::RecordingSeams seams;
        Log log;
        HiddenProbe control(log);
        const HWND window = PressLeftOnRepeating(control);
        for (int i = 0; i < 3; ++i) SendMessageW(window, WM_MOUSEHOVER, MK_LBUTTON, Position(5, 5));
        ASSERT_EQ(140u, seams.trackings.back().dwHoverTime);
        SendMessageW(window, c.release, c.keysAfter, Position(5, 5));
        if (c.leaveFirst) SendMessageW(window, WM_MOUSELEAVE, 0, 0);
        const size_t armed = seams.trackings.size();
        SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, Position(6, 6));
        ASSERT_EQ(armed + 1, seams.trackings.size());
        EXPECT_EQ(200u, seams.trackings.back().dwHoverTime);
        ReleaseCapture();
    }
}

// WM_CAPTURECHANGED ends the press: a later move inside no longer re-arms.
TEST(VqCustomControl, LosingTheCaptureEndsTheLeftPress) {
    for (const bool captureLost : {false, true}) {
        SCOPED_TRACE(captureLost ? "capture lost" : "capture kept");
        testsupport::RecordingSeams seams;
        Log log;
        HiddenProbe control(log);
        const HWND window = control.Handle();
        SendMessageW(window, WM_MOUSEMOVE, 0, Position(5, 5));
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, Position(5, 5));
        if (captureLost) SendMessageW(window, WM_CAPTURECHANGED, 0, 0);
        const size_t armed = seams.trackings.size();
        SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, Position(6, 6));
        EXPECT_EQ(armed + (captureLost ? 0 : 1), seams.trackings.size());
        ReleaseCapture();
    }
}

TEST(VqCustomControl, KeysReachTheInheritedHandlersEveryTime) {
    Log log;
    HiddenProbe control(log);
    const HWND window = control.Handle();
    SendMessageW(window, WM_KEYDOWN, VK_SPACE, 0);
    SendMessageW(window, WM_KEYDOWN, VK_SPACE, 0x40000000);  // the keyboard's repeat
    SendMessageW(window, WM_KEYUP, VK_SPACE, 0);
    SendMessageW(window, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ((Log{"OnKeyDown 32", "OnKeyDown 32", "OnKeyUp 32", "OnKeyDown 65"}), log);
    EXPECT_EQ(0, control.invalidations);
}

// ---- Painting

TEST(VqCustomControl, EraseBackgroundAnswersOneAndLeavesTheDcAlone) {
    Log log;
    HiddenProbe control(log);
    TBitmap surface;
    kittest::Prepare(surface, pf32bit, 50, 40, 0xFF123456);
    EXPECT_EQ(1, SendMessageW(control.Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(surface.Canvas()->Handle()), 0));
    EXPECT_EQ(1, control.erasures);
    for (const TPoint p : {TPoint(0, 0), TPoint(25, 20), TPoint(49, 39)}) {
        EXPECT_EQ(0xFF123456u, PixelAt(surface, p.x, p.y));
    }
    // The platform's own handling, which this replaces, fills the client area.
    kittest::HiddenHost plain(50, 40);
    plain.SetColor(clWhite);
    SendMessageW(plain.Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(surface.Canvas()->Handle()), 0);
    EXPECT_EQ(0x00FFFFFFu, PixelAt(surface, 25, 20));
}

// A 20 x 10 premultiplied image, half transparent on its left half.
void PrepareImage(TBitmap& image) {
    image.SetPixelFormat(pf32bit);
    image.SetSize(20, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            kittest::SetPixelAt(image, x, y, x < 10 ? 0x80400020u : 0xFF20C0E0u);
        }
    }
}

// The face is the control's region of InputBkgnd with the root widget drawn
// over it, drawn onto the canvas in one step: the same pixels as copying the
// region and blending the widget's image with the kit's functions.
TEST(VqCustomControl, PaintDrawsTheWidgetOverItsRegionOfTheInputBackground) {
    TBitmap background;
    kittest::PrepareGradient(background, 80, 60);
    TBitmap image;
    PrepareImage(image);
    Log log;
    HiddenProbe control(log, TRect(10, 5, 40, 25));
    control.SetInputBkgnd(&background);
    control.Widget()->image = &image;

    TBitmap expected;
    kittest::ExpectedFace(expected, background, 10, 5, 30, 20, &image);
    TBitmap surface;
    kittest::Prepare(surface, pf32bit, 30, 20, 0xFF00FF00);
    control.PaintTo(surface.Canvas()->Handle(), 0, 0);
    EXPECT_EQ("", kittest::FirstDifference(expected, surface));
    EXPECT_EQ(1, control.paintNotices);

    // GetBackground gives the same face into a bitmap of any size.
    TBitmap face;
    face.SetPixelFormat(pf32bit);
    face.SetSize(3, 3);
    control.GetBackground(&face);
    EXPECT_EQ("", kittest::FirstDifference(expected, face));
    EXPECT_EQ(1, control.paintNotices);  // GetBackground is no Paint
}

TEST(VqCustomControl, WithoutInputBackgroundTheTargetKeepsItsContent) {
    TBitmap image;
    PrepareImage(image);
    Log log;
    HiddenProbe control(log, TRect(10, 5, 40, 25));
    control.Widget()->image = &image;
    TBitmap target;
    kittest::Prepare(target, pf32bit, 30, 20, 0xFF112233);
    control.PaintToBitmap(&target, false);
    EXPECT_EQ(0xFF112233u, PixelAt(target, 25, 15));  // outside the widget's image
    EXPECT_NE(0xFF112233u, PixelAt(target, 15, 5));   // the image
}

// The control lands at its place in its parent's coordinates, its kit
// children at theirs inside it; the target's origin is put back.
TEST(VqCustomControl, PaintWithChildrenPaintsInTheParentsCoordinates) {
    Log log;
    kittest::HiddenHost form(100, 80);
    auto* control = new ProbeControl(log, &form, clRed);
    control->SetParent(&form);
    control->SetBounds(10, 5, 40, 30);
    auto* child = new ProbeControl(log, &form, clBlue);
    child->SetParent(control);
    child->SetBounds(3, 4, 10, 8);

    TBitmap target;
    kittest::Prepare(target, pf32bit, 60, 50, 0xFF00FF00);
    control->PaintWithChildren(&target, true, false);
    struct Probe {
        int x, y;
        Pixel rgb;
    };
    const Probe probes[] = {
        {9, 5, 0x00FF00},  {10, 5, 0xFF0000},  {49, 34, 0xFF0000}, {50, 34, 0x00FF00}, {49, 35, 0x00FF00},
        {12, 8, 0xFF0000}, {13, 9, 0x0000FF},  {22, 16, 0x0000FF}, {23, 16, 0xFF0000}, {22, 17, 0xFF0000},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(p.rgb, PixelAt(target, p.x, p.y) & 0xFFFFFF) << At(p.x, p.y);
    }
    POINT origin = {1, 1};
    GetViewportOrgEx(target.Canvas()->Handle(), &origin);
    EXPECT_EQ(0, origin.x);
    EXPECT_EQ(0, origin.y);
    EXPECT_EQ(0, control->Widget()->Left());
    EXPECT_EQ(0, control->Widget()->Top());

    // Without recurse only the control itself.
    kittest::Prepare(target, pf32bit, 60, 50, 0xFF00FF00);
    control->PaintWithChildren(&target, false, false);
    EXPECT_EQ(0xFF0000u, PixelAt(target, 13, 9) & 0xFFFFFF);
}

// A child label is drawn as it draws itself on its parent's bitmap, at its
// place inside the control.
TEST(VqCustomControl, PaintWithChildrenDrawsChildLabelsAtTheirPlace) {
    Log log;
    kittest::HiddenHost form(100, 80);
    auto* control = new ProbeControl(log, &form, clBlack);
    control->SetParent(&form);
    control->SetBounds(10, 5, 60, 40);
    auto* label = new VqLabel(control);
    label->SetParent(control);
    label->Font()->SetName(L"Arial");
    label->Font()->SetHeight(15);
    label->Font()->SetColor(clWhite);
    label->SetTransparent(true);
    label->SetCaption(L"Hi");
    label->SetLeft(12);
    label->SetTop(8);

    TBitmap target;
    kittest::Prepare(target, pf32bit, 80, 60, 0xFF000000);
    control->PaintWithChildren(&target, true, false);
    TBitmap expected;
    kittest::Prepare(expected, pf32bit, 80, 60, 0xFF000000);
    SetViewportOrgEx(expected.Canvas()->Handle(), 10, 5, nullptr);
    label->PaintOnParent(&expected, true);
    SetViewportOrgEx(expected.Canvas()->Handle(), 0, 0, nullptr);
    EXPECT_EQ("", kittest::FirstDifference(expected, target, 0xFFFFFF));
    int lit = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) {
            if ((PixelAt(target, x, y) & 0xFF) > 128) {
                ++lit;
                EXPECT_GE(x, 22);
                EXPECT_GE(y, 13);
            }
        }
    }
    EXPECT_GT(lit, 10);
}

// ---- Repaint requests, sizing and ownership

TEST(VqCustomControl, RepaintRequestsAreCounted) {
    struct Case {
        const char* name;
        std::function<void(ProbeControl&, TBitmap&)> act;
        int expected;
    };
    const Case cases[] = {
        {"InputBkgnd set to what it holds", [](ProbeControl& c, TBitmap&) { c.SetInputBkgnd(nullptr); }, 0},
        {"InputBkgnd set anew", [](ProbeControl& c, TBitmap& b) { c.SetInputBkgnd(&b); }, 1},
        // The platform's, the root widget's and the control's own request.
        {"disabled", [](ProbeControl& c, TBitmap&) { c.SetEnabled(false); }, 3},
        {"enabled as it is", [](ProbeControl& c, TBitmap&) { c.SetEnabled(true); }, 1},
        {"focus comes", [](ProbeControl& c, TBitmap&) { SendMessageW(c.Handle(), WM_SETFOCUS, 0, 0); }, 1},
        {"focus goes", [](ProbeControl& c, TBitmap&) { SendMessageW(c.Handle(), WM_KILLFOCUS, 0, 0); }, 1},
        {"mouse in, press, release, leave",
         [](ProbeControl& c, TBitmap&) {
             SendMessageW(c.Handle(), WM_MOUSEMOVE, 0, Position(5, 5));
             SendMessageW(c.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, Position(5, 5));
             SendMessageW(c.Handle(), WM_LBUTTONUP, 0, Position(5, 5));
             SendMessageW(c.Handle(), WM_MOUSELEAVE, 0, 0);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::RecordingSeams seams;
        Log log;
        TBitmap background;
        HiddenProbe control(log);
        control.Handle();
        control.invalidations = 0;
        c.act(control, background);
        EXPECT_EQ(c.expected, control.invalidations);
    }
}

// The first use sizes the control to the widget; only a widget of 0 x 0
// takes the size that the control has already.
TEST(VqCustomControl, TheFirstUseOfTheWidgetSizesOneByTheOther) {
    Log log;
    {
        SCOPED_TRACE("fresh control: it takes the widget's size");
        ProbeControl control(log, nullptr, clRed, 40, 20);
        control.GetWidget();
        EXPECT_EQ((TRect(0, 0, 40, 20)), control.BoundsRect());
        EXPECT_EQ(&control, control.GetWidget()->Host());
    }
    // The control sized to 60 x 25 first.
    const struct {
        const char* name;
        int widgetWidth, widgetHeight;
        int width, height;
    } sizedFirst[] = {
        {"widget of 0 x 0: it takes the control's size", 0, 0, 60, 25},
        {"widget with a size: the control takes the widget's", 40, 20, 40, 20},
    };
    for (const auto& c : sizedFirst) {
        SCOPED_TRACE(c.name);
        ProbeControl control(log, nullptr, clRed, c.widgetWidth, c.widgetHeight);
        control.SetBounds(20, 30, 60, 25);
        ASSERT_FALSE(control.HasWidget());
        control.GetWidget();
        EXPECT_EQ((TRect(20, 30, 20 + c.width, 30 + c.height)), control.BoundsRect());
        EXPECT_EQ(c.width, control.GetWidget()->Width());
        EXPECT_EQ(c.height, control.GetWidget()->Height());
    }
    {
        SCOPED_TRACE("AdjustSizeToWidget follows the widget");
        ProbeControl control(log, nullptr, clRed, 40, 20);
        control.GetWidget()->SetBounds(0, 0, 70, 15);
        control.AdjustSizeToWidget();
        EXPECT_EQ((TRect(0, 0, 70, 15)), control.BoundsRect());
    }
}

// The control frees its root widget first, while its window is still there;
// the background bitmap belongs to whoever set it.
TEST(VqCustomControl, TheDestructorFreesTheWidgetFirstAndNeverTheBackground) {
    class LoggedBitmap : public TBitmap {
    public:
        explicit LoggedBitmap(Log& log) : log_(log) {}
        ~LoggedBitmap() override { log_.push_back("background freed"); }

    private:
        Log& log_;
    };
    Log log;
    auto background = std::make_unique<LoggedBitmap>(log);
    auto* control = new HiddenProbe(log);
    control->SetInputBkgnd(background.get());
    control->Handle();
    control->GetWidget();
    delete control;
    EXPECT_EQ((Log{"widget deleted, window still there"}), log);
    background.reset();
    EXPECT_EQ((Log{"widget deleted, window still there", "background freed"}), log);
}

// ---- The real mouse, once: Wine reports the leave some 400 ms after the
// cursor has gone.

TEST(VqCustomControl, TheRealCursorEntersArmsTrackingAndLeaves) {
    Log log;
    ProbeControl control(log);
    control.SetRepeated(true);
    control.SetBounds(200, 200, 60, 40);
    SetCursorPos(20, 20);
    const HWND window = control.Handle();
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);

    const auto pumpUntil = [&](const std::string& entry) {
        const DWORD end = GetTickCount() + 3000;
        while (GetTickCount() < end) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            for (const std::string& e : log) {
                if (e == entry) return true;
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return false;
    };
    SetCursorPos(230, 220);
    ASSERT_TRUE(pumpUntil("OnMouseEnter")) << "no entry within 3 s";
    TRACKMOUSEEVENT query = {sizeof(query), TME_QUERY, nullptr, 0};
    ASSERT_TRUE(TrackMouseEvent(&query));
    EXPECT_EQ(window, query.hwndTrack);
    EXPECT_EQ(static_cast<DWORD>(TME_LEAVE | TME_HOVER), query.dwFlags & (TME_LEAVE | TME_HOVER));
    EXPECT_EQ(200u, query.dwHoverTime);

    SetCursorPos(20, 20);
    EXPECT_TRUE(pumpUntil("OnMouseLeave")) << "no leave within 3 s";
    EXPECT_FALSE(control.Widget()->Hovered());
}

}  // namespace
