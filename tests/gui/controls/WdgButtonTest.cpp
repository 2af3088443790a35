/*
 * Tests WdgCustomControl's caption layout and text drawing, and WdgButton's painting, mouse state
 * machine, image-driven sizing, copying of owned objects and hit testing. Small doubles make the
 * widget observable: CountingHost turns each Invalidate into a repaint count, RecordingPainter
 * captures every DrawText argument and fakes text measurement, and TextWidget and CountingButton
 * override GetTextPainter to inject or count painters. Painting tests build the expected image
 * with the kit's own painters and compare every pixel. State tests drive the mouse handlers, then
 * call PaintTo before reading State(), because the state is recomputed at paint time.
 */
#include "gui/controls/WdgButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KitTestSupport.h"

namespace {

using kittest::Pixel;
using kittest::PixelAt;
using kittest::Prepare;
using vq::WdgButton;
using vq::WdgCustomControl;

// Shift state with no buttons held, passed to moves and releases.
const TShiftState kNone;
// Shift state reported while the left button is held; presses pass it together with mbLeft.
const TShiftState kLeftHeld{ssLeft};

// A hidden host control whose Invalidate only counts, so a test can tell how many repaints one
// event asked for.
class CountingHost : public TCustomControl {
public:
    CountingHost() : TCustomControl(nullptr) { SetVisible(false); }
    void Invalidate() override { ++repaints; }
    int repaints = 0;
};

// A painter that records what the widget asks of it and measures every text
// as `measuredHeight` pixels high.
class RecordingPainter : public TTextPainter {
public:
    // Keeps only the last call's arguments; the font colour is read from the target's canvas at
    // draw time, which is how the grey font of a disabled widget is observed.
    void DrawText(TBitmap* bitmap, const wchar_t* text, TRect* rect, UINT format, bool alphaTarget,
                  bool alphaBlend) override {
        ++draws;
        drawnRect = *rect;
        drawnFormat = format;
        drawnText = text;
        drawnAlphaTarget = alphaTarget;
        drawnAlphaBlend = alphaBlend;
        fontColor = bitmap->Canvas()->Font()->Color();
    }
    // Fixes the measured width at 10 and the height at measuredHeight below the given top;
    // measures counts calls, so a test can tell whether a wrapped caption was measured at all.
    void CalcRect(TCanvas*, const wchar_t*, TRect* rect, UINT) override {
        ++measures;
        rect->Right = rect->Left + 10;
        rect->Bottom = rect->Top + measuredHeight;
    }

    int measuredHeight = 0;
    int draws = 0;
    int measures = 0;
    TRect drawnRect;
    UINT drawnFormat = 0;
    std::wstring drawnText;
    // These start opposite to the values the widget is expected to pass, so a draw that never set
    // them fails the checks.
    bool drawnAlphaTarget = true;
    bool drawnAlphaBlend = false;
    TColor fontColor = 0;
};

class TextWidget : public WdgCustomControl {
public:
    // Records every state asked for, in order, and hands back the recorder when one is set,
    // otherwise the shared plain painter.
    TTextPainter* GetTextPainter(int state) override {
        states.push_back(state);
        return painter != nullptr ? painter : TTextPainter::Instance();
    }
    RecordingPainter* painter = nullptr;
    std::vector<int> states;
};

// A button that counts the painters it is asked for.
class CountingButton : public WdgButton {
public:
    // Counts the request, then defers to WdgButton's own choice, so painting is unchanged.
    TTextPainter* GetTextPainter(int state) override {
        ++painterRequests;
        return WdgButton::GetTextPainter(state);
    }
    int painterRequests = 0;
};

// A fixed face, height and colour keep rendered captions identical between the widget's paint and
// the expected image.
void SetFont(TFont* font, TColor color) {
    font->SetName(L"Arial");
    font->SetHeight(-16);
    font->SetColor(color);
}

// An opaque 32-bit image of one colour.
void SetImage(TBitmap* image, int width, int height, Pixel value) { Prepare(*image, pf32bit, width, height, value); }

// Sizes are compared first so that PixelAt never reads outside the smaller bitmap; then every
// pixel is compared as a whole value, alpha included.
bool SamePixels(TBitmap& a, TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        return false;
    }
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (PixelAt(a, x, y) != PixelAt(b, x, y)) {
                return false;
            }
        }
    }
    return true;
}

// Counts exact matches of the whole pixel value, so the alpha byte matters: 0xFF303030 does not
// match 0x00303030.
int CountPixels(TBitmap& bitmap, Pixel value) {
    int count = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            count += PixelAt(bitmap, x, y) == value ? 1 : 0;
        }
    }
    return count;
}

// ---- Caption layout: one flag from each setting; a single line is always centred vertically

TEST(WdgCustomControl, DrawTextFlagsCombineAlignmentLayoutAndWordWrap) {
    // Expected flags for each combination. Without word wrap DT_SINGLELINE always comes with
    // DT_VCENTER, even for tlTop, where DT_TOP and DT_LEFT are zero in Win32 and the flags read
    // DT_LEFT | DT_VCENTER | DT_SINGLELINE, and for tlBottom, where DT_BOTTOM is kept as well.
    struct Case {
        TAlignment alignment;
        TTextLayout layout;
        bool wordWrap;
        UINT flags;
    };
    const Case cases[] = {
        {taLeftJustify, tlTop, true, DT_LEFT | DT_TOP | DT_WORDBREAK},
        {taRightJustify, tlCenter, true, DT_RIGHT | DT_VCENTER | DT_WORDBREAK},
        {taCenter, tlBottom, true, DT_CENTER | DT_BOTTOM | DT_WORDBREAK},
        {taCenter, tlCenter, false, DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {taLeftJustify, tlTop, false, DT_LEFT | DT_VCENTER | DT_SINGLELINE},
        {taRightJustify, tlBottom, false, DT_RIGHT | DT_BOTTOM | DT_VCENTER | DT_SINGLELINE},
    };
    for (const Case& c : cases) {
        // The trace shows the enum values as numbers, identifying the failing row.
        SCOPED_TRACE(testing::Message() << c.alignment << " " << c.layout << " " << c.wordWrap);
        TextWidget widget;
        widget.SetAlignment(c.alignment);
        widget.SetLayout(c.layout);
        widget.SetWordWrap(c.wordWrap);
        EXPECT_EQ(c.flags, widget.DrawTextFlags());
    }
}

// A new widget has no margins, so TextRect is the whole client area: bounds 40 x 20 give (0, 0,
// 40, 20).
TEST(WdgCustomControl, StartsCentredOnOneLineWithoutMargins) {
    TextWidget widget;
    widget.SetBounds(0, 0, 40, 20);
    EXPECT_EQ(UINT{DT_CENTER | DT_VCENTER | DT_SINGLELINE}, widget.DrawTextFlags());
    EXPECT_EQ(TRect(0, 0, 40, 20), widget.TextRect());
}

TEST(WdgCustomControl, TextRectIsTheWidgetInsetByTheMargins) {
    TextWidget widget;
    // TextRect is in the widget's own coordinates: the width 100 and height 50 less the margins
    // give left 3, top 4, right 100 - 5 = 95, bottom 50 - 6 = 44.
    widget.SetBounds(30, 40, 100, 50);  // the position does not count
    VqTextMargins margins;
    margins.SetLeft(3);
    margins.SetTop(4);
    margins.SetRight(5);
    margins.SetBottom(6);
    widget.SetTextMargins(&margins);
    EXPECT_EQ(TRect(3, 4, 95, 44), widget.TextRect());
}

// SetTextMargins copies values into the object the widget already owns: the pointer stays the
// same, and later changes to the source do not reach it.
TEST(WdgCustomControl, SetTextMarginsCopiesIntoTheWidgetsOwnObject) {
    TextWidget first;
    TextWidget second;
    VqTextMargins* own = second.TextMargins();
    first.TextMargins()->SetLeft(7);
    second.SetTextMargins(first.TextMargins());  // as b2->TextMargins = b1->TextMargins
    EXPECT_EQ(own, second.TextMargins());
    EXPECT_NE(first.TextMargins(), second.TextMargins());
    EXPECT_EQ(7, second.TextMargins()->Left());
    first.TextMargins()->SetLeft(1);  // the two stay apart
    EXPECT_EQ(7, second.TextMargins()->Left());

    // A null source throws EAssignError and leaves the copied margins as they were.
    EXPECT_THROW(second.SetTextMargins(nullptr), EAssignError);
    EXPECT_EQ(7, second.TextMargins()->Left());
}

// ---- DrawText moves a wrapped caption down by its measured height, truncating half the slack

TEST(WdgCustomControl, WrappedCaptionsAreMovedDownByTheMeasuredSlack) {
    // Bounds 60 x 42 with margins 2, 3, 2, 2 give TextRect (2, 3, 58, 40). For a wrapped caption
    // the slack is 37 minus the measured height. Centred with 10 the slack is 27, half truncates
    // to 13 and the top is 3 + 13 = 16; with 11 it is 26, again 13. Bottom adds the whole 27 for
    // 30. A slack of zero or less leaves the top at 3. Top layout and single lines are never
    // measured.
    struct Case {
        const char* name;
        TTextLayout layout;
        bool wordWrap;
        int measuredHeight;
        int measures;
        int top;  // of the drawn rectangle; the rest stays TextRect's
    };
    // TextRect is (2, 3, 58, 40): 37 pixels high.
    const Case cases[] = {
        {"top: not measured", tlTop, true, 10, 0, 3},
        {"centre: half of 27 is 13", tlCenter, true, 10, 1, 16},
        {"centre: half of 26", tlCenter, true, 11, 1, 16},
        {"bottom: the whole slack", tlBottom, true, 10, 1, 30},
        {"as high as the rectangle", tlCenter, true, 37, 1, 3},
        {"taller than the rectangle: not moved", tlBottom, true, 50, 1, 3},
        {"one line: left to the flags", tlBottom, false, 10, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPainter painter;
        painter.measuredHeight = c.measuredHeight;
        TextWidget widget;
        widget.painter = &painter;
        widget.SetBounds(0, 0, 60, 42);
        widget.TextMargins()->SetLeft(2);
        widget.TextMargins()->SetTop(3);
        widget.TextMargins()->SetRight(2);
        widget.TextMargins()->SetBottom(2);
        widget.SetLayout(c.layout);
        widget.SetWordWrap(c.wordWrap);
        widget.SetCaption(L"a caption");
        TBitmap target;
        Prepare(target, pf32bit, 60, 42, 0);
        // DrawText is expected to ask for the painter of exactly the state it is given, once, and
        // to pass the flags of DrawTextFlags with alphaTarget false and alphaBlend true.
        widget.DrawText(&target, 2);

        EXPECT_EQ(c.measures, painter.measures);
        ASSERT_EQ(1, painter.draws);
        EXPECT_EQ(TRect(2, c.top, 58, 40), painter.drawnRect);
        EXPECT_EQ(widget.DrawTextFlags(), painter.drawnFormat);
        EXPECT_EQ(L"a caption", painter.drawnText);
        EXPECT_FALSE(painter.drawnAlphaTarget);
        EXPECT_TRUE(painter.drawnAlphaBlend);
        EXPECT_EQ(std::vector<int>{2}, widget.states);
    }
}

// A disabled widget sets the target's font colour to clGrayText before calling its painter; an
// enabled one leaves the caller's red.
TEST(WdgCustomControl, ADisabledWidgetHandsItsPainterAGreyFont) {
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        RecordingPainter painter;
        TextWidget widget;
        widget.painter = &painter;
        widget.SetBounds(0, 0, 30, 10);
        widget.SetCaption(L"x");
        widget.SetEnabled(enabled);
        TBitmap target;
        Prepare(target, pf32bit, 30, 10, 0);
        target.Canvas()->Font()->SetColor(clRed);
        widget.DrawText(&target, 0);
        EXPECT_EQ(enabled ? clRed : clGrayText, painter.fontColor);
    }
}

// Uses the real shared painter: a disabled caption must come out in clGrayText pixels and never in
// the target font's red.
TEST(WdgCustomControl, ThePlainPainterShowsADisabledCaptionInGreyText) {
    TextWidget widget;  // the shared plain painter draws with the target's font
    widget.SetBounds(0, 0, 60, 30);
    widget.SetCaption(L"WWW");
    widget.SetEnabled(false);
    TBitmap target;
    Prepare(target, pf32bit, 60, 30, 0xFF000000);
    SetFont(target.Canvas()->Font(), clRed);
    widget.DrawText(&target, 3);

    const TColor grey = ColorToRGB(clGrayText);
    // TColor holds red in its low byte while a pixel holds it in bits 16 to 23, so the channels
    // are rearranged; alpha is masked off below because the painter may write it.
    const Pixel greyPixel = (GetRValue(grey) << 16) | (GetGValue(grey) << 8) | GetBValue(grey);
    int greyCount = 0;
    int red = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 60; ++x) {
            const Pixel p = PixelAt(target, x, y) & 0xFFFFFF;
            greyCount += p == greyPixel ? 1 : 0;
            red += p == 0xFF0000 ? 1 : 0;
        }
    }
    // More than 10 grey pixels allows for antialiased edges, which take other shades.
    EXPECT_GT(greyCount, 10);
    EXPECT_EQ(0, red);
}

// ---- Painting: the state image with the caption, compared with the kit's painters

class WdgButtonPaint : public testing::Test {
protected:
    // Each state image gets its own colour, so painting the wrong one shows. Only the Raised
    // effect gets a full font; the Disabled effect gets only a colour, 0x303030, which the
    // disabled-caption test looks for.
    void SetUp() override {
        SetImage(button.Appearance()->Raised(), 60, 24, 0xFF204060);
        SetImage(button.Appearance()->Sunken(), 60, 24, 0xFF602040);
        SetImage(button.Appearance()->Hovered(), 60, 24, 0xFF406020);
        SetImage(button.Appearance()->Disabled(), 60, 24, 0xFF808080);
        SetFont(button.TextEffect()->Raised()->Font(), 0xE0E0E0);
        button.TextEffect()->Disabled()->Font()->SetColor(0x303030);
        button.SetCaption(L"OK");
    }

    // What the kit's own painters give: the caption drawn on a copy of the
    // state image, which is then blended in by the widget's DrawImage.
    void Expected(TBitmap& target, int state) {
        // The face is a copy, so drawing the caption does not alter the appearance's image.
        TBitmap face;
        face.Assign(button.Appearance()->GetStateImage(state));
        TRect rect = button.TextRect();
        button.TextEffect()->GetPainter(state)->DrawText(&face, button.Caption().c_str(), &rect,
                                                          button.DrawTextFlags(), false, true);
        // A fresh default button is used only for its DrawImage; PaintTo is expected to give the
        // same pixels.
        WdgButton blender;
        blender.DrawImage(&target, TPoint(0, 0), &face);
    }

    WdgButton button;
};

// States are numbered 0 normal, 1 pressed, 2 hovered, 3 disabled; hovering takes a move, pressing
// a move then a left press.
TEST_F(WdgButtonPaint, EachStateShowsItsImageAndCaptionAsThePaintersDrawThem) {
    struct Case {
        const char* name;
        void (*drive)(WdgButton&);
        int state;
    };
    const Case cases[] = {
        {"normal", [](WdgButton&) {}, 0},
        {"hovered", [](WdgButton& b) { b.HandleMouseMove(kNone, 5, 5); }, 2},
        {"pressed",
         [](WdgButton& b) {
             b.HandleMouseMove(kNone, 5, 5);
             b.HandleMouseDown(mbLeft, kLeftHeld, 5, 5);
         },
         1},
        {"disabled", [](WdgButton& b) { b.SetEnabled(false); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an enabled, unhovered, released button, so no hover or press
        // carries over from the case before.
        button.SetEnabled(true);
        button.HandleMouseLeave();
        button.HandleMouseUp(mbLeft, kNone, 5, 5);
        c.drive(button);
        TBitmap painted;
        Prepare(painted, pf32bit, 60, 24, 0xFF000000);
        button.PaintTo(&painted);
        EXPECT_EQ(c.state, button.State());

        TBitmap expected;
        Prepare(expected, pf32bit, 60, 24, 0xFF000000);
        Expected(expected, c.state);
        EXPECT_TRUE(SamePixels(expected, painted));
        // The caption is there: the face is not the bare image.
        const Pixel bare = PixelAt(*button.Appearance()->GetStateImage(c.state), 0, 0);
        EXPECT_LT(CountPixels(painted, bare), 60 * 24 - 10);
    }
}

// The widget first sets its grey font, then the Disabled effect applies its own, so caption pixels
// take 0x303030 and none are clGrayText.
TEST_F(WdgButtonPaint, TheDisabledCaptionTakesTheDisabledEffectsColourNotGreyText) {
    button.SetEnabled(false);
    TBitmap painted;
    Prepare(painted, pf32bit, 60, 24, 0xFF000000);
    button.PaintTo(&painted);
    // The effect puts its own font on the image after the widget's grey one.
    EXPECT_GT(CountPixels(painted, 0xFF303030), 5);
    const TColor grey = ColorToRGB(clGrayText);
    EXPECT_EQ(0, CountPixels(painted, 0xFF000000 | (GetRValue(grey) << 16) | (GetGValue(grey) << 8) |
                                          GetBValue(grey)));
}

// After PaintTo every pixel of the Raised image still holds 0x80FFFFFF, so premultiplying for
// vafDefined must work on a copy.
TEST_F(WdgButtonPaint, PaintingLeavesTheAppearancesImagesUntouched) {
    // A half-transparent image that DrawImage premultiplies on its copy.
    SetImage(button.Appearance()->Raised(), 60, 24, 0x80FFFFFF);
    button.SetAlphaFormat(vafDefined);
    TBitmap painted;
    Prepare(painted, pf32bit, 60, 24, 0xFF000000);
    button.PaintTo(&painted);
    EXPECT_EQ(60 * 24, CountPixels(*button.Appearance()->Raised(), 0x80FFFFFF));
}

// With only Raised set, every state falls back to that image. With no caption, all 20 * 10 pixels
// keep its colour. State 3 is reached by disabling, 2 by a move and 1 by a move then a press.
TEST_F(WdgButtonPaint, AnImageAtRaisedAloneShowsInEveryState) {
    WdgButton only;
    SetImage(only.Appearance()->Raised(), 20, 10, 0xFF123456);
    for (const int state : {0, 1, 2, 3}) {
        SCOPED_TRACE(state);
        only.SetEnabled(true);
        only.HandleMouseLeave();
        only.HandleMouseUp(mbLeft, kNone, 1, 1);
        only.SetEnabled(state != 3);
        if (state == 1 || state == 2) only.HandleMouseMove(kNone, 1, 1);
        if (state == 1) only.HandleMouseDown(mbLeft, kLeftHeld, 1, 1);
        TBitmap painted;
        Prepare(painted, pf32bit, 20, 10, 0xFF000000);
        only.PaintTo(&painted);
        EXPECT_EQ(state, only.State());
        EXPECT_EQ(20 * 10, CountPixels(painted, 0xFF123456));
    }
}

// With an empty caption, text drawing is skipped before any painter is requested; once a caption
// is set, each paint requests one painter.
TEST(WdgButton, AnEmptyCaptionConsultsNoPainter) {
    CountingButton button;
    SetImage(button.Appearance()->Raised(), 20, 10, 0xFF123456);
    TBitmap painted;
    Prepare(painted, pf32bit, 20, 10, 0xFF000000);
    button.PaintTo(&painted);
    EXPECT_EQ(0, button.painterRequests);
    button.SetCaption(L"A");
    button.PaintTo(&painted);
    EXPECT_EQ(1, button.painterRequests);
}

// Without any image nothing is drawn, caption included: the target keeps its fill at all 20 * 10
// pixels.
TEST(WdgButton, AButtonWithoutImagesPaintsNothingAndDoesNotFail) {
    CountingButton button;
    button.SetBounds(0, 0, 20, 10);
    button.SetCaption(L"A");
    TBitmap painted;
    Prepare(painted, pf32bit, 20, 10, 0xFF010203);
    button.PaintTo(&painted);
    EXPECT_EQ(20 * 10, CountPixels(painted, 0xFF010203));
}

// ---- State machine: Pressed follows the table; the state is recomputed at each paint

TEST(WdgButton, APassOverTheButtonRepaintsAtEachChangeOfState) {
    // The host's Invalidate count shows which events asked for a repaint.
    CountingHost host;
    WdgButton button;
    button.SetHost(&host);
    SetImage(button.Appearance()->Raised(), 40, 20, 0xFF000000);
    TBitmap target;
    Prepare(target, pf32bit, 40, 20, 0);

    struct Step {
        const char* name;
        void (*event)(WdgButton&);
        int repaints;
        bool pressed;
        int state;  // after the next paint
    };
    // Each step gives the repaints the event caused, IsPressed right after it, and State after the
    // next paint. A leave while pressed keeps the press but paints normal. A right press during a
    // left one cancels the press. A right press or release with nothing pressed changes nothing.
    // Disabling clears the press, and re-enabling gives hovered, not pressed.
    const Step steps[] = {
        {"first move", [](WdgButton& b) { b.HandleMouseMove(kNone, 5, 5); }, 1, false, 2},
        {"second move", [](WdgButton& b) { b.HandleMouseMove(kNone, 6, 5); }, 0, false, 2},
        {"left press", [](WdgButton& b) { b.HandleMouseDown(mbLeft, kLeftHeld, 6, 5); }, 1, true, 1},
        {"move while pressed", [](WdgButton& b) { b.HandleMouseMove(kLeftHeld, 7, 5); }, 0, true, 1},
        {"left release", [](WdgButton& b) { b.HandleMouseUp(mbLeft, kNone, 7, 5); }, 1, false, 2},
        {"leave", [](WdgButton& b) { b.HandleMouseLeave(); }, 1, false, 0},
        {"back and press", [](WdgButton& b) {
             b.HandleMouseMove(kNone, 5, 5);
             b.HandleMouseDown(mbLeft, kLeftHeld, 5, 5);
         }, 2, true, 1},
        {"leave while pressed", [](WdgButton& b) { b.HandleMouseLeave(); }, 1, true, 0},
        {"back with the button down", [](WdgButton& b) { b.HandleMouseMove(kLeftHeld, 5, 5); }, 1, true, 1},
        {"right press during the left one",
         [](WdgButton& b) { b.HandleMouseDown(mbRight, TShiftState{ssLeft, ssRight}, 5, 5); }, 1, false, 2},
        {"right press without a left one",
         [](WdgButton& b) { b.HandleMouseDown(mbRight, TShiftState{ssRight}, 5, 5); }, 0, false, 2},
        {"release of nothing", [](WdgButton& b) { b.HandleMouseUp(mbRight, kNone, 5, 5); }, 0, false, 2},
        {"second left press", [](WdgButton& b) { b.HandleMouseDown(mbLeft, kLeftHeld, 5, 5); }, 1, true, 1},
        {"disabled during the press", [](WdgButton& b) { b.SetEnabled(false); }, 1, false, 3},
        {"enabled again: hovered, never pressed", [](WdgButton& b) { b.SetEnabled(true); }, 1, false, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        host.repaints = 0;
        step.event(button);
        EXPECT_EQ(step.repaints, host.repaints);
        EXPECT_EQ(step.pressed, button.IsPressed());
        // State is only recomputed here, at paint time, so it is checked after PaintTo.
        button.PaintTo(&target);
        EXPECT_EQ(step.state, button.State());
    }
}

// No paint has run after the move, so State is still 0. The leave requests no repaint, yet the
// hover flag is still cleared.
TEST(WdgButton, ALeaveResetsAStateThatWasNotPaintedYet) {
    CountingHost host;
    WdgButton button;
    button.SetHost(&host);
    button.SetBounds(0, 0, 10, 10);
    button.HandleMouseMove(kNone, 1, 1);
    host.repaints = 0;
    button.HandleMouseLeave();  // State is still 0: nothing to repaint
    EXPECT_EQ(0, host.repaints);
    EXPECT_FALSE(button.IsHovered());
}

// ---- Images: a new Raised image sizes the widget; the other images change nothing

TEST(WdgButton, ANewRaisedImageSizesTheWidgetAndTheOthersDoNot) {
    // Setting a Raised image sizes the widget to it and fires OnResize at least once.
    CountingHost host;
    WdgButton button;
    button.SetHost(&host);
    int resizes = 0;
    button.OnResize = [&resizes](vq::VqWidget*) { ++resizes; };

    TBitmap image;
    SetImage(&image, 30, 20, 0xFF000000);
    button.Appearance()->SetRaised(&image);
    EXPECT_EQ(30, button.Width());
    EXPECT_EQ(20, button.Height());
    EXPECT_GE(resizes, 1);

    // Drawing into the Raised image directly, without a setter, also resizes the widget, to 44 x
    // 12.
    SetImage(button.Appearance()->Raised(), 44, 12, 0xFF000000);  // drawn into directly
    EXPECT_EQ(44, button.Width());
    EXPECT_EQ(12, button.Height());

    host.repaints = 0;
    resizes = 0;
    // A 70 x 70 image as Hovered and Disabled changes neither the size nor the repaint or resize
    // counts.
    SetImage(&image, 70, 70, 0xFF000000);
    button.Appearance()->SetHovered(&image);
    button.Appearance()->SetDisabled(&image);
    EXPECT_EQ(44, button.Width());
    EXPECT_EQ(0, resizes);
    EXPECT_EQ(0, host.repaints);
}

// SetAppearance and SetTextEffect copy into the objects the widget already owns, so the pointers
// stay the same.
TEST(WdgButton, SetAppearanceAndSetTextEffectCopyIntoTheWidgetsOwnObjects) {
    WdgButton source;
    SetImage(source.Appearance()->Raised(), 25, 15, 0xFF00FF00);
    source.TextEffect()->Raised()->Font()->SetColor(0x00ABCDEF);

    WdgButton button;
    VqButtonAppearance* appearance = button.Appearance();
    VqButtonOuterGlowTextEffect* effect = button.TextEffect();
    button.SetAppearance(source.Appearance());
    button.SetTextEffect(source.TextEffect());
    EXPECT_EQ(appearance, button.Appearance());
    EXPECT_EQ(effect, button.TextEffect());
    EXPECT_EQ(25, button.Appearance()->Raised()->Width());
    EXPECT_EQ(TColor{0x00ABCDEF}, button.TextEffect()->Raised()->Font()->Color());
    // Still bound to the widget: the copied Raised image sized it.
    EXPECT_EQ(25, button.Width());
    EXPECT_EQ(15, button.Height());

    // Null sources throw EAssignError and leave the copied content in place.
    EXPECT_THROW(button.SetAppearance(nullptr), EAssignError);
    EXPECT_THROW(button.SetTextEffect(nullptr), EAssignError);
    EXPECT_EQ(25, button.Appearance()->Raised()->Width());
}

// ---- Hit test: rectangle, then the state image's alpha above the limit

TEST(WdgButton, HitTestReadsTheStateImagesAlphaOnlyWhenAskedTo) {
    // The widget covers x 5 to 16 and y 7 to 16 in the parent. Point (5, 7) maps to image pixel
    // (0, 0), whose alpha equals the limit 40 and misses, since a hit needs more. (6, 7) maps to
    // (1, 0) with 41 and hits. (12, 12) is image pixel (7, 5), the last. (13, 8) and (6, 13) fall
    // inside the widget but outside the 8 x 6 image and miss. With transparent hit only the widget
    // rectangle counts. A 24-bit image has no alpha, so any pixel inside the image hits.
    struct Case {
        const char* name;
        bool transparentHit;
        TPixelFormat format;
        int x, y;  // in the parent's coordinates; the widget is at (5, 7), 12 x 10
        bool hit;
    };
    // The image is 8 x 6: alpha 40 at (0, 0), 41 at (1, 0), 255 elsewhere.
    const Case cases[] = {
        {"alpha equal to the limit", false, pf32bit, 5, 7, false},
        {"alpha above the limit", false, pf32bit, 6, 7, true},
        {"opaque, last pixel", false, pf32bit, 12, 12, true},
        {"in the widget, right of the image", false, pf32bit, 13, 8, false},
        {"in the widget, below the image", false, pf32bit, 6, 13, false},
        {"outside the widget", false, pf32bit, 4, 7, false},
        {"transparent hit: the rectangle alone", true, pf32bit, 5, 7, true},
        {"transparent hit outside the image", true, pf32bit, 16, 16, true},
        {"transparent hit outside the widget", true, pf32bit, 17, 7, false},
        {"24-bit image: no alpha, a hit", false, pf24bit, 5, 7, true},
        {"24-bit image, last pixel", false, pf24bit, 12, 12, true},
        {"24-bit image, below it", false, pf24bit, 12, 13, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WdgButton button;
        TBitmap* image = button.Appearance()->Raised();
        Prepare(*image, pf32bit, 8, 6, 0xFF000000);
        kittest::SetPixelAt(*image, 0, 0, 0x28000000);
        kittest::SetPixelAt(*image, 1, 0, 0x29000000);
        // Alpha is written first; switching to 24-bit then drops it.
        image->SetPixelFormat(c.format);
        button.SetBounds(5, 7, 12, 10);
        button.SetTransparentHit(c.transparentHit);
        ASSERT_EQ(40, button.HitAlphaLimit());
        EXPECT_EQ(c.hit, button.HitTest(c.x, c.y));
    }
}

// With the alpha test on and no image there is no pixel to read, so even points inside the
// rectangle miss.
TEST(WdgButton, WithoutAnyImageTheAlphaHitTestMissesEverywhere) {
    WdgButton button;
    button.SetBounds(0, 0, 10, 10);
    button.SetTransparentHit(false);
    EXPECT_FALSE(button.HitTest(0, 0));
    EXPECT_FALSE(button.HitTest(9, 9));
}

// Raised is fully transparent and Hovered opaque. Before any paint the hit test reads Raised and
// misses; after a move and a paint, State is 2 and the Hovered image makes the same point a hit.
TEST(WdgButton, TheHitTestUsesTheImageOfTheStateLastPainted) {
    WdgButton button;
    Prepare(*button.Appearance()->Raised(), pf32bit, 10, 10, 0x00000000);
    Prepare(*button.Appearance()->Hovered(), pf32bit, 10, 10, 0xFF000000);
    button.SetTransparentHit(false);
    EXPECT_FALSE(button.HitTest(3, 3));
    button.HandleMouseMove(kNone, 3, 3);
    TBitmap target;
    Prepare(target, pf32bit, 10, 10, 0);
    button.PaintTo(&target);
    ASSERT_EQ(2, button.State());
    EXPECT_TRUE(button.HitTest(3, 3));
}

}  // namespace
