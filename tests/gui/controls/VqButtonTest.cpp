#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/controls/VqButton.h"
#include "gui/controls/VqEdit.h"
#include "gui/controls/VqImage.h"
#include "gui/controls/VqLabel.h"
#include "gui/graphics/image.h"
#include "KitTestSupport.h"
#include "platform/vcl/Forms.h"
#include "support/FreedObjectTrap.h"
#include "support/TestSupport.h"

namespace {

using kittest::Pixel;
using kittest::PixelAt;
using Log = std::vector<std::string>;

LPARAM Position(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }
std::string At(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// An opaque image of one colour (alpha 255), premultiplied like the
// installer's loaded images.
void SolidImage(TBitmap& image, int width, int height, Pixel value) {
    kittest::Prepare(image, pf32bit, width, height, value);
}

// A button of class Button under parent whose normal image, of one colour,
// gives it the size of bounds.
template <class Button>
Button* PlacedButton(TWinControl* parent, const TRect& bounds, Pixel color) {
    auto* button = new Button(parent);
    button->SetParent(parent);
    TBitmap raised;
    SolidImage(raised, bounds.Width(), bounds.Height(), color);
    button->Appearance()->SetRaised(&raised);
    button->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    return button;
}

// A button that counts its repaint requests.
class CountedButton : public VqButton {
public:
    explicit CountedButton(TComponent* owner) : VqButton(owner) {}
    int invalidations = 0;
    void Invalidate() override {
        ++invalidations;
        VqButton::Invalidate();
    }
    bool HasWidget() const { return ExistingWidget() != nullptr; }
};

// A hidden top-level button at (left, top) whose normal image is width x height.
std::unique_ptr<CountedButton> HiddenButton(int left, int top, int width, int height, Pixel color = 0xFF2080C0) {
    auto button = std::make_unique<CountedButton>(nullptr);
    button->SetVisible(false);
    TBitmap raised;
    SolidImage(raised, width, height, color);
    button->Appearance()->SetRaised(&raised);
    button->SetBounds(left, top, width, height);
    return button;
}

// A custom button over a plain text widget, to see what the base class does alone.
class PlainTextWidget : public vq::WdgCustomControl {
public:
    TTextPainter* GetTextPainter(int) override { return TTextPainter::Instance(); }
};

class TextButton : public VqCustomButton {
public:
    explicit TextButton(TComponent* owner) : VqCustomButton(owner) {}
    bool HasWidget() const { return ExistingWidget() != nullptr; }

protected:
    vq::VqWidget* CreateWidget() override {
        ++created;
        auto* widget = new PlainTextWidget();
        widget->SetBounds(0, 0, 64, 24);
        return widget;
    }

public:
    int created = 0;
};

// ---- Construction and size

TEST(VqCustomButton, TheConstructorTurnsAutoSizeOnWithoutMakingTheWidget) {
    TextButton button(nullptr);
    EXPECT_TRUE(button.AutoSize());
    EXPECT_FALSE(button.HasWidget());
    EXPECT_EQ(0, button.created);
    EXPECT_TRUE(button.ControlStyle().Contains(csOpaque));
    EXPECT_FALSE(button.ParentBackground());
    EXPECT_TRUE(button.Caption().empty());
    // The first use sizes the button to its widget; the widget's size holds.
    button.GetWidget();
    EXPECT_EQ((TRect(0, 0, 64, 24)), button.BoundsRect());
    button.SetBounds(5, 6, 10, 10);
    button.SetBounds(5, 6, 10, 10);
    EXPECT_EQ((TRect(5, 6, 69, 30)), button.BoundsRect());
}

// The button keeps its normal image's size whatever it is asked, every time,
// and follows a new normal image; other images do not size it.
TEST(VqButton, KeepsTheSizeOfItsNormalImageEveryTime) {
    VqButton button(nullptr);
    EXPECT_EQ((TRect(0, 0, 0, 0)), button.BoundsRect());
    EXPECT_EQ(&button, button.GetWidget()->Host());
    TBitmap raised;
    SolidImage(raised, 100, 30, 0xFF102030);
    button.Appearance()->SetRaised(&raised);
    EXPECT_EQ((TRect(0, 0, 100, 30)), button.BoundsRect());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("request " + std::to_string(i));
        button.SetBounds(7, 8, 50, 20);
        EXPECT_EQ((TRect(7, 8, 107, 38)), button.BoundsRect());
    }
    TBitmap hovered;
    SolidImage(hovered, 120, 40, 0xFF405060);
    button.Appearance()->SetHovered(&hovered);
    EXPECT_EQ((TRect(7, 8, 107, 38)), button.BoundsRect());
    TBitmap smaller;
    SolidImage(smaller, 80, 24, 0xFF102030);
    button.Appearance()->SetRaised(&smaller);
    EXPECT_EQ((TRect(7, 8, 87, 32)), button.BoundsRect());
}

// ---- Settings objects are copied, never taken over

TEST(VqButton, SettingsObjectsAreCopiedIntoTheButtonsOwn) {
    auto first = std::make_unique<VqButton>(nullptr);
    auto second = std::make_unique<VqButton>(nullptr);
    first->TextMargins()->SetLeft(3);
    first->TextMargins()->SetBottom(4);
    TBitmap raised;
    SolidImage(raised, 90, 20, 0xFF0000FF);
    first->Appearance()->SetRaised(&raised);
    first->TextEffect()->Raised()->SetRadius(2);

    VqTextMargins* margins = second->TextMargins();
    VqButtonAppearance* appearance = second->Appearance();
    VqButtonOuterGlowTextEffect* effect = second->TextEffect();
    second->SetTextMargins(first->TextMargins());
    second->SetAppearance(first->Appearance());
    second->SetTextEffect(first->TextEffect());
    EXPECT_EQ(margins, second->TextMargins());
    EXPECT_EQ(appearance, second->Appearance());
    EXPECT_EQ(effect, second->TextEffect());
    EXPECT_EQ(3, second->TextMargins()->Left());
    EXPECT_EQ(4, second->TextMargins()->Bottom());
    EXPECT_EQ(90, second->Appearance()->Raised()->Width());
    EXPECT_EQ(2u, second->TextEffect()->Raised()->Radius());

    // The copy stays bound to its button: a new normal image sizes it.
    TBitmap wider;
    SolidImage(wider, 120, 20, 0xFF0000FF);
    second->Appearance()->SetRaised(&wider);
    EXPECT_EQ(120, second->Width());
    EXPECT_EQ(90, first->Width());
    // Each button frees only its own objects.
    first.reset();
    EXPECT_EQ(3, second->TextMargins()->Left());
    second.reset();
}

TEST(VqButton, DirectSettingsReachTheWidgetWithoutARepaint) {
    auto button = HiddenButton(0, 0, 60, 20);
    button->Handle();
    button->invalidations = 0;
    button->SetWordWrap(true);
    button->SetAlignment(taLeftJustify);
    button->SetLayout(tlBottom);
    button->SetTransparentHit(false);
    button->SetHitAlphaLimit(7);
    button->TextMargins()->SetTop(2);
    button->SetCaption(L"Install");
    auto* widget = static_cast<vq::WdgButton*>(button->GetWidget());
    EXPECT_TRUE(widget->WordWrap());
    EXPECT_EQ(taLeftJustify, widget->Alignment());
    EXPECT_EQ(tlBottom, widget->Layout());
    EXPECT_FALSE(widget->TransparentHit());
    EXPECT_EQ(7, widget->HitAlphaLimit());
    EXPECT_EQ(2, widget->TextMargins()->Top());
    EXPECT_TRUE(widget->Caption().empty());  // reaches the widget at the next painting
    EXPECT_EQ(0, button->invalidations);
}

// A caption set since the last painting reaches the widget as the window's
// own painting starts: that painting shows it and leaves nothing to paint
// again.
TEST(VqButton, ANewCaptionIsShownByOnePaintingOfTheWindow) {
    auto button = HiddenButton(200, 200, 60, 20);
    const HWND window = button->Handle();
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    ASSERT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    auto* widget = static_cast<vq::WdgButton*>(button->GetWidget());

    button->SetCaption(L"Install");
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    EXPECT_EQ(UnicodeString(L"Install"), widget->Caption());
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << "the painting asked for another";
}

// ---- The face

// A button's face is its region of InputBkgnd with the state image blended
// over it, as the kit's blend gives it; the caption is the widget's.
TEST(VqButton, TheFaceIsTheBackgroundRegionUnderTheStateImage) {
    TBitmap background;
    kittest::PrepareGradient(background, 120, 80);
    auto button = HiddenButton(20, 10, 40, 16);
    TBitmap raised;
    kittest::Prepare(raised, pf32bit, 40, 16, 0x80402010);  // half transparent, premultiplied
    button->Appearance()->SetRaised(&raised);
    button->SetInputBkgnd(&background);

    TBitmap expected;
    kittest::ExpectedFace(expected, background, 20, 10, 40, 16, &raised);
    TBitmap surface;
    kittest::Prepare(surface, pf32bit, 40, 16, 0xFF00FF00);
    button->PaintTo(surface.Canvas()->Handle(), 0, 0);
    EXPECT_EQ("", kittest::FirstDifference(expected, surface));

    // With a caption: the same face as the widget paints it over that region.
    button->SetCaption(L"OK");
    button->Font()->SetName(L"Arial");
    button->Font()->SetHeight(15);
    button->Font()->SetColor(clWhite);
    vq::WdgButton widget;
    widget.Appearance()->SetRaised(&raised);
    widget.TextEffect()->Raised()->SetFont(button->Font());
    widget.SetCaption(L"OK");
    kittest::ExpectedFace(expected, background, 20, 10, 40, 16, nullptr);
    widget.PaintTo(&expected);
    button->PaintTo(surface.Canvas()->Handle(), 0, 0);
    EXPECT_EQ("", kittest::FirstDifference(expected, surface));
    int captionPixels = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 40; ++x) {
            if ((PixelAt(surface, x, y) & 0xFFFFFF) == 0xFFFFFF) ++captionPixels;
        }
    }
    EXPECT_GT(captionPixels, 0);
}

// A disabled button shows its disabled image with the caption in the
// disabled effect's colour.
TEST(VqButton, ADisabledButtonShowsTheDisabledImageAndCaptionColour) {
    auto button = HiddenButton(0, 0, 60, 20, 0xFF000000);
    TBitmap disabled;
    SolidImage(disabled, 60, 20, 0xFF0000FF);
    button->Appearance()->SetDisabled(&disabled);
    button->Font()->SetName(L"Arial");
    button->Font()->SetHeight(15);
    button->TextEffect()->Disabled()->Font()->SetColor(0x00FF00);  // pure green
    button->SetCaption(L"WWW");
    button->SetEnabled(false);
    TBitmap face;
    button->GetBackground(&face);
    int blue = 0, green = 0, other = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 60; ++x) {
            const Pixel rgb = PixelAt(face, x, y) & 0xFFFFFF;
            if (rgb == 0x0000FF) ++blue;
            else if (rgb == 0x00FF00) ++green;
            else if ((rgb & 0xFF0000) != 0) ++other;  // any red: neither image nor caption colour
        }
    }
    EXPECT_GT(blue, 600);
    EXPECT_GT(green, 10);
    EXPECT_EQ(0, other);
}

// ---- Background sources

class FaceProbe : public VqButton {
public:
    explicit FaceProbe(TComponent* owner) : VqButton(owner) {}
    int renders = 0;
    void PaintToBitmap(TBitmap* target, bool drawToCanvas) override {
        ++renders;
        VqButton::PaintToBitmap(target, drawToCanvas);
    }
};

// ParentBackground takes the parent's face only when the parent is a
// button; otherwise (a form, for one) InputBkgnd applies, then the image
// control, else the target keeps its content.
TEST(VqButton, BackgroundSourcesApplyInTheirOrder) {
    TBitmap background;
    kittest::PrepareGradient(background, 120, 80);
    kittest::HiddenHost form(120, 80);
    auto* parentButton = PlacedButton<FaceProbe>(&form, TRect(0, 0, 80, 60), 0xFF3366CC);
    auto* picture = new VqImage(&form);
    picture->SetParent(&form);
    picture->SetBounds(4, 2, 100, 70);
    picture->Picture()->Bitmap()->Assign(&background);

    struct Case {
        const char* name;
        TWinControl* parent;
        bool parentBackground, inputBkgnd, image;
        Pixel expectedAt00;  // face pixel (0, 0) where the transparent image lets the background through
    };
    const Pixel fromParent = 0xFF3366CC;
    const auto backgroundAt = [&](int x, int y) { return PixelAt(background, x, y) & 0xFFFFFF; };
    const Case cases[] = {
        {"parent's face", parentButton, true, true, true, fromParent & 0xFFFFFF},
        {"form parent: InputBkgnd", &form, true, true, true, backgroundAt(10, 6)},
        {"no InputBkgnd: the image control", &form, true, false, true, backgroundAt(10 - 4, 6 - 2)},
        {"no source: the target's own", &form, false, false, false, 0x123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* button = new VqButton(&form);
        button->SetParent(c.parent);
        TBitmap clear;
        kittest::Prepare(clear, pf32bit, 30, 20, 0x00000000);  // fully transparent face image
        button->Appearance()->SetRaised(&clear);
        button->SetBounds(10, 6, 30, 20);
        button->SetParentBackground(c.parentBackground);
        if (c.inputBkgnd) button->SetInputBkgnd(&background);
        if (c.image) button->SetBackgroundImage(picture);
        TBitmap target;
        kittest::Prepare(target, pf32bit, 30, 20, 0xFF123456);
        button->PaintToBitmap(&target, false);
        EXPECT_EQ(c.expectedAt00, PixelAt(target, 0, 0) & 0xFFFFFF);
        button->SetBackgroundImage(nullptr);
        button->SetInputBkgnd(nullptr);
        delete button;
    }
}

// A child asks its parent button's face through GetBackground: the face
// cache answers until the button is invalidated, which also invalidates the
// children.
TEST(VqButton, TheFaceCacheAnswersUntilTheButtonIsInvalidated) {
    TBitmap background;
    kittest::PrepareGradient(background, 120, 80);
    auto* button = new FaceProbe(nullptr);
    std::unique_ptr<FaceProbe> owner(button);
    button->SetVisible(false);
    TBitmap clear;
    kittest::Prepare(clear, pf32bit, 50, 30, 0x00000000);
    button->Appearance()->SetRaised(&clear);
    button->SetInputBkgnd(&background);
    auto* child = new CountedButton(button);
    child->SetParent(button);

    TBitmap face;
    button->GetBackground(&face);  // dirty: rendered
    EXPECT_EQ(1, button->renders);
    kittest::SetPixelAt(background, 0, 0, 0xFFABCDEF);
    child->invalidations = 0;
    TBitmap again;
    button->GetBackground(&again);  // clean: the cached face, without the change
    EXPECT_EQ(1, button->renders);
    EXPECT_EQ(PixelAt(face, 0, 0), PixelAt(again, 0, 0));
    EXPECT_EQ(50, again.Width());
    EXPECT_EQ(30, again.Height());

    button->Invalidate();
    EXPECT_EQ(1, child->invalidations);
    button->GetBackground(&again);
    EXPECT_EQ(2, button->renders);
    EXPECT_EQ(0xABCDEFu, PixelAt(again, 0, 0) & 0xFFFFFF);
    // The refreshed cache holds exactly the new face.
    TBitmap cached;
    button->GetBackground(&cached);
    EXPECT_EQ(2, button->renders);
    EXPECT_EQ("", kittest::FirstDifference(again, cached));
}

// ---- Repaints of a mouse pass

TEST(VqButton, AMousePassRepaintsAtEachStateChangeOnly) {
    testsupport::RecordingSeams seams;
    auto button = HiddenButton(0, 0, 60, 20);
    const HWND window = button->Handle();
    struct Step {
        const char* name;
        UINT msg;
        WPARAM keys;
        int repaints;
    };
    const Step steps[] = {
        {"first move: hovered", WM_MOUSEMOVE, 0, 1},   {"second move", WM_MOUSEMOVE, 0, 0},
        {"press", WM_LBUTTONDOWN, MK_LBUTTON, 1},      {"move while pressed", WM_MOUSEMOVE, MK_LBUTTON, 0},
        {"release", WM_LBUTTONUP, 0, 1},               {"leave", WM_MOUSELEAVE, 0, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Each repaint renders the state the widget then shows.
        TBitmap face;
        button->GetBackground(&face);
        button->invalidations = 0;
        SendMessageW(window, step.msg, step.keys, Position(10, 10));
        EXPECT_EQ(step.repaints, button->invalidations);
    }
}

// ---- Click

TEST(VqButton, AClickGivesTheFormItsModalResultBeforeOnClick) {
    struct Case {
        const char* name;
        TModalResult buttonResult, formBefore, setByHandler, formAfter;
    };
    const Case cases[] = {
        {"the button's result", mrOk, mrNone, -1, mrOk},
        {"0 resets the form's", mrNone, mrCancel, -1, mrNone},
        {"the handler decides last", mrNone, mrCancel, mrOk, mrOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm form(nullptr);
        form.SetModalResult(c.formBefore);
        auto* button = new VqButton(&form);
        button->SetParent(&form);
        TBitmap raised;
        SolidImage(raised, 40, 20, 0xFF808080);
        button->Appearance()->SetRaised(&raised);
        button->SetModalResult(c.buttonResult);
        TModalResult seen = -2;
        button->OnClick = [&](TObject*) {
            seen = form.ModalResult();
            if (c.setByHandler >= 0) form.SetModalResult(c.setByHandler);
        };
        SendMessageW(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, Position(5, 5));
        SendMessageW(button->Handle(), WM_LBUTTONUP, 0, Position(5, 5));
        EXPECT_EQ(c.buttonResult, seen);
        EXPECT_EQ(c.formAfter, form.ModalResult());
    }
    // Without a form only OnClick runs.
    auto button = HiddenButton(0, 0, 40, 20);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    SendMessageW(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, Position(5, 5));
    SendMessageW(button->Handle(), WM_LBUTTONUP, 0, Position(5, 5));
    EXPECT_EQ(1, clicks);
}

class DoomedButton : public VqButton, public testsupport::KeptAfterDelete {
public:
    explicit DoomedButton(TComponent* owner) : VqButton(owner) {}
};

TEST(VqButton, AClickHandlerMayDeleteItsOwnButton) {
    testsupport::FreedObjectTrap trap("a button was used after its click handler deleted it");
    testsupport::RecordingSeams seams;
    TForm form(nullptr);
    auto* button = new DoomedButton(&form);
    button->SetParent(&form);
    TBitmap raised;
    SolidImage(raised, 40, 20, 0xFF808080);
    button->Appearance()->SetRaised(&raised);
    button->SetModalResult(mrOk);
    Log log;
    button->OnClick = [&](TObject* sender) {
        log.push_back("OnClick");
        delete sender;
    };
    button->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("OnMouseUp"); };
    const HWND window = button->Handle();
    SendMessageW(window, WM_MOUSEMOVE, 0, Position(5, 5));
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, Position(5, 5));
    SendMessageW(window, WM_LBUTTONUP, 0, Position(5, 5));
    EXPECT_EQ((Log{"OnClick"}), log);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(0, form.ControlCount());
    EXPECT_EQ(mrOk, form.ModalResult());
}

// ---- Font, alpha and children

TEST(VqButton, TheFontReachesOnlyTheNormalCaption) {
    VqButton button(nullptr);
    button.Font()->SetName(L"Arial");
    VqTextRadiationEffect* hovered = button.TextEffect()->Hovered();  // made now, from Raised
    button.Font()->SetHeight(21);
    EXPECT_EQ(L"Arial", button.TextEffect()->Raised()->Font()->Name());
    EXPECT_EQ(21, button.TextEffect()->Raised()->Font()->Height());
    EXPECT_EQ(L"Arial", hovered->Font()->Name());
    EXPECT_NE(21, hovered->Font()->Height());
}

TEST(VqButton, AlphaReachesTheVisibleKitChildrenOfAnyHost) {
    auto button = HiddenButton(0, 0, 100, 60);
    auto* label = new VqLabel(button.get());
    label->SetParent(button.get());
    auto* hiddenLabel = new VqLabel(button.get());
    hiddenLabel->SetParent(button.get());
    hiddenLabel->SetVisible(false);
    auto* image = new VqImage(button.get());
    image->SetParent(button.get());
    auto* inner = new TextButton(button.get());  // a host of another class
    inner->SetParent(button.get());
    auto* innerLabel = new VqLabel(inner);
    innerLabel->SetParent(inner);

    button->SetAlphaValue(90);
    EXPECT_EQ(90, button->AlphaValue());
    EXPECT_EQ(90, label->AlphaValue());
    EXPECT_EQ(255, hiddenLabel->AlphaValue());
    EXPECT_EQ(90, image->AlphaValue());
    EXPECT_EQ(90, inner->AlphaValue());
    EXPECT_EQ(90, innerLabel->AlphaValue());
}

// A kit child painted on a button lands at its place inside the button and
// is clipped to the button's box; force paints hidden children too.
TEST(VqButton, PaintWithChildrenClipsToTheButtonAndForceShowsHiddenChildren) {
    kittest::HiddenHost form(200, 120);
    auto* button = PlacedButton<VqButton>(&form, TRect(20, 10, 80, 40), 0xFF0000FF);
    // Reaches past the button's right edge.
    auto* inner = PlacedButton<VqButton>(button, TRect(30, 5, 80, 15), 0xFF00FF00);
    inner->SetVisible(false);

    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "force" : "no force");
        TBitmap target;
        kittest::Prepare(target, pf32bit, 120, 60, 0xFF000000);
        button->PaintWithChildren(&target, true, force);
        EXPECT_EQ(0x0000FFu, PixelAt(target, 20, 10) & 0xFFFFFF);
        EXPECT_EQ(force ? 0x00FF00u : 0x0000FFu, PixelAt(target, 55, 17) & 0xFFFFFF);
        EXPECT_EQ(0u, PixelAt(target, 85, 17) & 0xFFFFFF);  // clipped at the button's right edge
        POINT origin = {1, 1};
        GetViewportOrgEx(target.Canvas()->Handle(), &origin);
        EXPECT_EQ(0, origin.x + origin.y);
    }
    button->SetVisible(false);
    TBitmap target;
    kittest::Prepare(target, pf32bit, 120, 60, 0xFF000000);
    button->PaintWithChildren(&target, true, false);
    EXPECT_EQ(0u, PixelAt(target, 20, 10) & 0xFFFFFF);
}

// The children land in a bitmap whose (0, 0) is the origin point of the
// button, all the way to the bitmap's right and bottom edges.
TEST(VqButton, PaintChildrenToFillsTheWholeTarget) {
    kittest::HiddenHost form(200, 120);
    auto* button = PlacedButton<VqButton>(&form, TRect(0, 0, 100, 60), 0xFF0000FF);
    PlacedButton<VqButton>(button, TRect(10, 5, 90, 55), 0xFF00FF00);
    TBitmap target;
    kittest::Prepare(target, pf32bit, 40, 30, 0xFF000000);
    button->PaintChildrenTo(&target, TPoint(10, 5), false);
    for (const TPoint p : {TPoint(0, 0), TPoint(39, 0), TPoint(0, 29), TPoint(39, 29), TPoint(35, 27)}) {
        EXPECT_EQ(0x00FF00u, PixelAt(target, p.x, p.y) & 0xFFFFFF) << At(p.x, p.y);
    }
}

}  // namespace
