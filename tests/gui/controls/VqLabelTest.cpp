/*
 * Checks VqLabel, which measures and draws its caption through the kit's outer-glow text painter,
 * together with its VqRadiation glow settings. The helpers build the expected result
 * independently. AsTheFactoryMakesIt sets a label up as the installer's factory does, and
 * ReferencePainter creates a fresh glow painter carrying the label's six glow values. MeasureLike
 * and DrawLikeTheLabel use that painter to measure and draw, and SameRegion and CountNot compare
 * the bitmaps. CountingLabel counts AdjustBounds calls, showing which glow changes resize the
 * label. The tests then require PaintTo, PaintOnParent and the window paint to reproduce what the
 * reference painter draws, with the layout's offset applied.
 */
#include "gui/controls/VqLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KitTestSupport.h"
#include "gui/controls/VqTextEffects.h"

namespace {

using kittest::PixelAt;
using kittest::Prepare;

// Fill colour of every target. CountNot against it shows that something was drawn, and SameRegion
// needs the reference and the painted bitmap to start from the same fill.
constexpr kittest::Pixel kBackground = 0xFF102030;

class CountingLabel : public VqLabel {
public:
    explicit CountingLabel(TComponent* owner = nullptr) : VqLabel(owner) {}
    // Counts each resize request and then calls the base, so the label still resizes.
    void AdjustBounds() override {
        ++adjustments;
        VqLabel::AdjustBounds();
    }
    using VqLabel::SetReading;
    // Reset by each test before the call it measures.
    int adjustments = 0;
};

// The label as the installer's label factory makes it.
void AsTheFactoryMakesIt(VqLabel& label, const wchar_t* text) {
    // AutoSize is switched on after the caption and font are set, so the label ends up sized to
    // the final caption in Arial at height 15.
    label.SetCaption(text);
    label.Font()->SetName(L"Arial");
    label.SetTransparent(true);
    label.SetWordWrap(false);
    label.SetAutoSize(true);
    label.SetVisible(true);
    label.SetAlignment(taLeftJustify);
    label.Font()->SetColor(0xDEDEDE);
    label.Font()->SetHeight(15);
    // Radius 0 and spread 0 equal a new label's defaults, so these calls change nothing and cause
    // no resize.
    label.Radiation()->SetRadius(0);
    label.Radiation()->SetSpread(0);
}

// A glow painter with the label's glow settings: the kit's painter for the
// same input.
struct ReferencePainter {
    // Copies all six glow values from the label's VqRadiation into a newly created painter. The
    // destructor releases it. Copying is deleted so that Release runs exactly once.
    explicit ReferencePainter(VqLabel& label) : painter(NewOuterGlowTextPainter()) {
        painter->Opacity = label.Radiation()->Opacity();
        painter->Radius = label.Radiation()->Radius();
        painter->Spread = label.Radiation()->Spread();
        painter->GlowColor = label.Radiation()->Color();
        painter->OffsetX = label.Radiation()->X();
        painter->OffsetY = label.Radiation()->Y();
    }
    ~ReferencePainter() { painter->Release(); }
    ReferencePainter(const ReferencePainter&) = delete;
    ReferencePainter& operator=(const ReferencePainter&) = delete;

    TOuterGlowTextPainter* painter;
};

// Measures the text with a fresh painter and the label's font on a scratch canvas. The rectangle's
// width is 0 under AutoSize, leaving the width unconstrained, and the label's width otherwise. The
// result's Width and Height are what the label should have.
TRect MeasureLike(VqLabel& label, const std::wstring& text, UINT flags) {
    ReferencePainter reference(label);
    TBitmap scratch;
    scratch.Canvas()->Font()->Assign(label.Font());
    TRect rect(0, 0, label.AutoSize() ? 0 : label.Width(), 0);
    reference.painter->CalcRect(scratch.Canvas(), text.c_str(), &rect, flags);
    return rect;
}

// What the label's PaintTo should give: its Color (unless Transparent) and
// the kit's glow painter at the given top, on a bitmap of the label's size.
void DrawLikeTheLabel(VqLabel& label, TBitmap& target, int top, UINT flags) {
    // Same size and fill as the bitmaps the tests hand to PaintTo, so pixels that neither draws
    // still compare equal.
    Prepare(target, pf32bit, label.Width(), label.Height(), kBackground);
    TCanvas* canvas = target.Canvas();
    canvas->Font()->Assign(label.Font());
    // The rectangle is moved down by top but keeps the label's height, matching the layout offset
    // the label applies to its caption rectangle.
    TRect rect(0, top, label.Width(), top + label.Height());
    // Only an opaque label fills, and only the moved rectangle, so for a moved caption the rows
    // above top keep kBackground.
    if (!label.Transparent()) {
        canvas->Brush()->SetColor(label.Color());
        canvas->FillRect(rect);
    }
    ReferencePainter reference(label);
    reference.painter->DrawText(canvas, label.Caption().c_str(), &rect, flags, false, true);
}

// Compares all four bytes of each pixel and stops at the first difference.
bool SameRegion(TBitmap& a, int ax, int ay, TBitmap& b, int bx, int by, int width, int height) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (PixelAt(a, ax + x, ay + y) != PixelAt(b, bx + x, by + y)) {
                return false;
            }
        }
    }
    return true;
}

int CountNot(TBitmap& bitmap, kittest::Pixel value) {
    int count = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            count += PixelAt(bitmap, x, y) != value ? 1 : 0;
        }
    }
    return count;
}

// ---- Glow settings live in the label's painter; a change resizes the label

TEST(VqRadiation, StartsWithTheValuesOfANewGlowPainter) {
    // A new label's glow values must equal a new glow painter's. The radiation reports the label
    // as its owner, and the label's AlphaValue starts at 255.
    VqLabel label(nullptr);
    VqRadiation* radiation = label.Radiation();
    EXPECT_EQ(&label, radiation->Owner());
    EXPECT_EQ(255, radiation->Opacity());
    EXPECT_EQ(0u, radiation->Radius());
    EXPECT_EQ(0, radiation->Spread());
    EXPECT_EQ(TColor{0xBFFFFF}, radiation->Color());
    EXPECT_EQ(0, radiation->X());
    EXPECT_EQ(0, radiation->Y());
    EXPECT_EQ(255, label.AlphaValue());
}

// Setting a glow value asks the label to resize only when the value actually changes. The steps
// run in order on one label, so "same y" compares against the 4 set by the step before. The final
// checks confirm the changed values were kept.
TEST(VqRadiation, OnlyAChangedValueResizesTheLabel) {
    struct Step {
        const char* name;
        void (*set)(VqRadiation*);
        int adjustments;
    };
    const Step steps[] = {
        {"the factory's radius 0", [](VqRadiation* r) { r->SetRadius(0); }, 0},
        {"the factory's spread 0", [](VqRadiation* r) { r->SetSpread(0); }, 0},
        {"same opacity", [](VqRadiation* r) { r->SetOpacity(255); }, 0},
        {"same colour", [](VqRadiation* r) { r->SetColor(0xBFFFFF); }, 0},
        {"radius", [](VqRadiation* r) { r->SetRadius(3); }, 1},
        {"spread", [](VqRadiation* r) { r->SetSpread(9); }, 1},
        {"opacity", [](VqRadiation* r) { r->SetOpacity(7); }, 1},
        {"colour", [](VqRadiation* r) { r->SetColor(0x123456); }, 1},
        {"x", [](VqRadiation* r) { r->SetX(-2); }, 1},
        {"y", [](VqRadiation* r) { r->SetY(4); }, 1},
        {"same y", [](VqRadiation* r) { r->SetY(4); }, 0},
    };
    CountingLabel label;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        label.adjustments = 0;
        step.set(label.Radiation());
        EXPECT_EQ(step.adjustments, label.adjustments);
    }
    EXPECT_EQ(3u, label.Radiation()->Radius());
    EXPECT_EQ(9, label.Radiation()->Spread());
    EXPECT_EQ(7, label.Radiation()->Opacity());
    EXPECT_EQ(TColor{0x123456}, label.Radiation()->Color());
    EXPECT_EQ(-2, label.Radiation()->X());
}

TEST(VqRadiation, WhileTheLabelIsReadNoChangeResizesIt) {
    CountingLabel label;
    // SetReading is protected in VqLabel and is made reachable through the using declaration.
    // While it is on, a glow change is stored but requests no resize.
    label.SetReading(true);
    label.Radiation()->SetRadius(5);
    EXPECT_EQ(0, label.adjustments);
    EXPECT_EQ(5u, label.Radiation()->Radius());
}

TEST(VqRadiation, AssignCopiesTheSixValuesAndResizesTheDestinationOnce) {
    CountingLabel source;
    source.Radiation()->SetOpacity(11);
    source.Radiation()->SetRadius(2);
    source.Radiation()->SetSpread(33);
    source.Radiation()->SetColor(0x445566);
    source.Radiation()->SetX(-1);
    source.Radiation()->SetY(6);
    CountingLabel dest;
    VqRadiation* own = dest.Radiation();
    source.adjustments = 0;
    // SetRadiation copies the six values into the label's own VqRadiation, so the pointer stays
    // the same. The label is resized once for all six changes, and the source label is not
    // resized.
    dest.SetRadiation(source.Radiation());

    EXPECT_EQ(own, dest.Radiation());
    EXPECT_EQ(1, dest.adjustments);
    EXPECT_EQ(0, source.adjustments);
    EXPECT_EQ(11, own->Opacity());
    EXPECT_EQ(2u, own->Radius());
    EXPECT_EQ(33, own->Spread());
    EXPECT_EQ(TColor{0x445566}, own->Color());
    EXPECT_EQ(-1, own->X());
    EXPECT_EQ(6, own->Y());
}

// A null source, and assigning between a VqTextMargins and a VqRadiation in either direction, each
// throw EAssignError. The radius stays 4 and no resize is requested.
TEST(VqRadiation, AnUnsuitableSourceOrDestinationIsTheAssignmentError) {
    CountingLabel label;
    label.Radiation()->SetRadius(4);
    label.adjustments = 0;
    EXPECT_THROW(label.SetRadiation(nullptr), EAssignError);
    VqTextMargins margins;
    EXPECT_THROW(margins.Assign(label.Radiation()), EAssignError);
    EXPECT_THROW(label.Radiation()->Assign(&margins), EAssignError);
    EXPECT_EQ(4u, label.Radiation()->Radius());
    EXPECT_EQ(0, label.adjustments);
}

// ---- Flags: alignment, word wrap, ellipsis; DT_NOPREFIX only for a label showing data

TEST(VqLabel, DrawTextFlagsFollowTheSettings) {
    struct Case {
        TAlignment alignment;
        bool wordWrap;
        TEllipsisPosition ellipsis;
        bool showAccelChar;
        UINT flags;
    };
    // DT_EXPANDTABS is always set. Left alignment adds no flag, while right and centre add theirs.
    // Word wrap adds DT_WORDBREAK, and each ellipsis position adds its own flag. DT_NOPREFIX
    // appears only when ShowAccelChar is off.
    const Case cases[] = {
        {taLeftJustify, false, epNone, true, DT_EXPANDTABS},
        {taRightJustify, true, epPathEllipsis, true, DT_EXPANDTABS | DT_RIGHT | DT_WORDBREAK | DT_PATH_ELLIPSIS},
        {taCenter, false, epEndEllipsis, true, DT_EXPANDTABS | DT_CENTER | DT_END_ELLIPSIS},
        {taLeftJustify, true, epWordEllipsis, true, DT_EXPANDTABS | DT_WORDBREAK | DT_WORD_ELLIPSIS},
        {taLeftJustify, false, epNone, false, DT_EXPANDTABS | DT_NOPREFIX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alignment << c.wordWrap << c.ellipsis << c.showAccelChar);
        VqLabel label(nullptr);
        label.SetAlignment(c.alignment);
        label.SetWordWrap(c.wordWrap);
        label.SetEllipsisPosition(c.ellipsis);
        label.SetShowAccelChar(c.showAccelChar);
        EXPECT_EQ(c.flags, label.DrawTextFlags());
    }
}

// ---- Sizing goes through the glow painter, margin of the glow included

TEST(VqLabel, AutoSizeIncludesTheGlowsMargin) {
    struct Case {
        const char* name;
        unsigned radius;
        int x, y;
        bool showAccelChar;
    };
    const Case cases[] = {
        {"no glow, as the factory makes it", 0, 0, 0, true},
        {"radius 3", 3, 0, 0, true},
        {"radius 2 with offsets", 2, 3, 1, true},
        {"data: the ampersand is measured", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VqLabel label(nullptr);
        AsTheFactoryMakesIt(label, L"C:\\R&D");
        label.SetShowAccelChar(c.showAccelChar);
        label.Radiation()->SetRadius(c.radius);
        label.Radiation()->SetX(c.x);
        label.Radiation()->SetY(c.y);
        // The same flags the label uses for its caption. DT_NOPREFIX is added only for the data
        // case.
        const TRect expected = MeasureLike(label, L"C:\\R&D",
                                           DT_EXPANDTABS | (c.showAccelChar ? 0u : UINT{DT_NOPREFIX}));
        EXPECT_EQ(expected.Width(), label.Width());
        EXPECT_EQ(expected.Height(), label.Height());
    }
    VqLabel plain(nullptr);
    AsTheFactoryMakesIt(plain, L"Abc");
    VqLabel glowing(nullptr);
    AsTheFactoryMakesIt(glowing, L"Abc");
    glowing.Radiation()->SetRadius(4);
    // Radius 4 adds 4 pixels on each side, so 8 to both the width and the height.
    EXPECT_EQ(plain.Width() + 8, glowing.Width());
    EXPECT_EQ(plain.Height() + 8, glowing.Height());
}

// ---- Layout: the free height below the measured caption, half of it truncated for tlCenter

TEST(VqLabel, AdjustLayoutMovesTheRectangleByTheFreeHeight) {
    struct Case {
        const char* name;
        TTextLayout layout;
        int extra;  // label height minus caption height
        int moved;
    };
    const Case cases[] = {
        {"top", tlTop, 26, 0},
        {"centre, 26 free", tlCenter, 26, 13},
        {"centre, 25 free: truncated", tlCenter, 25, 12},
        {"bottom", tlBottom, 26, 26},
        {"centre, caption 5 taller: up, truncated toward zero", tlCenter, -5, -2},
        {"bottom, caption 5 taller", tlBottom, -5, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VqLabel label(nullptr);
        AsTheFactoryMakesIt(label, L"Caption");
        // Under AutoSize, the label's height is the caption's measured height. AutoSize is turned
        // off next so the taller height set with SetBounds sticks.
        const int captionHeight = label.Height();
        label.SetAutoSize(false);
        label.SetBounds(3, 4, label.Width(), captionHeight + c.extra);
        label.SetLayout(c.layout);
        TBitmap target;
        // The bitmap only supplies a canvas for measuring; its size does not enter the result.
        Prepare(target, pf32bit, 10, 10, 0);
        TRect rect(3, 4, 3 + label.Width(), 4 + label.Height());
        label.AdjustLayout(target.Canvas(), rect, label.DrawTextFlags());
        EXPECT_EQ(TRect(3, 4 + c.moved, 3 + label.Width(), 4 + c.moved + label.Height()), rect);
    }
}

// ---- Drawing into a bitmap: the kit's glow painter, the same in every path

TEST(VqLabel, PaintToDrawsWhatTheGlowPainterDrawsForTheSameInput) {
    struct Case {
        const char* name;
        bool transparent;
        TTextLayout layout;
        bool showAccelChar;
    };
    const Case cases[] = {
        {"transparent, top", true, tlTop, true},
        {"opaque: filled with Color", false, tlTop, true},
        {"centred in a taller label", true, tlCenter, true},
        {"opaque, at the bottom", false, tlBottom, true},
        {"data", true, tlTop, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VqLabel label(nullptr);
        AsTheFactoryMakesIt(label, L"R&D 1");
        label.Radiation()->SetRadius(2);
        label.Radiation()->SetColor(0x0000C0);
        label.SetColor(0x00405060);
        label.SetTransparent(c.transparent);
        label.SetShowAccelChar(c.showAccelChar);
        const int captionHeight = label.Height();
        label.SetAutoSize(false);
        label.SetHeight(captionHeight + 21);
        label.SetLayout(c.layout);

        TBitmap sized;
        Prepare(sized, pf32bit, 3, 3, kBackground);
        label.PaintTo(&sized);
        EXPECT_EQ(label.Width(), sized.Width());
        EXPECT_EQ(label.Height(), sized.Height());

        TBitmap painted;
        Prepare(painted, pf32bit, label.Width(), label.Height(), kBackground);
        label.PaintTo(&painted);
        // The label is 21 pixels taller than its caption, so tlCenter moves the caption by 21 / 2
        // = 10 and tlBottom by 21.
        const int top = c.layout == tlTop ? 0 : c.layout == tlCenter ? 10 : 21;
        TBitmap expected;
        DrawLikeTheLabel(label, expected, top, label.DrawTextFlags());
        EXPECT_TRUE(SameRegion(expected, 0, 0, painted, 0, 0, label.Width(), label.Height()));
        EXPECT_GT(CountNot(painted, kBackground), 20);
    }
}

// PaintOnParent must give the pixels PaintTo gives, placed at the label's position (17, 9). It
// must leave the parent's size and every pixel outside the label's box unchanged.
TEST(VqLabel, PaintOnParentPlacesTheSameCaptionAtTheLabelsPlace) {
    for (const TTextLayout layout : {tlTop, tlCenter, tlBottom}) {
        SCOPED_TRACE(layout);
        VqLabel label(nullptr);
        AsTheFactoryMakesIt(label, L"Ver. 1.0");
        label.Radiation()->SetRadius(2);
        label.SetAutoSize(false);
        // 5 pixels wider and 11 taller than the caption, so tlCenter moves the caption by 5 and
        // tlBottom by 11.
        label.SetBounds(17, 9, label.Width() + 5, label.Height() + 11);
        label.SetLayout(layout);

        TBitmap own;
        Prepare(own, pf32bit, label.Width(), label.Height(), kBackground);
        label.PaintTo(&own);
        TBitmap parent;
        Prepare(parent, pf32bit, 80, 60, kBackground);
        label.PaintOnParent(&parent, true);
        EXPECT_EQ(80, parent.Width());
        EXPECT_TRUE(SameRegion(own, 0, 0, parent, 17, 9, label.Width(), label.Height()));
        // Nothing outside the label's box.
        int outside = 0;
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 80; ++x) {
                const bool inside = x >= 17 && x < 17 + label.Width() && y >= 9 && y < 9 + label.Height();
                outside += !inside && PixelAt(parent, x, y) != kBackground ? 1 : 0;
            }
        }
        EXPECT_EQ(0, outside);
    }
}

// The window paint fills the whole label before the caption; PaintTo fills
// only the caption rectangle, moved by the layout, so an opaque label that
// is not at the top keeps the bitmap's rows above the moved rectangle.
TEST(VqLabel, TheWindowPaintGivesThePixelsOfPaintToBarTheStripAboveAMovedOpaqueCaption) {
    for (const bool transparent : {true, false}) {
        for (const TTextLayout layout : {tlTop, tlCenter, tlBottom}) {
            SCOPED_TRACE(testing::Message() << transparent << " " << layout);
            VqLabel label(nullptr);
            AsTheFactoryMakesIt(label, L"&Status");
            label.Radiation()->SetRadius(1);
            label.SetTransparent(transparent);
            label.SetColor(0x00405060);
            label.SetAutoSize(false);
            label.SetHeight(label.Height() + 9);
            label.SetLayout(layout);
            // The label is 9 pixels taller than its caption, so tlCenter moves the caption by 9 /
            // 2 = 4 and tlBottom by 9.
            const int moved = layout == tlTop ? 0 : layout == tlCenter ? 4 : 9;

            TBitmap fromPaintTo;
            Prepare(fromPaintTo, pf32bit, label.Width(), label.Height(), kBackground);
            label.PaintTo(&fromPaintTo);
            TBitmap fromWindow;
            Prepare(fromWindow, pf32bit, label.Width(), label.Height(), kBackground);
            label.PaintOn(fromWindow.Canvas()->Handle());
            // A transparent label gives the same pixels in both paths. For an opaque one, only the
            // rows below the moved caption are compared.
            const int strip = transparent ? 0 : moved;
            EXPECT_TRUE(SameRegion(fromPaintTo, 0, strip, fromWindow, 0, strip, label.Width(),
                                   label.Height() - strip));
            for (int y = 0; y < strip; ++y) {
                EXPECT_EQ(kBackground, PixelAt(fromPaintTo, 0, y));
                // In those top rows, PaintTo leaves kBackground while the window paint shows the
                // label's Color. TColor keeps red in the low byte and the pixel keeps blue there,
                // so 0x00405060 reads back as 0x605040. The top byte is set to 0xFF on both sides
                // so that only the colour is compared.
                EXPECT_EQ(0xFF000000 | 0x605040u, PixelAt(fromWindow, 0, y) | 0xFF000000);
            }
        }
    }
}

// With an empty caption, even an opaque label leaves the target as it was. PaintTo does not resize
// the 7 x 5 bitmap, although with a caption it resizes its target, as shown above.
TEST(VqLabel, AnEmptyCaptionLeavesTheBitmapAsItWas) {
    VqLabel label(nullptr);
    label.SetAutoSize(false);
    label.SetBounds(2, 2, 30, 12);
    label.SetTransparent(false);
    TBitmap target;
    Prepare(target, pf32bit, 7, 5, kBackground);
    label.PaintTo(&target);
    label.PaintOnParent(&target, false);
    EXPECT_EQ(7, target.Width());
    EXPECT_EQ(5, target.Height());
    EXPECT_EQ(0, CountNot(target, kBackground));
}

// A disabled label draws with the plain text painter in clGrayText and without glow, even with
// radius 3 and spread 255 set.
TEST(VqLabel, ADisabledLabelDrawsPlainGreyTextWithoutGlow) {
    VqLabel label(nullptr);
    AsTheFactoryMakesIt(label, L"Disabled");
    label.Radiation()->SetRadius(3);
    label.Radiation()->SetSpread(255);
    label.SetEnabled(false);
    TBitmap painted;
    Prepare(painted, pf32bit, label.Width(), label.Height(), kBackground);
    label.PaintTo(&painted);

    TBitmap expected;
    Prepare(expected, pf32bit, label.Width(), label.Height(), kBackground);
    expected.Canvas()->Font()->Assign(label.Font());
    expected.Canvas()->Font()->SetColor(clGrayText);
    TRect rect(0, 0, label.Width(), label.Height());
    TTextPainter::Instance()->DrawText(expected.Canvas(), L"Disabled", &rect, label.DrawTextFlags(), false, true);
    EXPECT_TRUE(SameRegion(expected, 0, 0, painted, 0, 0, label.Width(), label.Height()));
    EXPECT_GT(CountNot(painted, kBackground), 20);
}

// ---- A label showing data keeps its ampersands; a caption's prefix is still underlined

TEST(VqLabel, AnAmpersandIsAPrefixOnlyWhileShowAccelCharIsOn) {
    VqLabel caption(nullptr);
    AsTheFactoryMakesIt(caption, L"C:\\R&D");
    VqLabel data(nullptr);
    // ShowAccelChar is turned off before the factory setup, so the auto size is measured with
    // DT_NOPREFIX. The "&" then counts as a character, and the data label is wider than the
    // caption label.
    data.SetShowAccelChar(false);
    AsTheFactoryMakesIt(data, L"C:\\R&D");
    ASSERT_GT(data.Width(), caption.Width());  // the "&" takes room

    for (VqLabel* label : {&caption, &data}) {
        const bool prefixes = label->ShowAccelChar();
        SCOPED_TRACE(prefixes ? "caption" : "data");
        TBitmap expected;
        // Each label must draw what the reference painter draws with its own flags: a prefix for
        // the caption, a literal "&" for the data.
        DrawLikeTheLabel(*label, expected, 0, DT_EXPANDTABS | (prefixes ? 0u : UINT{DT_NOPREFIX}));
        TBitmap painted;
        Prepare(painted, pf32bit, label->Width(), label->Height(), kBackground);
        label->PaintTo(&painted);
        EXPECT_TRUE(SameRegion(expected, 0, 0, painted, 0, 0, label->Width(), label->Height()));
    }
}

// The 1 x 1 bitmaps are resized by PaintTo to the label's size. Drawing after SetAlphaValue(40)
// must match drawing before it.
TEST(VqLabel, TheParentButtonsAlphaIsStoredOnly) {
    VqLabel label(nullptr);
    AsTheFactoryMakesIt(label, L"A");
    TBitmap before;
    Prepare(before, pf32bit, 1, 1, kBackground);
    label.PaintTo(&before);
    label.SetAlphaValue(40);
    EXPECT_EQ(40, label.AlphaValue());
    TBitmap after;
    Prepare(after, pf32bit, 1, 1, kBackground);
    label.PaintTo(&after);
    EXPECT_TRUE(SameRegion(before, 0, 0, after, 0, 0, label.Width(), label.Height()));
}

// The label keeps the Arial set by the factory setup although the host's font is Courier New. The
// counts show it is both the host's only component and its only control, and PaintOnParent draws
// it into a bitmap of the host's size.
TEST(VqLabel, AsTheFactoryMakesItTheLabelKeepsItsFontUnderAParentAndGoesWithItsOwner) {
    auto* host = new kittest::HiddenHost(300, 100);
    host->Font()->SetName(L"Courier New");
    auto* label = new VqLabel(host);
    AsTheFactoryMakesIt(*label, L"C:\\Program Files\\R&D");
    label->SetParent(host);
    label->SetLeft(20);
    label->SetTop(30);
    EXPECT_EQ(L"Arial", label->Font()->Name());
    EXPECT_EQ(1, host->ComponentCount());
    EXPECT_EQ(1, host->ControlCount());

    TBitmap background;
    Prepare(background, pf32bit, 300, 100, kBackground);
    label->PaintOnParent(&background, true);
    EXPECT_GT(CountNot(background, kBackground), 20);
    delete host;  // detaches, then frees the label with its painter and settings
}

}  // namespace
