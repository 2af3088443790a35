/*
 * Checks the copy protocol of TPersistent and how TClosure events behave. Assign on a destination
 * hands the work to the source's AssignTo. Setting copies its value only into another Setting and
 * otherwise falls back to the base AssignTo, whose EAssignError names both classes, or nil for a
 * null source. The closure tests cover an event bound to an object and a member function, one
 * holding a callable, and each way of leaving one empty, where a call does nothing and an int
 * result comes back as 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/Classes.h"

namespace {

// A settings object that copies itself into its own kind only.
class Setting : public TPersistent {
public:
    const char* ClassName() const override { return "Setting"; }
    int value = 0;

protected:
    // Tests the destination's kind, not its own. Any other destination goes on to the base, which
    // the next test shows raising EAssignError.
    void AssignTo(TPersistent* dest) override {
        if (auto* other = dynamic_cast<Setting*>(dest)) {
            other->value = value;
            return;
        }
        TPersistent::AssignTo(dest);
    }
};

class Other : public TPersistent {
public:
    const char* ClassName() const override { return "Other"; }
};

// --- Assign asks the source; a pair that neither side knows is the assignment error.

TEST(Persistent, AssignAsksTheSourceToCopyItself) {
    Setting from;
    Setting to;
    from.value = 7;
    to.Assign(&from);
    EXPECT_EQ(7, to.value);
}

TEST(Persistent, UnknownSourceOrNullIsTheAssignmentError) {
    Setting setting;
    Other other;
    struct Case {
        TPersistent* dest;
        TPersistent* source;
        const char* message;
    } cases[] = {
        {&other, &setting, "Cannot assign a Setting to a Other"},
        {&setting, &other, "Cannot assign a Other to a Setting"},
        {&setting, nullptr, "Cannot assign a nil to a Setting"},
    };
    for (const Case& c : cases) {
        try {
            c.dest->Assign(c.source);
            // Reached only when Assign returned without throwing.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EAssignError& error) {
            EXPECT_EQ(std::string(c.message), error.what());
        }
    }
}

// --- Events: assigned when a method or callable is set; an unassigned one does nothing.

struct Listener {
    int calls = 0;
    TObject* last = nullptr;
    void Notify(TObject* sender) {
        ++calls;
        last = sender;
    }
    int Twice(int x) { return 2 * x; }
};

TEST(Closure, BoundMethodIsAssignedAndCalledWithTheArguments) {
    Listener listener;
    Other sender;
    TNotifyEvent event(&listener, &Listener::Notify);
    EXPECT_TRUE(event.Assigned());
    EXPECT_TRUE(static_cast<bool>(event));
    EXPECT_EQ(&listener, event.Data());
    event(&sender);
    EXPECT_EQ(1, listener.calls);
    EXPECT_EQ(&sender, listener.last);

    TClosure<int(int)> twice(&listener, &Listener::Twice);
    EXPECT_EQ(42, twice(21));
}

TEST(Closure, UnsetOrNullMethodIsUnassignedAndCallingItDoesNothing) {
    Listener listener;
    void (Listener::*none)(TObject*) = nullptr;
    // Four ways to be empty: default, nullptr, a null member pointer with a real object, and a
    // real member with a null object. Each must report unassigned and ignore the call.
    TNotifyEvent events[] = {TNotifyEvent(), TNotifyEvent(nullptr),
                             TNotifyEvent(&listener, none),
                             TNotifyEvent(static_cast<Listener*>(nullptr), &Listener::Notify)};
    for (const TNotifyEvent& event : events) {
        EXPECT_FALSE(event.Assigned());
        event(nullptr);
    }
    EXPECT_EQ(0, listener.calls);
    // An unassigned closure with a result returns a value-initialised int, 0 here, and nothing is
    // computed from the 5.
    EXPECT_EQ(0, TClosure<int(int)>()(5));
}

TEST(Closure, CallableIsAssignedAndCanBeCleared) {
    int calls = 0;
    TNotifyEvent event = [&calls](TObject*) { ++calls; };
    EXPECT_TRUE(event.Assigned());
    // A callable has no object behind it, so Data is null.
    EXPECT_EQ(nullptr, event.Data());
    event(nullptr);
    // Assigning nullptr clears the callable, so the second call is ignored and calls stays at 1.
    event = nullptr;
    EXPECT_FALSE(event.Assigned());
    event(nullptr);
    EXPECT_EQ(1, calls);
}

}  // namespace
