/*
 * Exercises TLabel's sizing and painting and compares the results with direct DrawTextW calls.
 * Measure gives the reference size from a scratch bitmap that carries the label's font.
 * RecordingLabel logs every DoDrawText request and every AdjustBounds call, and can fake the
 * measured height so Paint's vertical offset can be checked without depending on real glyphs.
 * SameArea compares a painted bitmap with a reference one pixel by pixel. The tests cover the
 * defaults, auto-size, which setters cause a resize, ellipsis flags, layout offsets, and fill and
 * text colours.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BitmapProbe.h"
#include "platform/Handles.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// Gives the label and the reference measure the same font so their sizes agree. The color
// parameter exists only so the paint tests can choose the text colour.
void SetArial(TFont* font, TColor color = 0x00202020) {
    font->SetName(L"Arial");
    font->SetHeight(15);
    font->SetColor(color);
}

// What DrawTextW measures for the text with the font and flags.
TRect Measure(TFont* font, const std::wstring& text, UINT flags, int width = 0) {
    TBitmap scratch;
    scratch.Canvas()->Font()->Assign(font);
    // With a width of 0 and no DT_WORDBREAK, DT_CALCRECT widens the rect to fit the text. With
    // DT_WORDBREAK, the given width limits each line and only the height grows.
    RECT area = {0, 0, width, 0};
    DrawTextW(scratch.Canvas()->Handle(), text.c_str(), -1, &area, flags | DT_CALCRECT);
    return TRect(area);
}

// A label that records what it asks of DoDrawText and measures every text
// `measuredHeight` high (when set).
class RecordingLabel : public TLabel {
public:
    struct Call {
        TRect rect;
        UINT flags;
    };

    explicit RecordingLabel(TComponent* owner = nullptr) : TLabel(owner) {}
    // Every call is logged first. When measuredHeight is 0 or more, a measuring call gets a rect
    // 30 wide and measuredHeight tall, and nothing is drawn. Drawing calls, and every call while
    // measuredHeight is -1, go on to TLabel's own DoDrawText.
    void DoDrawText(TRect& rect, int flags) override {
        calls.push_back(Call{rect, static_cast<UINT>(flags)});
        if (measuredHeight >= 0 && (flags & DT_CALCRECT) != 0) {
            rect.Right = rect.Left + 30;
            rect.Bottom = rect.Top + measuredHeight;
            return;
        }
        TLabel::DoDrawText(rect, flags);
    }
    void AdjustBounds() override {
        ++adjustments;
        TLabel::AdjustBounds();
    }
    // Sets or clears csReading so a test can act as if the label were being read from a form.
    void SetReading(bool reading) {
        if (reading) {
            IncludeComponentState(csReading);
        } else {
            ExcludeComponentState(csReading);
        }
    }

    int measuredHeight = -1;
    int adjustments = 0;
    std::vector<Call> calls;
};

// Returns true only when every pixel over a's area matches b and the two bitmaps have the same
// width and height.
bool SameArea(TBitmap& a, TBitmap& b) {
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (probe::Get(a, x, y) != probe::Get(b, x, y)) {
                return false;
            }
        }
    }
    return a.Width() == b.Width() && a.Height() == b.Height();
}

// ---- A new label: auto-sized, left, top, one line, prefixes shown, opaque

TEST(TLabel, StartsWithThePlatformsSettings) {
    TLabel label(nullptr);
    EXPECT_EQ(TRect(0, 0, 65, 17), label.BoundsRect());
    EXPECT_TRUE(label.AutoSize());
    EXPECT_EQ(taLeftJustify, label.Alignment());
    EXPECT_EQ(tlTop, label.Layout());
    EXPECT_FALSE(label.WordWrap());
    EXPECT_TRUE(label.ShowAccelChar());
    EXPECT_EQ(epNone, label.EllipsisPosition());
    EXPECT_FALSE(label.Transparent());
    // Only a transparent label drops csOpaque from its ControlStyle.
    EXPECT_TRUE(label.ControlStyle().Contains(csOpaque));
    label.SetTransparent(true);
    EXPECT_FALSE(label.ControlStyle().Contains(csOpaque));
}

// ---- Automatic sizing measures the label text with the label's flags

TEST(TLabel, AutoSizeTakesTheMeasuredSizeOfTheText) {
    struct Case {
        const char* name;
        const wchar_t* text;
        bool showAccelChar;
        UINT flags;  // of the reference measure
    };
    // The reference flags encode the prefix rule. With ShowAccelChar on, the & is a prefix that
    // takes no width. With it off, DT_NOPREFIX measures the ampersand as an ordinary character.
    const Case cases[] = {
        {"plain", L"Destination folder:", true, DT_EXPANDTABS},
        {"a prefix takes no room", L"C:\\R&D", true, DT_EXPANDTABS},
        {"data keeps its ampersand", L"C:\\R&D", false, DT_EXPANDTABS | DT_NOPREFIX},
        {"tabs expanded", L"a\tb", true, DT_EXPANDTABS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLabel label(nullptr);
        SetArial(label.Font());
        label.SetLeft(7);
        label.SetTop(9);
        label.SetShowAccelChar(c.showAccelChar);
        label.SetCaption(c.text);
        // The label sits at (7,9), and auto-size must keep Left and Top while setting only Width
        // and Height to the measured text size.
        const TRect expected = Measure(label.Font(), c.text, c.flags);
        EXPECT_EQ(TRect(7, 9, 7 + expected.Width(), 9 + expected.Height()), label.BoundsRect());
    }
    // With the default font, R&D without prefixes shows the ampersand, so it comes out wider than
    // the prefixed form.
    TLabel shown(nullptr);
    TLabel data(nullptr);
    data.SetShowAccelChar(false);
    shown.SetCaption(L"R&D");
    data.SetCaption(L"R&D");
    EXPECT_GT(data.Width(), shown.Width());
}

// An empty caption (or a lone prefix) is one line of the font high, so a
// label made empty and then cut to a width (the status line) shows the
// text it gets later.
TEST(TLabel, AnEmptyCaptionMeasuresAsOneLineOfItsFont) {
    TLabel reference(nullptr);
    SetArial(reference.Font());
    const int lineHeight = Measure(reference.Font(), L"Ag", DT_EXPANDTABS).Height();
    ASSERT_GT(lineHeight, 0);
    const struct {
        const char* name;
        const wchar_t* text;
        bool showAccelChar;
    } cases[] = {
        {"empty", L"", true},
        {"empty, prefixes off", L"", false},
        {"a lone prefix", L"&", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLabel label(nullptr);
        label.SetShowAccelChar(c.showAccelChar);
        // Setting "x" first makes the later caption a real change, so it is measured and not
        // skipped as unchanged.
        label.SetCaption(L"x");
        label.SetCaption(c.text);
        // The font is set after the caption, so a font change alone must remeasure the label to
        // one Arial line.
        SetArial(label.Font());
        EXPECT_EQ(lineHeight, label.Height());
        EXPECT_GT(label.Width(), 0);
    }
    // Arial is set while AutoSize is still on, so the empty caption is sized to one line. Choosing
    // an ellipsis then turns AutoSize off, so the later width of 270 stands and the height stays
    // at one line.
    TLabel status(nullptr);
    SetArial(status.Font());
    status.SetEllipsisPosition(epEndEllipsis);
    status.SetWidth(270);
    EXPECT_EQ(270, status.Width());
    EXPECT_EQ(lineHeight, status.Height());
}

TEST(TLabel, AdjustBoundsMeasuresWithTheWordWrapAndPrefixFlags) {
    struct Case {
        bool wordWrap;
        bool showAccelChar;
        UINT flags;
    };
    const Case cases[] = {
        {false, true, DT_EXPANDTABS | DT_CALCRECT},
        {true, true, DT_EXPANDTABS | DT_CALCRECT | DT_WORDBREAK},
        {false, false, DT_EXPANDTABS | DT_CALCRECT | DT_NOPREFIX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wordWrap << c.showAccelChar);
        RecordingLabel label;
        label.SetWordWrap(c.wordWrap);
        label.SetShowAccelChar(c.showAccelChar);
        label.SetAlignment(taRightJustify);  // alignment does not count when measuring
        // Discards the calls made by the setters so that only AdjustBounds' own measure is
        // counted.
        label.calls.clear();
        label.AdjustBounds();
        ASSERT_EQ(1u, label.calls.size());
        // Exactly one measuring call is expected, and its flags carry no alignment bit even though
        // the label is right-justified.
        EXPECT_EQ(c.flags, label.calls[0].flags);
    }
}

TEST(TLabel, AWrappedLabelIsMeasuredAtItsWidth) {
    TLabel label(nullptr);
    SetArial(label.Font());
    label.SetWordWrap(true);
    // AutoSize stays off while the bounds and caption are set, so the width of 60 stands. Turning
    // it back on then measures at width 60 with DT_WORDBREAK.
    label.SetAutoSize(false);
    label.SetBounds(0, 0, 60, 10);
    label.SetCaption(L"one two three four five six");
    label.SetAutoSize(true);
    const TRect expected =
        Measure(label.Font(), L"one two three four five six", DT_EXPANDTABS | DT_WORDBREAK, 60);
    EXPECT_EQ(expected.Height(), label.Height());
    // The label ends up taller than a single line, which shows the caption really wrapped.
    EXPECT_GT(label.Height(), Measure(label.Font(), L"one", DT_EXPANDTABS).Height());
}

// One label runs through the steps in order, so "same caption" repeats the previous step's "abc"
// and must not resize. Alignment and layout only move the drawn text, so they cause no resize
// either.
TEST(TLabel, WhatResizesTheLabelAndWhatDoesNot) {
    struct Step {
        const char* name;
        void (*change)(RecordingLabel&);
        int adjustments;
    };
    const Step steps[] = {
        {"new caption", [](RecordingLabel& l) { l.SetCaption(L"abc"); }, 1},
        {"same caption", [](RecordingLabel& l) { l.SetCaption(L"abc"); }, 0},
        {"font", [](RecordingLabel& l) { l.Font()->SetHeight(20); }, 1},
        {"word wrap", [](RecordingLabel& l) { l.SetWordWrap(true); }, 1},
        {"prefixes", [](RecordingLabel& l) { l.SetShowAccelChar(false); }, 1},
        {"alignment", [](RecordingLabel& l) { l.SetAlignment(taCenter); }, 0},
        {"layout", [](RecordingLabel& l) { l.SetLayout(tlBottom); }, 0},
    };
    RecordingLabel label;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        label.adjustments = 0;
        step.change(label);
        EXPECT_EQ(step.adjustments, label.adjustments);
    }
}

// One label measured after each of a run of changes (it keeps its measuring
// DC between them) takes the size a fresh measure with its settings gives,
// and gives that DC back when it goes.
TEST(TLabel, MeasuredAgainAfterEachChangeItSizesAsAFreshMeasure) {
    struct Step {
        const char* name;
        void (*change)(TLabel&);
    };
    const Step steps[] = {
        {"caption", [](TLabel& l) { l.SetCaption(L"Requirement space:"); }},
        {"taller font", [](TLabel& l) { l.Font()->SetHeight(24); }},
        {"other face", [](TLabel& l) { l.Font()->SetName(L"Courier New"); }},
        {"character height", [](TLabel& l) { l.Font()->SetHeight(-11); }},
        {"shorter caption", [](TLabel& l) { l.SetCaption(L"0MB"); }},
        {"back to a small font", [](TLabel& l) { SetArial(l.Font()); }},
    };
    // Counts live memory DCs before the label exists, so the check after its scope shows that the
    // label's measuring DC was released.
    const long dcsBefore = platform::handles::LiveCount(platform::handles::Kind::memoryDC);
    {
        TLabel label(nullptr);
        label.SetLeft(3);
        label.SetTop(4);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.change(label);
            // Each expected size comes from a fresh measure, so a font left stale in the label's
            // kept DC would show up as a mismatch.
            const TRect expected = Measure(label.Font(), label.Caption(), DT_EXPANDTABS);
            EXPECT_EQ(TRect(3, 4, 3 + expected.Width(), 4 + expected.Height()), label.BoundsRect());
        }
    }
    EXPECT_EQ(dcsBefore, platform::handles::LiveCount(platform::handles::Kind::memoryDC));
}

TEST(TLabel, NeitherWithoutAutoSizeNorWhileReadingIsTheLabelResized) {
    RecordingLabel fixed;
    fixed.SetAutoSize(false);
    fixed.SetBounds(1, 2, 33, 44);
    // With AutoSize off, the bounds (1,2,33,44) stay as set, giving a right edge of 34 and a
    // bottom edge of 46.
    fixed.SetCaption(L"a much longer caption than the label");
    EXPECT_EQ(TRect(1, 2, 34, 46), fixed.BoundsRect());

    RecordingLabel read;
    read.SetBounds(1, 2, 33, 44);
    // While csReading is set, SetCaption neither measures (no DoDrawText call) nor resizes, even
    // though AutoSize is on.
    read.SetReading(true);
    read.calls.clear();
    read.SetCaption(L"read from a form");
    EXPECT_TRUE(read.calls.empty());
    EXPECT_EQ(TRect(1, 2, 34, 46), read.BoundsRect());
}

TEST(TLabel, AnEllipsisKeepsTheWidthTheLabelWasGiven) {
    TLabel status(nullptr);
    SetArial(status.Font());
    status.SetEllipsisPosition(epEndEllipsis);
    // Choosing an ellipsis turns AutoSize off, so the 50 by 15 size survives a long caption.
    EXPECT_FALSE(status.AutoSize());
    status.SetWidth(50);
    status.SetHeight(15);
    status.SetCaption(L"Installing a rather long application name");
    EXPECT_EQ(50, status.Width());
    EXPECT_EQ(15, status.Height());
}

TEST(TLabel, EllipsisFlags) {
    // Each ellipsis position maps to exactly one DT_ flag, and epNone maps to 0.
    EXPECT_EQ(0u, TCustomLabel::EllipsisFlag(epNone));
    EXPECT_EQ(UINT{DT_PATH_ELLIPSIS}, TCustomLabel::EllipsisFlag(epPathEllipsis));
    EXPECT_EQ(UINT{DT_END_ELLIPSIS}, TCustomLabel::EllipsisFlag(epEndEllipsis));
    EXPECT_EQ(UINT{DT_WORD_ELLIPSIS}, TCustomLabel::EllipsisFlag(epWordEllipsis));
}

// ---- Paint: vertical layout by the measured height, half of it truncated for tlCenter

TEST(TLabel, PaintMovesTheTextDownByTheFreeHeight) {
    struct Case {
        const char* name;
        TTextLayout layout;
        int measured;
        int top;
    };
    // The label is 40 high, so the free height is 40 minus the measured height. tlCenter moves the
    // text by half the free height, using integer division that truncates toward zero: 26/2 = 13,
    // 25/2 = 12 and -5/2 = -2. tlBottom moves it by the whole free height, for example 40-45 = -5.
    // The draw rect keeps its height of 40 and is only shifted.
    const Case cases[] = {
        {"top: not measured", tlTop, 14, 0},
        {"centre: 26 free", tlCenter, 14, 13},
        {"centre: 25 free, truncated", tlCenter, 15, 12},
        {"bottom", tlBottom, 14, 26},
        {"centre: taller text moves up, truncated toward zero", tlCenter, 45, -2},
        {"bottom: taller text", tlBottom, 45, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLabel label;
        label.SetAutoSize(false);
        label.SetBounds(0, 0, 80, 40);
        label.SetCaption(L"x");
        label.SetLayout(c.layout);
        label.SetAlignment(taCenter);
        // The fake height only affects DT_CALCRECT calls, which Paint makes only for layouts other
        // than tlTop.
        label.measuredHeight = c.measured;
        label.calls.clear();
        auto target = probe::MakeBitmap(80, 40, pf32bit);
        label.PaintOn(target->Canvas()->Handle());

        const RecordingLabel::Call& draw = label.calls.back();
        // A top layout draws without measuring first. Every other layout measures once and then
        // draws.
        EXPECT_EQ(c.layout == tlTop ? 1u : 2u, label.calls.size());
        EXPECT_EQ(TRect(0, c.top, 80, c.top + 40), draw.rect);
        // The final draw carries DT_CENTER from the alignment and no DT_CALCRECT.
        EXPECT_EQ(UINT{DT_EXPANDTABS | DT_CENTER}, draw.flags);
    }
}

TEST(TLabel, PaintFillsUnlessTransparentAndDrawsTheTextAsDrawTextDoes) {
    struct Case {
        const char* name;
        bool transparent;
        bool showAccelChar;
        bool enabled;
        UINT flags;
        TColor textColor;
    };
    const Case cases[] = {
        {"opaque", false, true, true, DT_EXPANDTABS, 0x00102030},
        {"transparent", true, true, true, DT_EXPANDTABS, 0x00102030},
        {"data", false, false, true, DT_EXPANDTABS | DT_NOPREFIX, 0x00102030},
        {"disabled: grey text", false, true, false, DT_EXPANDTABS, clGrayText},
    };
    // The background differs from the label colour, so a transparent label leaves it visible.
    const probe::Bgra background{1, 2, 3, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLabel label(nullptr);
        SetArial(label.Font(), 0x00102030);
        label.SetColor(0x00C0D0E0);
        label.SetTransparent(c.transparent);
        label.SetShowAccelChar(c.showAccelChar);
        label.SetEnabled(c.enabled);
        label.SetCaption(L"R&D");
        auto painted = probe::MakeBitmap(label.Width(), label.Height(), pf32bit, background);
        label.PaintOn(painted->Canvas()->Handle());

        auto expected = probe::MakeBitmap(label.Width(), label.Height(), pf32bit, background);
        TCanvas* canvas = expected->Canvas();
        // The reference repeats the label's paint by hand. It fills with the label colour unless
        // the label is transparent, then draws R&D with a transparent background mode. The text
        // uses the font colour, or clGrayText when the label is disabled.
        if (!c.transparent) {
            canvas->Brush()->SetColor(0x00C0D0E0);
            canvas->FillRect(label.ClientRect());
        }
        SetArial(canvas->Font(), c.textColor);
        SetBkMode(canvas->Handle(), TRANSPARENT);
        RECT area = label.ClientRect().ToRECT();
        DrawTextW(canvas->Handle(), L"R&D", -1, &area, c.flags);
        // Flushes the batched GDI calls so both bitmaps hold their final pixels before they are
        // compared.
        GdiFlush();
        EXPECT_TRUE(SameArea(*expected, *painted));
    }
}

}  // namespace
