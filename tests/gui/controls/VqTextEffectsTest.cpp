/*
 * Unit tests for text margins and the radiation effect, covering default values, change
 * notifications and Assign. Each test hooks a Counter onto an OnChange event, either assigned
 * afterwards or passed to the effect's constructor. It then checks how many notifications arrived,
 * from which sender, and what state the destination was in when they fired. Table-driven tests
 * walk arrays of member pointers or lambdas so one loop covers each field. Assign and SetFont are
 * checked both for copying into existing objects and for throwing EAssignError without touching
 * state on bad input.
 */
#include "gui/controls/VqTextEffects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Counts the notifications of one event and remembers their senders.
struct Counter {
    // Every sender, in arrival order; count() is its size, so clearing this vector resets the
    // count.
    std::vector<TObject*> senders;
    // Optional hook run after the sender is recorded, so a test can inspect the notifying object
    // at the moment it notifies.
    std::function<void()> onEach;
    void Notify(TObject* sender) {
        senders.push_back(sender);
        if (onEach) {
            onEach();
        }
    }
    // Binds Notify to this instance; the Counter must outlive any object holding the returned
    // event.
    TNotifyEvent Event() { return TNotifyEvent(this, &Counter::Notify); }
    size_t count() const { return senders.size(); }
};

// --- Margins: every write notifies; Assign notifies the destination once ----

struct MarginField {
    const char* name;
    // Member-function pointers let one loop drive each margin side through the same setter and
    // getter calls.
    void (VqTextMargins::*set)(int);
    int (VqTextMargins::*get)() const;
};

// One entry per side; the tests compare entries by address to tell the side under test from the
// others.
const MarginField kMarginFields[] = {
    {"Left", &VqTextMargins::SetLeft, &VqTextMargins::Left},
    {"Right", &VqTextMargins::SetRight, &VqTextMargins::Right},
    {"Top", &VqTextMargins::SetTop, &VqTextMargins::Top},
    {"Bottom", &VqTextMargins::SetBottom, &VqTextMargins::Bottom},
};

TEST(VqTextMargins, StartsAtZeroAndEveryWriteNotifiesOnceEvenWithTheSameValue) {
    for (const MarginField& field : kMarginFields) {
        VqTextMargins margins;
        Counter counter;
        margins.OnChange = counter.Event();
        EXPECT_EQ((margins.*field.get)(), 0) << field.name;

        (margins.*field.set)(-7);
        // A negative value is accepted and read back unchanged.
        EXPECT_EQ((margins.*field.get)(), -7) << field.name;
        EXPECT_EQ(counter.count(), 1u) << field.name;
        (margins.*field.set)(-7);
        // Writing the value that is already stored still notifies a second time, unlike the
        // radiation effect's setters.
        EXPECT_EQ(counter.count(), 2u) << field.name;
        EXPECT_EQ(counter.senders.back(), &margins);
        // The other three sides must stay at zero, which catches a setter that writes the wrong
        // member.
        for (const MarginField& other : kMarginFields) {
            if (&other != &field) {
                EXPECT_EQ((margins.*other.get)(), 0) << field.name << " wrote " << other.name;
            }
        }
    }
}

TEST(VqTextMargins, AssignCopiesTheFourValuesAndNotifiesTheDestinationOnce) {
    VqTextMargins source;
    source.SetLeft(1);
    source.SetRight(2);
    source.SetTop(3);
    source.SetBottom(4);
    Counter sourceCounter;
    // The source's counter is attached only after its setters ran, so any notification counted
    // here would have to come from Assign.
    source.OnChange = sourceCounter.Event();
    VqTextMargins dest;
    Counter destCounter;
    dest.OnChange = destCounter.Event();
    // Bottom is the last value checked; if the notification fired before the copy finished, Bottom
    // would still read 0 here.
    destCounter.onEach = [&] { EXPECT_EQ(dest.Bottom(), 4) << "notified before the copy ended"; };

    dest.Assign(&source);

    EXPECT_EQ(dest.Left(), 1);
    EXPECT_EQ(dest.Right(), 2);
    EXPECT_EQ(dest.Top(), 3);
    EXPECT_EQ(dest.Bottom(), 4);
    EXPECT_EQ(destCounter.count(), 1u);
    EXPECT_EQ(destCounter.senders[0], &dest);
    // Assign must only read the source.
    EXPECT_EQ(sourceCounter.count(), 0u);
}

TEST(VqTextMargins, AssignWithAnotherClassIsTheAssignmentErrorAndWritesNothing) {
    VqTextMargins margins;
    margins.SetLeft(5);
    Counter counter;
    margins.OnChange = counter.Event();
    VqTextRadiationEffect effect;

    // A different class and a null source both throw, and so does the reverse direction, an effect
    // assigned from margins.
    EXPECT_THROW(margins.Assign(&effect), EAssignError);
    EXPECT_THROW(margins.Assign(nullptr), EAssignError);
    EXPECT_THROW(effect.Assign(&margins), EAssignError);

    // After the throws, Left is still 5 and nothing was notified, so the failed Assign calls wrote
    // nothing on either side.
    EXPECT_EQ(margins.Left(), 5);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(effect.Opacity(), 255);
}

// --- Radiation effect: values, aliases and change reports --------------------

TEST(VqTextRadiationEffect, ANewEffectHasTheGlowPaintersValues) {
    VqTextRadiationEffect effect;
    EXPECT_EQ(effect.Opacity(), 255);
    EXPECT_EQ(effect.Radius(), 0u);
    EXPECT_EQ(effect.Spread(), 0);
    // Radius is compared as unsigned; the other values are the defaults the test expects from a
    // new effect.
    EXPECT_EQ(effect.Color(), 0xBFFFFFu);
    EXPECT_EQ(effect.RadiationX(), 0);
    EXPECT_EQ(effect.RadiationY(), 0);
    EXPECT_EQ(effect.OffsetX(), 0);
    EXPECT_EQ(effect.OffsetY(), 0);
    // ASSERT stops the test before a null font or painter could be dereferenced.
    ASSERT_NE(effect.Font(), nullptr);
    ASSERT_NE(effect.GetPainter(), nullptr);
    // Repeated calls must return the same painter object.
    EXPECT_EQ(effect.GetPainter(), effect.GetPainter());
}

TEST(VqTextRadiationEffect, OffsetAndRadiationAreTwoNamesOfOneValue) {
    VqTextRadiationEffect effect;
    // Both axes are crossed in both directions, with positive and negative values, so neither name
    // is only a read-only view.
    effect.SetOffsetX(2);
    EXPECT_EQ(effect.RadiationX(), 2);
    effect.SetRadiationY(5);
    EXPECT_EQ(effect.OffsetY(), 5);
    effect.SetRadiationX(-3);
    EXPECT_EQ(effect.OffsetX(), -3);
    effect.SetOffsetY(-4);
    EXPECT_EQ(effect.RadiationY(), -4);
}

// setCurrent writes the value a new effect already holds and setNew a different one; the test
// relies on setCurrent matching the defaults.
struct ValueSetter {
    const char* name;
    std::function<void(VqTextRadiationEffect&)> setNew;
    std::function<void(VqTextRadiationEffect&)> setCurrent;
};

TEST(VqTextRadiationEffect, ASetterNotifiesOnceForANewValueAndNotAtAllForTheCurrentOne) {
    const ValueSetter setters[] = {
        {"Opacity", [](auto& e) { e.SetOpacity(100); }, [](auto& e) { e.SetOpacity(255); }},
        {"Radius", [](auto& e) { e.SetRadius(3); }, [](auto& e) { e.SetRadius(0); }},
        {"Spread", [](auto& e) { e.SetSpread(7); }, [](auto& e) { e.SetSpread(0); }},
        {"Color", [](auto& e) { e.SetColor(0x123456); }, [](auto& e) { e.SetColor(0xBFFFFF); }},
        {"RadiationX", [](auto& e) { e.SetRadiationX(1); }, [](auto& e) { e.SetRadiationX(0); }},
        {"RadiationY", [](auto& e) { e.SetRadiationY(-1); }, [](auto& e) { e.SetRadiationY(0); }},
        {"OffsetX", [](auto& e) { e.SetOffsetX(2); }, [](auto& e) { e.SetOffsetX(0); }},
        {"OffsetY", [](auto& e) { e.SetOffsetY(2); }, [](auto& e) { e.SetOffsetY(0); }},
    };
    for (const ValueSetter& setter : setters) {
        Counter counter;
        // The event goes to the constructor, so the count checked right after setCurrent would
        // also include any notification raised during construction.
        VqTextRadiationEffect effect(counter.Event());
        setter.setCurrent(effect);
        EXPECT_EQ(counter.count(), 0u) << setter.name;
        setter.setNew(effect);
        EXPECT_EQ(counter.count(), 1u) << setter.name;
        // The second setNew writes a value that is now current, so the count stays at one.
        setter.setNew(effect);
        EXPECT_EQ(counter.count(), 1u) << setter.name;
        EXPECT_EQ(counter.senders[0], &effect) << setter.name;
    }
}

TEST(VqTextRadiationEffect, AChangeOfTheOwnFontIsReported) {
    Counter counter;
    VqTextRadiationEffect effect(counter.Event());
    // A change made directly on the owned font is reported through the effect's event, with the
    // effect as sender.
    effect.Font()->SetColor(clRed);
    EXPECT_EQ(counter.count(), 1u);
    EXPECT_EQ(counter.senders[0], &effect);
}

TEST(VqTextRadiationEffect, WritingTheFontCopiesIntoTheOwnFontAndNotifiesOnceMore) {
    Counter counter;
    VqTextRadiationEffect effect(counter.Event());
    TFont* own = effect.Font();
    TFont other;
    other.SetName(L"Arial");
    other.SetHeight(-21);
    other.SetColor(0x00102030);

    // SetFont copies the properties; the effect keeps its own TFont object, which is checked below
    // by pointer identity.
    effect.SetFont(&other);

    EXPECT_EQ(effect.Font(), own);
    EXPECT_EQ(own->Name(), L"Arial");
    EXPECT_EQ(own->Height(), -21);
    EXPECT_EQ(own->Color(), 0x00102030u);
    // The font's own report of the copy, then the effect's.
    EXPECT_EQ(counter.count(), 2u);

    // Passing the effect's own font back to it adds no notification.
    effect.SetFont(own);
    EXPECT_EQ(counter.count(), 2u);
}

TEST(VqTextRadiationEffect, WritingANullFontIsTheAssignmentErrorAndChangesNothing) {
    Counter counter;
    VqTextRadiationEffect effect(counter.Event());
    effect.Font()->SetHeight(-19);
    // The height change above notified once; clearing the senders resets the count so only the
    // failed SetFont is measured.
    counter.senders.clear();

    EXPECT_THROW(effect.SetFont(nullptr), EAssignError);

    EXPECT_EQ(effect.Font()->Height(), -19);
    EXPECT_EQ(counter.count(), 0u);
}

TEST(VqTextRadiationEffect, AssignCopiesAllValuesAndTheFontAndNotifiesTheDestinationLast) {
    VqTextRadiationEffect source;
    source.SetOpacity(90);
    source.SetRadius(4);
    source.SetSpread(33);
    source.SetColor(0x00ABCDEF);
    source.SetOffsetX(-2);
    source.SetOffsetY(6);
    source.Font()->SetName(L"Arial");
    source.Font()->SetHeight(-17);
    source.Font()->SetColor(0x00010203);
    Counter sourceCounter;
    source.OnChange = sourceCounter.Event();

    Counter destCounter;
    VqTextRadiationEffect dest(destCounter.Event());
    // Kept to confirm that Assign copies into the existing font rather than replacing it.
    TFont* destFont = dest.Font();
    bool completeAtLastReport = false;
    // Overwritten on every notification, so after Assign it reflects only the last one, which must
    // already see every copied value, font included.
    destCounter.onEach = [&] {
        completeAtLastReport = dest.Opacity() == 90 && dest.Radius() == 4u && dest.Spread() == 33 &&
                               dest.Color() == 0x00ABCDEFu && dest.OffsetX() == -2 &&
                               dest.OffsetY() == 6 && dest.Font()->Height() == -17;
    };

    dest.Assign(&source);

    EXPECT_EQ(dest.Opacity(), 90);
    EXPECT_EQ(dest.Radius(), 4u);
    EXPECT_EQ(dest.Spread(), 33);
    EXPECT_EQ(dest.Color(), 0x00ABCDEFu);
    EXPECT_EQ(dest.RadiationX(), -2);
    EXPECT_EQ(dest.RadiationY(), 6);
    EXPECT_EQ(dest.Font(), destFont);
    EXPECT_EQ(destFont->Name(), L"Arial");
    EXPECT_EQ(destFont->Height(), -17);
    EXPECT_EQ(destFont->Color(), 0x00010203u);
    // The font copy reports once, then the effect itself once.
    EXPECT_EQ(destCounter.count(), 2u);
    EXPECT_TRUE(completeAtLastReport);
    // Assign must only read the source.
    EXPECT_EQ(sourceCounter.count(), 0u);
}

TEST(VqTextRadiationEffect, AssignWithAnotherClassIsTheAssignmentErrorAndWritesNothing) {
    Counter counter;
    VqTextRadiationEffect effect(counter.Event());
    TFont font;
    font.SetHeight(-30);

    EXPECT_THROW(effect.Assign(&font), EAssignError);
    EXPECT_THROW(effect.Assign(nullptr), EAssignError);
    // Assigning a font to an effect, null to an effect, and an effect to a font all throw, and
    // neither object changes.
    EXPECT_THROW(font.Assign(&effect), EAssignError);

    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(font.Height(), -30);
}

TEST(VqTextRadiationEffect, ReleasingTheHandedOutPainterKeepsItUsable) {
    VqTextRadiationEffect effect;
    TTextPainter* painter = effect.GetPainter();
    // Release on the painter handed out by the effect must not end its use: it still measures
    // text, and the effect still returns the same pointer.
    painter->Release();
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    TRect rect(0, 0, 0, 0);
    painter->CalcRect(bitmap.Canvas(), L"Ok", &rect, DT_SINGLELINE);
    // CalcRect widens the empty rectangle for non-empty text, so a positive Right shows the
    // painter still works after Release.
    EXPECT_GT(rect.Right, 0);
    EXPECT_EQ(effect.GetPainter(), painter);
}

}  // namespace
