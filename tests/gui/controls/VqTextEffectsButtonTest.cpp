/*
 * Tests a button text effect that keeps one glow effect per button state. Raised exists from
 * construction; Sunken, Hovered, Disabled, Focused and Active (state numbers 1 to 5) are made on
 * first read. kLazyStates pairs each lazy state with its number and member-pointer getter and
 * setter, so tests can loop over all five. Exists probes whether a state was made without making
 * it. The tests cover which values a new state copies from Raised, OnChange notification with the
 * text effect as sender, setters that copy values in, and Assign.
 */
#include "gui/controls/VqTextEffects.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using Getter = VqTextRadiationEffect* (VqButtonOuterGlowTextEffect::*)();
using Setter = void (VqButtonOuterGlowTextEffect::*)(VqTextRadiationEffect*);

// One lazy state: its name for failure messages, the number GetEffect and GetPainter take for it,
// and member pointers to its getter and setter.
struct LazyState {
    const char* name;
    int state;
    Getter get;
    Setter set;
};

// Order matters: HoveredFocusedAndActiveStartAsCopiesOfRaised picks entries 1, 3 and 4 by index,
// so reordering would make it test other states.
const LazyState kLazyStates[] = {
    {"Sunken", 1, &VqButtonOuterGlowTextEffect::Sunken, &VqButtonOuterGlowTextEffect::SetSunken},
    {"Hovered", 2, &VqButtonOuterGlowTextEffect::Hovered, &VqButtonOuterGlowTextEffect::SetHovered},
    {"Disabled", 3, &VqButtonOuterGlowTextEffect::Disabled,
     &VqButtonOuterGlowTextEffect::SetDisabled},
    {"Focused", 4, &VqButtonOuterGlowTextEffect::Focused, &VqButtonOuterGlowTextEffect::SetFocused},
    {"Active", 5, &VqButtonOuterGlowTextEffect::Active, &VqButtonOuterGlowTextEffect::SetActive},
};

// Records the sender of each OnChange call in order, so a test can check both how many
// notifications came and who sent them. The event binds this object, so each test declares the
// Counter before the text effect, and the text effect is destroyed first.
struct Counter {
    std::vector<TObject*> senders;
    void Notify(TObject* sender) { senders.push_back(sender); }
    TNotifyEvent Event() { return TNotifyEvent(this, &Counter::Notify); }
};

// A state's effect exists exactly when writing null to it is refused; for a
// state that was never used the write does nothing (and creates nothing).
bool Exists(VqButtonOuterGlowTextEffect& textEffect, const LazyState& state) {
    // A setter that returns normally means no effect existed. Only EAssignError, which null raises
    // for an existing state, counts as existing; any other exception propagates.
    try {
        (textEffect.*state.set)(nullptr);
        return false;
    } catch (const EAssignError&) {
        return true;
    }
}

// Raised with values that differ from every default.
void MakeDistinctive(VqTextRadiationEffect* effect) {
    effect->SetOpacity(100);
    effect->SetRadius(4);
    effect->SetSpread(9);
    effect->SetColor(0x00123456);
    effect->SetOffsetX(7);
    effect->SetOffsetY(8);
    effect->Font()->SetName(L"Arial");
    effect->Font()->SetHeight(-23);
    effect->Font()->SetColor(0x00445566);
}

// Compares the six glow values and the font's name and height, but not the font color. This lets
// Disabled, whose font color differs from Raised, use it too; callers check the color on their
// own.
void ExpectSameValues(VqTextRadiationEffect* actual, VqTextRadiationEffect* expected,
                      const char* name) {
    EXPECT_EQ(actual->Opacity(), expected->Opacity()) << name;
    EXPECT_EQ(actual->Radius(), expected->Radius()) << name;
    EXPECT_EQ(actual->Spread(), expected->Spread()) << name;
    EXPECT_EQ(actual->Color(), expected->Color()) << name;
    EXPECT_EQ(actual->OffsetX(), expected->OffsetX()) << name;
    EXPECT_EQ(actual->OffsetY(), expected->OffsetY()) << name;
    EXPECT_EQ(actual->Font()->Name(), expected->Font()->Name()) << name;
    EXPECT_EQ(actual->Font()->Height(), expected->Font()->Height()) << name;
}

// --- Only Raised exists at first; the others are made on first use ----------

TEST(VqButtonOuterGlowTextEffect, ANewTextEffectHoldsRaisedOnly) {
    Counter counter;
    VqButtonOuterGlowTextEffect textEffect;
    // OnChange is set after construction, so the empty check below covers the Raised read and the
    // null probes, not construction itself.
    textEffect.OnChange = counter.Event();
    ASSERT_NE(textEffect.Raised(), nullptr);
    for (const LazyState& state : kLazyStates) {
        EXPECT_FALSE(Exists(textEffect, state)) << state.name;
    }
    EXPECT_TRUE(counter.senders.empty());
}

TEST(VqButtonOuterGlowTextEffect, StatesOutsideOneToFiveGiveRaisedAndCreateNothing) {
    VqButtonOuterGlowTextEffect textEffect;
    // Every number outside 1..5, negatives and both int extremes included, falls back to Raised
    // for both the effect and its painter.
    for (int state : {0, 6, -1, 100, INT_MIN, INT_MAX}) {
        EXPECT_EQ(textEffect.GetEffect(state), textEffect.Raised()) << state;
        EXPECT_EQ(textEffect.GetPainter(state), textEffect.Raised()->GetPainter()) << state;
    }
    // None of those lookups may have created a lazy state as a side effect.
    for (const LazyState& state : kLazyStates) {
        EXPECT_FALSE(Exists(textEffect, state)) << state.name;
    }
}

TEST(VqButtonOuterGlowTextEffect, EachStateNumberGivesItsOwnEffectAndPainterCreatingOnlyThatOne) {
    for (const LazyState& state : kLazyStates) {
        // A fresh text effect for each state, so the existence check sees only what this state's
        // lookups made.
        VqButtonOuterGlowTextEffect textEffect;
        // The painter is fetched before the getter, so GetPainter alone has to create the state
        // that the getter then returns.
        TTextPainter* painter = textEffect.GetPainter(state.state);
        VqTextRadiationEffect* effect = (textEffect.*state.get)();
        EXPECT_NE(effect, textEffect.Raised()) << state.name;
        EXPECT_EQ(textEffect.GetEffect(state.state), effect) << state.name;
        EXPECT_EQ(painter, effect->GetPainter()) << state.name;
        for (const LazyState& other : kLazyStates) {
            // Table entries are compared by address; this is true only for the state under test.
            EXPECT_EQ(Exists(textEffect, other), &other == &state)
                << state.name << " made " << other.name;
        }
    }
}

TEST(VqButtonOuterGlowTextEffect, SunkenTakesRaisedsFontAndOffsetTwoButKeepsItsOwnGlow) {
    VqButtonOuterGlowTextEffect textEffect;
    MakeDistinctive(textEffect.Raised());

    // State 1 is Sunken. It copies Raised's font but not Raised's offsets (7 and 8) or glow values
    // (100, 4, 9, 0x123456). It gets offsets of 2 and its own opacity 255, radius 0, spread 0 and
    // color 0xBFFFFF.
    VqTextRadiationEffect* sunken = textEffect.GetEffect(1);

    EXPECT_EQ(sunken->Font()->Name(), L"Arial");
    EXPECT_EQ(sunken->Font()->Height(), -23);
    EXPECT_EQ(sunken->Font()->Color(), 0x00445566u);
    EXPECT_EQ(sunken->OffsetX(), 2);
    EXPECT_EQ(sunken->OffsetY(), 2);
    EXPECT_EQ(sunken->Opacity(), 255);
    EXPECT_EQ(sunken->Radius(), 0u);
    EXPECT_EQ(sunken->Spread(), 0);
    EXPECT_EQ(sunken->Color(), 0xBFFFFFu);
}

TEST(VqButtonOuterGlowTextEffect, HoveredFocusedAndActiveStartAsCopiesOfRaised) {
    // Entries 1, 3 and 4 are Hovered, Focused and Active; Sunken and Disabled start differently
    // and have their own tests.
    for (int index : {1, 3, 4}) {
        const LazyState& state = kLazyStates[index];
        VqButtonOuterGlowTextEffect textEffect;
        MakeDistinctive(textEffect.Raised());
        VqTextRadiationEffect* effect = (textEffect.*state.get)();
        ExpectSameValues(effect, textEffect.Raised(), state.name);
        EXPECT_EQ(effect->Font()->Color(), 0x00445566u) << state.name;
    }
}

TEST(VqButtonOuterGlowTextEffect, DisabledStartsAsACopyOfRaisedInGrayTextWhichItsFontCanReplace) {
    VqButtonOuterGlowTextEffect textEffect;
    MakeDistinctive(textEffect.Raised());

    VqTextRadiationEffect* disabled = textEffect.Disabled();

    ExpectSameValues(disabled, textEffect.Raised(), "Disabled");
    EXPECT_EQ(disabled->Font()->Color(), clGrayText);
    // The gray is only a starting value: a later font color written to Disabled sticks and reads
    // back through the getter.
    disabled->Font()->SetColor(0x00303030);
    EXPECT_EQ(textEffect.Disabled()->Font()->Color(), 0x00303030u);
}

TEST(VqButtonOuterGlowTextEffect, AStateEffectDoesNotFollowLaterChangesOfRaised) {
    VqButtonOuterGlowTextEffect textEffect;
    // Red is set before Hovered is created; blue and radius 6 are set after. Hovered keeps red and
    // radius 0, so creation copies values and keeps no link to Raised.
    textEffect.Raised()->Font()->SetColor(clRed);
    VqTextRadiationEffect* hovered = textEffect.Hovered();
    textEffect.Raised()->Font()->SetColor(clBlue);
    textEffect.Raised()->SetRadius(6);
    EXPECT_EQ(hovered->Font()->Color(), clRed);
    EXPECT_EQ(hovered->Radius(), 0u);
}

// --- Changes of any state's effect are changes of the text effect ----------

TEST(VqButtonOuterGlowTextEffect, AChangeOfAnyStatesEffectIsReportedWithTheTextEffectAsSender) {
    Counter counter;
    VqButtonOuterGlowTextEffect textEffect;
    textEffect.OnChange = counter.Event();
    textEffect.Raised()->SetRadius(2);
    ASSERT_EQ(counter.senders.size(), 1u);
    EXPECT_EQ(counter.senders[0], &textEffect);
    for (const LazyState& state : kLazyStates) {
        // The getter may create the state, and creating it notifies, so the senders are cleared
        // after the read and before the change being counted.
        VqTextRadiationEffect* effect = (textEffect.*state.get)();
        counter.senders.clear();
        effect->SetSpread(77);
        ASSERT_EQ(counter.senders.size(), 1u) << state.name;
        EXPECT_EQ(counter.senders[0], &textEffect) << state.name;
    }
}

TEST(VqButtonOuterGlowTextEffect, FillingANewStateEffectIsReported) {
    Counter counter;
    VqButtonOuterGlowTextEffect textEffect;
    textEffect.OnChange = counter.Event();
    // The first read fills a new Sunken and notifies at least once; the second read finds the
    // existing effect and stays silent.
    textEffect.Sunken();
    EXPECT_FALSE(counter.senders.empty());
    counter.senders.clear();
    textEffect.Sunken();
    EXPECT_TRUE(counter.senders.empty());
}

// --- Writing a state copies into the state's own effect --------------------

TEST(VqButtonOuterGlowTextEffect, WritingAStateCopiesIntoItsOwnEffect) {
    VqTextRadiationEffect value;
    MakeDistinctive(&value);
    {
        VqButtonOuterGlowTextEffect textEffect;
        VqTextRadiationEffect* raised = textEffect.Raised();
        // SetRaised keeps the same Raised object and copies the values into it.
        textEffect.SetRaised(&value);
        EXPECT_EQ(textEffect.Raised(), raised);
        ExpectSameValues(raised, &value, "Raised");
    }
    for (const LazyState& state : kLazyStates) {
        VqButtonOuterGlowTextEffect textEffect;
        (textEffect.*state.set)(&value);  // creates the state first
        VqTextRadiationEffect* effect = (textEffect.*state.get)();
        // The state holds its own object, not the pointer passed in, so the setter copies rather
        // than adopting.
        EXPECT_NE(effect, &value) << state.name;
        ExpectSameValues(effect, &value, state.name);
        EXPECT_EQ(effect->Font()->Color(), 0x00445566u) << state.name;

        // A later change to value leaves the state's copy at radius 4. Restoring radius 4 keeps
        // value equal for the next state's round.
        value.SetRadius(11);
        EXPECT_EQ(effect->Radius(), 4u) << state.name;
        value.SetRadius(4);
    }
}

TEST(VqButtonOuterGlowTextEffect, WritingAStatesOwnEffectBackChangesNothing) {
    Counter counter;
    VqButtonOuterGlowTextEffect textEffect;
    VqTextRadiationEffect* hovered = textEffect.Hovered();
    // OnChange is set after Hovered is created, so only the two self-assignments below are
    // watched, and they must report nothing.
    textEffect.OnChange = counter.Event();
    textEffect.SetHovered(hovered);
    textEffect.SetRaised(textEffect.Raised());
    EXPECT_EQ(textEffect.Hovered(), hovered);
    EXPECT_TRUE(counter.senders.empty());
}

TEST(VqButtonOuterGlowTextEffect, WritingNullToAnExistingStateIsTheAssignmentErrorAndKeepsIt) {
    VqButtonOuterGlowTextEffect textEffect;
    textEffect.Raised()->SetRadius(5);
    // Raised always exists, so null is refused, and its radius of 5 survives.
    EXPECT_THROW(textEffect.SetRaised(nullptr), EAssignError);
    EXPECT_EQ(textEffect.Raised()->Radius(), 5u);

    // The getter has made Active, so null is refused for it as well, keeping both the object and
    // its spread of 3.
    VqTextRadiationEffect* active = textEffect.Active();
    active->SetSpread(3);
    EXPECT_THROW(textEffect.SetActive(nullptr), EAssignError);
    EXPECT_EQ(textEffect.Active(), active);
    EXPECT_EQ(active->Spread(), 3);
}

// --- Assign copies all six states; another class is refused ----------------

TEST(VqButtonOuterGlowTextEffect, AssignCopiesAllSixStatesAndLeavesBothHoldingAllSix) {
    VqButtonOuterGlowTextEffect source;
    MakeDistinctive(source.Raised());
    // Sunken gets radius 9, so its copy can be told apart from a state freshly copied from Raised.
    source.Sunken()->SetRadius(9);
    VqButtonOuterGlowTextEffect dest;
    VqTextRadiationEffect* destRaised = dest.Raised();

    dest.Assign(&source);

    // After Assign all five lazy states exist in the source as well as the destination, so Assign
    // creates missing states on both sides.
    for (const LazyState& state : kLazyStates) {
        EXPECT_TRUE(Exists(source, state)) << state.name;
        EXPECT_TRUE(Exists(dest, state)) << state.name;
    }
    EXPECT_EQ(dest.Raised(), destRaised);
    ExpectSameValues(dest.Raised(), source.Raised(), "Raised");
    for (const LazyState& state : kLazyStates) {
        ExpectSameValues((dest.*state.get)(), (source.*state.get)(), state.name);
        // Each destination state is a separate object holding equal values.
        EXPECT_NE((dest.*state.get)(), (source.*state.get)()) << state.name;
    }
    EXPECT_EQ(dest.Sunken()->Radius(), 9u);
    EXPECT_EQ(dest.Disabled()->Font()->Color(), clGrayText);
}

TEST(VqButtonOuterGlowTextEffect, AssignWithAnotherClassIsTheAssignmentErrorAndWritesNothing) {
    VqButtonOuterGlowTextEffect textEffect;
    VqTextRadiationEffect effect;
    effect.SetRadius(3);

    // Both directions between a text effect and a plain radiation effect are refused, and so is
    // null.
    EXPECT_THROW(textEffect.Assign(&effect), EAssignError);
    EXPECT_THROW(effect.Assign(&textEffect), EAssignError);
    EXPECT_THROW(textEffect.Assign(nullptr), EAssignError);

    // Nothing was written: the radius stays 0 here and 3 in the other effect, and no lazy state
    // was created.
    EXPECT_EQ(textEffect.Raised()->Radius(), 0u);
    EXPECT_EQ(effect.Radius(), 3u);
    for (const LazyState& state : kLazyStates) {
        EXPECT_FALSE(Exists(textEffect, state)) << state.name;
    }
}

}  // namespace
