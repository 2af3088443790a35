/*
 * Tests the component and control layer that wraps Win32 windows. TComponent ownership decides
 * what frees what. TWinControl makes its window on first Handle use, maps windows back to
 * controls, and sends each message through WindowProc, WndProc and Dispatch into the mouse, key
 * and click methods and their events. Windowless TGraphicControl children live inside the parent's
 * window, so the parent finds the child under the mouse, tracks enter and leave for them, and
 * paints them clipped into its own DC. Most tests use a hidden host and compare a Log of what the
 * layer did as a whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"
#include "support/FreedObjectTrap.h"
#include "support/PixelProbe.h"
#include "support/TestSupport.h"

namespace {

using Log = std::vector<std::string>;

// A component that writes its name into a log when it is freed.
class LoggedComponent : public TComponent {
public:
    // Passing owner to TComponent puts this component in the owner's list, so the owner frees it.
    LoggedComponent(TComponent* owner, Log& log, std::string name)
        : TComponent(owner), log_(log), name_(std::move(name)) {}
    // The body runs before the TComponent base destructor frees owned components. That is why a
    // name is logged before the names of what it owns.
    ~LoggedComponent() override { log_.push_back(name_); }

private:
    Log& log_;
    std::string name_;
};

// ---- An owner frees what it owns, the last inserted first

TEST(TComponent, OwnerFreesItsComponentsLastFirst) {
    Log log;
    auto* owner = new LoggedComponent(nullptr, log, "owner");
    new LoggedComponent(owner, log, "a");
    auto* b = new LoggedComponent(owner, log, "b");
    new LoggedComponent(b, log, "b.child");
    new LoggedComponent(owner, log, "c");
    EXPECT_EQ(3, owner->ComponentCount());
    EXPECT_EQ(owner, b->Owner());

    // Trace: "owner" logs first, then c, b and a are freed in that order, last inserted first. b
    // logs itself before freeing b.child.
    delete owner;
    // A component's own destructor runs before it frees what it owns.
    EXPECT_EQ((Log{"owner", "c", "b", "b.child", "a"}), log);
}

TEST(TComponent, AComponentFreedFirstLeavesItsOwnersList) {
    Log log;
    TComponent owner(nullptr);
    auto* a = new LoggedComponent(&owner, log, "a");
    auto* b = new LoggedComponent(&owner, log, "b");
    // Deleting a takes it out of the owner's list, so the owner neither counts it nor frees it a
    // second time.
    delete a;
    ASSERT_EQ(1, owner.ComponentCount());
    EXPECT_EQ(b, owner.Components(0));
}

TEST(TComponent, InsertComponentMovesItFromItsFormerOwner) {
    Log log;
    TComponent first(nullptr);
    {
        TComponent second(nullptr);
        auto* moved = new LoggedComponent(&first, log, "moved");
        // Inserting into second removes moved from first, so first's count drops to 0.
        second.InsertComponent(moved);
        EXPECT_EQ(0, first.ComponentCount());
        EXPECT_EQ(&second, moved->Owner());
        // After RemoveComponent, Owner is null and second no longer frees it at the end of the
        // block, which keeps the log empty. first takes it back and frees it at the end of the
        // test.
        second.RemoveComponent(moved);
        EXPECT_EQ(nullptr, moved->Owner());
        first.InsertComponent(moved);
    }
    EXPECT_TRUE(log.empty());  // the second owner no longer owned it
    EXPECT_EQ(1, first.ComponentCount());
}

TEST(TComponentDeathTest, ComponentsOutsideTheListIsAnAssertion) {
    TComponent owner(nullptr);
    // Index 0 of an empty owner must fail an assertion. The test expects exit code 3 and output
    // matching the pattern.
    EXPECT_EXIT(owner.Components(0), testing::ExitedWithCode(3), "Assertion failed: .*file Controls");
}

// ---- Windows: made on demand, parent windows follow parent controls

// A hidden top-level host window for the tests. (Wine waits two seconds for
// the display when a shown top-level window goes away.)
class Host : public TCustomControl {
public:
    // Hidden and 200 by 120.
    explicit Host(TComponent* owner = nullptr) : TCustomControl(owner) {
        SetVisible(false);
        SetBounds(0, 0, 200, 120);
    }
};

// Neither window exists until the host's Handle is asked for. Then the child's window is made
// under it as well.
TEST(TWinControl, WindowIsMadeOnFirstUseWithTheChildWindowsOfItsControls) {
    Host host;
    auto* child = new TCustomControl(&host);
    child->SetParent(&host);
    child->SetBounds(10, 20, 30, 40);
    EXPECT_FALSE(host.HandleAllocated());
    EXPECT_FALSE(child->HandleAllocated());

    const HWND window = host.Handle();
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(child->HandleAllocated());
    EXPECT_EQ(window, GetParent(child->Handle()));
    EXPECT_EQ(&host, TWinControl::FindControl(window));
    RECT place = {};
    GetWindowRect(child->Handle(), &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    // Mapped into the host's client area, bounds (10, 20, 30, 40) give the rectangle 10, 20, 40,
    // 60.
    EXPECT_EQ((TRect(10, 20, 40, 60)), TRect(place));

    // A control that joins a parent with a window gets its own at once.
    auto* late = new TCustomControl(&host);
    late->SetParent(&host);
    ASSERT_TRUE(late->HandleAllocated());
    EXPECT_EQ(window, GetParent(late->Handle()));
}

// Holds the procedure that SetWindowLongPtrW returned, so that ForwardingProcedure, a plain
// function that cannot capture, can chain to it.
WNDPROC g_ourProcedure = nullptr;
LRESULT CALLBACK ForwardingProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(g_ourProcedure, window, msg, wParam, lParam);
}

// The window procedure finds its control in the window's user data, with no
// round trip to the window server; the property stays for code outside.
// FindControl reads the user data of a window that runs our procedure and
// asks the property of any other one: a window someone subclassed after us
// still leads to its control, a foreign window to none.
TEST(TWinControl, EachWindowLeadsToItsControlByItsUserDataAndItsProperty) {
    // Checks both a window of the layer's own class and a system EDIT window, and expects the same
    // mapping for each.
    Host host;
    auto* own = new TCustomControl(&host);
    own->SetParent(&host);
    auto* edit = new TEdit(&host);  // a system class that the layer subclasses
    edit->SetParent(&host);
    for (TWinControl* control : {static_cast<TWinControl*>(own), static_cast<TWinControl*>(edit)}) {
        const HWND window = control->Handle();
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(control), GetWindowLongPtrW(window, GWLP_USERDATA));
        EXPECT_EQ(control, GetPropW(window, L"KorvaneVclControl"));
        EXPECT_EQ(control, TWinControl::FindControl(window));
    }

    const HWND foreign = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, host.Handle(), nullptr,
                                         GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, foreign);
    // User data pointing at a real control does not make a foreign window resolve. FindControl
    // needs more than that.
    SetWindowLongPtrW(foreign, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&host));
    EXPECT_EQ(nullptr, TWinControl::FindControl(foreign));
    DestroyWindow(foreign);

    const HWND window = own->Handle();
    // Subclasses the window after the layer. FindControl must still find own, and messages must
    // still get through.
    g_ourProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ForwardingProcedure)));
    EXPECT_EQ(own, TWinControl::FindControl(window));
    own->SetText(L"still answered");  // messages still reach the control
    EXPECT_EQ(L"still answered", own->Text());
    // Puts the layer's procedure back before own's window is destroyed.
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_ourProcedure));
}

TEST(TWinControl, ReparentingMovesTheWindowAndKeepsItsText) {
    Host first;
    Host second;
    auto* edit = new TEdit(&first);
    edit->SetParent(&first);
    SetWindowTextW(edit->Handle(), L"typed");
    // second's window exists before the move, so edit's window moves under it and keeps the text
    // typed into it.
    second.Handle();

    edit->SetParent(&second);
    EXPECT_EQ(0, first.ControlCount());
    ASSERT_EQ(1, second.ControlCount());
    EXPECT_EQ(second.Handle(), GetParent(edit->Handle()));
    EXPECT_EQ(L"typed", edit->Text());
}

// Both controls belong to owner, but child's parent is parent. Freeing parent destroys the child's
// window and detaches child, while child keeps its text and stays with owner.
TEST(TWinControl, AParentFreedFirstDetachesItsChildrenAndDestroysTheirWindows) {
    TComponent owner(nullptr);
    auto* parent = new Host(&owner);
    auto* child = new TEdit(&owner);
    child->SetParent(parent);
    const HWND childWindow = child->Handle();
    SetWindowTextW(childWindow, L"kept");

    delete parent;
    EXPECT_FALSE(IsWindow(childWindow));
    EXPECT_EQ(nullptr, child->Parent());
    EXPECT_FALSE(child->HandleAllocated());
    EXPECT_EQ(L"kept", child->Text());
    ASSERT_EQ(1, owner.ComponentCount());  // the child lives on with its owner
}

// child has no owner, so only its parent tracks it, and delete must remove it from host.
TEST(TWinControl, FreeingAControlDestroysItsWindowAndLeavesItsParent) {
    Host host;
    auto* child = new TCustomControl(nullptr);
    child->SetParent(&host);
    const HWND childWindow = child->Handle();
    delete child;
    EXPECT_FALSE(IsWindow(childWindow));
    EXPECT_EQ(0, host.ControlCount());
}

// ---- Enabled and visible reach the window

TEST(TWinControl, EnabledAndVisibleReachTheWindow) {
    // State set before the window exists is applied when it is made, and later changes go straight
    // to the window.
    Host host;
    auto* child = new TCustomControl(&host);
    child->SetParent(&host);
    child->SetEnabled(false);
    child->SetVisible(false);
    host.Handle();
    EXPECT_FALSE(IsWindowEnabled(child->Handle()));
    EXPECT_FALSE(IsWindowVisible(child->Handle()));

    child->SetEnabled(true);
    child->SetVisible(true);
    EXPECT_TRUE(IsWindowEnabled(child->Handle()));
    // Checks the WS_VISIBLE bit rather than IsWindowVisible, which also looks at the hidden host.
    EXPECT_NE(0, GetWindowLongPtrW(child->Handle(), GWL_STYLE) & WS_VISIBLE);
}

// ---- Message dispatch order

class RecordingControl : public TCustomControl {
public:
    // Logs each stage a message passes, so one log shows the order in which they run.
    explicit RecordingControl(TComponent* owner) : TCustomControl(owner) {
        SetVisible(false);
        SetBounds(0, 0, 50, 40);
        OnClick = [this](TObject*) { log.push_back("OnClick"); };
        OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            log.push_back("OnMouseDown " + Describe(b, s, x, y));
        };
        OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            log.push_back("OnMouseUp " + Describe(b, s, x, y));
        };
        OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
            log.push_back("OnKeyDown " + std::to_string(key));
            // Clearing 'X' to 0 keeps that key down from reaching the default handling, which the
            // key test checks.
            if (key == 'X') key = 0;
        };
    }
    // Formats as "left+L 5,6", with "+L" only when ssLeft is in the shift state.
    static std::string Describe(TMouseButton b, TShiftState s, int x, int y) {
        return std::string(b == mbLeft ? "left" : b == mbRight ? "right" : "middle") +
               (s.Contains(ssLeft) ? "+L" : "") + " " + std::to_string(x) + "," + std::to_string(y);
    }

    void WndProc(TMessage& message) override {
        if (message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONUP) log.push_back("WndProc");
        TCustomControl::WndProc(message);
    }
    void Dispatch(TMessage& message) override {
        if (message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONUP) log.push_back("Dispatch");
        if (message.Msg == WM_CAPTURECHANGED) log.push_back("WM_CAPTURECHANGED");
        if (message.Msg == WM_CHAR) log.push_back("WM_CHAR reached the default");
        if (message.Msg == WM_KEYDOWN) log.push_back("WM_KEYDOWN reached the default");
        TCustomControl::Dispatch(message);
    }

    Log log;

protected:
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
        // Shows whether the mouse was already captured when MouseDown runs.
        log.push_back(std::string("MouseDown captured=") + (GetCapture() == Handle() ? "yes" : "no"));
        TCustomControl::MouseDown(b, s, x, y);
    }
    void Click() override {
        log.push_back("Click");
        TCustomControl::Click();
    }
};

// Each coordinate is cut to 16 bits, so -1 is packed as 0xFFFF.
LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

TEST(TWinControl, LeftPressAndReleaseInsideRunInTheVclOrder) {
    RecordingControl control(nullptr);
    const HWND window = control.Handle();
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 6));
    EXPECT_EQ(window, GetCapture());
    SendMessageW(window, WM_LBUTTONUP, 0, At(7, 8));
    EXPECT_EQ(nullptr, GetCapture());
    // The press captures the mouse before MouseDown. During the release, capture is given up, and
    // WM_CAPTURECHANGED is dispatched before Click, OnClick and then OnMouseUp.
    EXPECT_EQ((Log{"WndProc", "Dispatch", "MouseDown captured=yes", "OnMouseDown left+L 5,6", "WndProc",
                   "Dispatch", "WM_CAPTURECHANGED", "Click", "OnClick", "OnMouseUp left 7,8"}),
              control.log);
}

TEST(TWinControl, ClickNeedsALeftReleaseInsideAfterALeftPress) {
    struct Case {
        const char* name;
        UINT down, up;
        WPARAM downFlags;
        int upX, upY;
        bool clicks;
    };
    // The control is 50 by 40, so (49, 39) is its last pixel, x 50 is just right of it and y -1
    // just above. Right and middle presses never click.
    const Case cases[] = {
        {"left inside", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, 49, 39, true},
        {"left released right of it", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, 50, 10, false},
        {"left released above it", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, 10, -1, false},
        {"right", WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, 10, 10, false},
        {"middle", WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON, 10, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingControl control(nullptr);
        SendMessageW(control.Handle(), c.down, c.downFlags, At(10, 10));
        SendMessageW(control.Handle(), c.up, 0, At(c.upX, c.upY));
        const bool clicked = std::find(control.log.begin(), control.log.end(), "OnClick") != control.log.end();
        EXPECT_EQ(c.clicks, clicked);
        EXPECT_EQ(nullptr, GetCapture());
    }
}

TEST(TWinControl, AKeyHandlerThatClearsTheKeyKeepsItFromTheWindow) {
    RecordingControl control(nullptr);
    SendMessageW(control.Handle(), WM_KEYDOWN, 'A', 0);
    SendMessageW(control.Handle(), WM_KEYDOWN, 'X', 0);
    // 'A' (65) goes on to the default handling, but 'X' (88) is cleared by OnKeyDown and stops
    // there.
    EXPECT_EQ((Log{"OnKeyDown 65", "WM_KEYDOWN reached the default", "OnKeyDown 88"}), control.log);
}

// ---- Windowless children take the mouse messages over them

class GraphicProbe : public TGraphicControl {
public:
    // Logs each event under its name and fills with color when painted.
    GraphicProbe(TWinControl* parent, const TRect& bounds, Log& log, std::string name, TColor color = clRed)
        : TGraphicControl(parent), log_(log), name_(std::move(name)), fill_(color) {
        SetParent(parent);
        SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            log_.push_back(name_ + " down " + RecordingControl::Describe(b, s, x, y));
        };
        OnMouseMove = [this](TObject*, TShiftState, int x, int y) {
            log_.push_back(name_ + " move " + std::to_string(x) + "," + std::to_string(y));
        };
        OnClick = [this](TObject*) { log_.push_back(name_ + " click"); };
        OnMouseEnter = [this](TObject*) { log_.push_back(name_ + " enter"); };
        OnMouseLeave = [this](TObject*) { log_.push_back(name_ + " leave"); };
    }
    int paints = 0;

protected:
    // Counts paints so tests can tell which children were drawn.
    void Paint() override {
        ++paints;
        Canvas()->Brush()->SetColor(fill_);
        // Larger than the control: the clip keeps the fill inside it.
        Canvas()->FillRect(TRect(-50, -50, 500, 500));
    }

private:
    Log& log_;
    std::string name_;
    TColor fill_;
};

TEST(TGraphicControl, TheTopmostVisibleEnabledChildTakesTheMouseInItsCoordinates) {
    Log log;
    RecordingControl host(nullptr);
    host.SetBounds(0, 0, 100, 100);
    new GraphicProbe(&host, TRect(10, 10, 40, 40), log, "under");
    auto* over = new GraphicProbe(&host, TRect(20, 20, 50, 50), log, "over");
    auto* hidden = new GraphicProbe(&host, TRect(0, 0, 100, 100), log, "hidden");
    hidden->SetVisible(false);
    auto* disabled = new GraphicProbe(&host, TRect(0, 0, 100, 100), log, "disabled");
    disabled->SetEnabled(false);

    const HWND window = host.Handle();
    // Hidden and disabled children are skipped. Of "under" and "over", both containing (25, 30),
    // the one added later wins, so it gets local 5, 10.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(25, 30));   // both: the later one
    // The press gave "over" the mouse, so this move goes to it even outside its box, as 90 - 20,
    // 95 - 20 = 70, 75.
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, At(90, 95));    // captured: still "over"
    SendMessageW(window, WM_LBUTTONUP, 0, At(45, 45));             // inside "over": click
    SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, At(12, 12));  // only "under"
    SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, At(80, 80));  // nobody: the host
    EXPECT_EQ((Log{"over down left+L 5,10", "over move 70,75", "over click", "under down right 2,2"}), log);
    // Only the press at (80, 80), over no eligible child, reached the host's own handlers, which
    // shows the others went only to children.
    EXPECT_EQ(1, std::count(host.log.begin(), host.log.end(), "OnMouseDown right 80,80"));
    EXPECT_EQ(1, std::count_if(host.log.begin(), host.log.end(),
                               [](const std::string& entry) { return entry.rfind("OnMouse", 0) == 0; }));
    EXPECT_EQ(nullptr, GetCapture());
    // (45, 45) lies inside "over" only.
    EXPECT_EQ(over, host.GraphicControlAt(45, 45));
}

TEST(TGraphicControl, APressOnTheHostKeepsTheMouseFromTheChildren) {
    Log log;
    RecordingControl host(nullptr);
    host.SetBounds(0, 0, 100, 100);
    new GraphicProbe(&host, TRect(50, 50, 90, 90), log, "child");
    // The press starts on the host, away from the child, so the host keeps the mouse until
    // release, and the move and release over the child log nothing.
    SendMessageW(host.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    SendMessageW(host.Handle(), WM_MOUSEMOVE, MK_LBUTTON, At(60, 60));
    SendMessageW(host.Handle(), WM_LBUTTONUP, 0, At(60, 60));
    EXPECT_TRUE(log.empty());
}

// ---- Windowless children hear when the mouse enters and leaves them

TEST(TGraphicControl, TheParentTellsAChildWhenTheMouseEntersAndLeavesIt) {
    // A hidden window arms nothing that TME_QUERY could show: read the requests.
    testsupport::RecordingSeams seams;
    // seams collects the TRACKMOUSEEVENT requests made while it is alive, which the test reads at
    // the end.
    Log log;
    RecordingControl host(nullptr);
    host.SetBounds(0, 0, 100, 100);
    new GraphicProbe(&host, TRect(10, 10, 40, 40), log, "a");
    new GraphicProbe(&host, TRect(30, 30, 60, 60), log, "b");  // over a's corner
    auto* hidden = new GraphicProbe(&host, TRect(70, 70, 90, 90), log, "hidden");
    hidden->SetVisible(false);
    const HWND window = host.Handle();

    struct Step {
        UINT msg;
        int x, y;
        Log expected;
    };
    // At (35, 35) both a and b contain the point and b, added later, wins. At (80, 80) only the
    // hidden child does, so nobody is entered. A second WM_MOUSELEAVE finds nothing left to leave.
    const Step steps[] = {
        {WM_MOUSEMOVE, 5, 5, {}},
        {WM_MOUSEMOVE, 15, 15, {"a enter", "a move 5,5"}},
        {WM_MOUSEMOVE, 20, 20, {"a move 10,10"}},
        {WM_MOUSEMOVE, 35, 35, {"a leave", "b enter", "b move 5,5"}},
        {WM_MOUSEMOVE, 80, 80, {"b leave"}},  // over the hidden one: nobody
        {WM_MOUSEMOVE, 15, 15, {"a enter", "a move 5,5"}},
        {WM_MOUSELEAVE, 0, 0, {"a leave"}},
        {WM_MOUSELEAVE, 0, 0, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.msg) + " at " + std::to_string(step.x) + "," + std::to_string(step.y));
        log.clear();
        SendMessageW(window, step.msg, 0, At(step.x, step.y));
        EXPECT_EQ(step.expected, log);
    }
    // Each entry asked the window to report its leave.
    ASSERT_EQ(3u, seams.trackings.size());
    // Three entries, of a, b and a again, made three requests, each for a leave report on the
    // host's window.
    for (const TRACKMOUSEEVENT& request : seams.trackings) {
        EXPECT_EQ(sizeof(TRACKMOUSEEVENT), request.cbSize);
        EXPECT_EQ(static_cast<DWORD>(TME_LEAVE), request.dwFlags);
        EXPECT_EQ(window, request.hwndTrack);
    }
}

TEST(TGraphicControl, WhileAChildHoldsTheMouseOnlyItCanBeEntered) {
    testsupport::RecordingSeams seams;
    Log log;
    RecordingControl host(nullptr);
    host.SetBounds(0, 0, 100, 100);
    new GraphicProbe(&host, TRect(10, 10, 40, 40), log, "a");
    new GraphicProbe(&host, TRect(30, 30, 60, 60), log, "b");
    const HWND window = host.Handle();
    struct Step {
        UINT msg;
        WPARAM keys;
        int x, y;
        Log expected;
    };
    // Holding the press, a keeps the mouse. At (35, 35) b is on top, so a is left but b is not
    // entered, and moves still reach a at 25, 25. Only after the release can b be entered.
    const Step steps[] = {
        {WM_MOUSEMOVE, 0, 15, 15, {"a enter", "a move 5,5"}},
        {WM_LBUTTONDOWN, MK_LBUTTON, 15, 15, {"a down left+L 5,5"}},
        {WM_MOUSEMOVE, MK_LBUTTON, 35, 35, {"a leave", "a move 25,25"}},  // over b, held by a
        {WM_MOUSEMOVE, MK_LBUTTON, 20, 20, {"a enter", "a move 10,10"}},
        {WM_LBUTTONUP, 0, 20, 20, {"a click"}},
        {WM_MOUSEMOVE, 0, 35, 35, {"a leave", "b enter", "b move 5,5"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.msg) + " at " + std::to_string(step.x) + "," + std::to_string(step.y));
        log.clear();
        SendMessageW(window, step.msg, step.keys, At(step.x, step.y));
        EXPECT_EQ(step.expected, log);
    }
}

TEST(TGraphicControl, AChildThatGoesWhileTheMouseIsOverItIsForgotten) {
    testsupport::RecordingSeams seams;
    Log log;
    RecordingControl host(nullptr);
    host.SetBounds(0, 0, 100, 100);
    auto* child = new GraphicProbe(&host, TRect(10, 10, 40, 40), log, "child");
    SendMessageW(host.Handle(), WM_MOUSEMOVE, 0, At(15, 15));
    // The child goes while it is the one under the mouse. The host must forget it, so the later
    // leave and move reach no one.
    delete child;
    log.clear();
    SendMessageW(host.Handle(), WM_MOUSELEAVE, 0, 0);
    SendMessageW(host.Handle(), WM_MOUSEMOVE, 0, At(50, 50));
    EXPECT_TRUE(log.empty());
}

// ---- A click handler may free the control it belongs to

class DoomedControl : public TCustomControl, public testsupport::KeptAfterDelete {
public:
    // OnClick deletes the control. The test expects OnMouseUp never to run after that.
    DoomedControl(TComponent* owner, Log& log) : TCustomControl(owner) {
        SetVisible(false);
        SetBounds(0, 0, 50, 40);
        OnClick = [&log](TObject* sender) {
            log.push_back("OnClick");
            delete sender;
        };
        OnMouseUp = [&log](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("OnMouseUp"); };
    }
};

class DoomedGraphic : public TGraphicControl, public testsupport::KeptAfterDelete {
public:
    DoomedGraphic(TWinControl* parent, Log& log) : TGraphicControl(parent) {
        SetParent(parent);
        SetBounds(0, 0, 50, 40);
        OnClick = [&log](TObject* sender) {
            log.push_back("OnClick");
            delete sender;
        };
        OnMouseUp = [&log](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("OnMouseUp"); };
    }
};

TEST(TControl, AClickHandlerMayFreeItsOwnControl) {
    // Both cases expect only "OnClick" in the log, and the mouse released afterwards.
    testsupport::FreedObjectTrap trap("a control was used after its click handler freed it");
    {
        SCOPED_TRACE("windowed");
        Log log;
        auto* control = new DoomedControl(nullptr, log);
        const HWND window = control->Handle();
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
        SendMessageW(window, WM_LBUTTONUP, 0, At(5, 5));
        EXPECT_EQ((Log{"OnClick"}), log);
        // The windowed control's window is gone with it.
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(nullptr, GetCapture());
    }
    {
        SCOPED_TRACE("windowless");
        Log log;
        RecordingControl host(nullptr);
        new DoomedGraphic(&host, log);
        SendMessageW(host.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
        SendMessageW(host.Handle(), WM_LBUTTONUP, 0, At(5, 5));
        EXPECT_EQ((Log{"OnClick"}), log);
        // The windowless child has left its host's control list.
        EXPECT_EQ(0, host.ControlCount());
        EXPECT_EQ(nullptr, GetCapture());
    }
}

// ---- Painting through the canvas

TColor PixelAt(TBitmap& bitmap, int x, int y) { return testsupport::PixelColor(bitmap, x, y); }

// A 32-bit bitmap whose canvas DC serves as the target of a paint.
struct Surface {
    explicit Surface(int width, int height) {
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(width, height);
    }
    HDC dc() { return bitmap.Canvas()->Handle(); }
    TBitmap bitmap;
};

class PaintedControl : public TCustomControl {
public:
    explicit PaintedControl(TComponent* owner) : TCustomControl(owner) {}
    int paints = 0;

protected:
    // Fills only the top-left 5 by 5 pixels, so the rest shows the control's background colour.
    void Paint() override {
        ++paints;
        Canvas()->Brush()->SetColor(clBlue);
        Canvas()->FillRect(TRect(0, 0, 5, 5));
    }
};

// A hidden white 40 x 30 host with a red windowless child at (10, 10)-(20, 15).
struct PaintScene {
    // The host is hidden and white, and the red child is 10 by 5 at (10, 10).
    PaintScene() {
        host.SetVisible(false);
        host.SetBounds(0, 0, 40, 30);
        host.SetColor(clWhite);
        graphic = new GraphicProbe(&host, TRect(10, 10, 20, 15), log, "g", clRed);
    }
    Log log;
    PaintedControl host{nullptr};
    GraphicProbe* graphic = nullptr;
};

TEST(TWinControl, PaintToRendersBackgroundContentAndChildrenClippedInPlace) {
    PaintScene scene;
    Log& log = scene.log;
    PaintedControl& host = scene.host;
    GraphicProbe* graphic = scene.graphic;
    auto* hidden = new GraphicProbe(&host, TRect(0, 0, 40, 30), log, "h", clLime);
    hidden->SetVisible(false);
    auto* windowed = new PaintedControl(&host);
    windowed->SetParent(&host);
    windowed->SetBounds(30, 20, 8, 8);
    windowed->SetColor(clBlack);

    Surface surface(60, 50);
    surface.bitmap.Canvas()->Brush()->SetColor(clGray);
    surface.bitmap.Canvas()->FillRect(TRect(0, 0, 60, 50));
    // Paints at offset (3, 4). The host covers 3..42 by 4..33 and its blue square 3..7 by 4..8.
    // The red child covers 13..22 by 14..18. The black windowed child covers 33..40 by 24..31,
    // with its blue square at 33..37 by 24..28.
    host.PaintTo(surface.dc(), 3, 4);

    struct Probe {
        int x, y;
        TColor color;
    };
    const Probe probes[] = {
        {2, 3, clGray},    {3, 4, clBlue},    {7, 8, clBlue},    {8, 9, clWhite},  {42, 33, clWhite},
        {43, 34, clGray},  {13, 14, clRed},   {22, 18, clRed},   {23, 18, clWhite}, {22, 19, clWhite},
        {33, 24, clBlue},  {37, 28, clBlue},  {38, 29, clBlack}, {40, 31, clBlack},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(p.color, PixelAt(surface.bitmap, p.x, p.y));
    }
    // The hidden lime child is skipped, and each visible child is painted once.
    EXPECT_EQ(1, graphic->paints);
    EXPECT_EQ(0, hidden->paints);
}

// WM_PRINTCLIENT paints the content and the windowless children into the
// DC it brings, as the window's own paint would, and erases nothing.
TEST(TWinControl, PrintClientPaintsContentAndWindowlessChildrenIntoTheGivenDc) {
    // No offset here, so the child's red covers 10..19 by 10..14.
    PaintScene scene;
    PaintedControl& host = scene.host;
    GraphicProbe* graphic = scene.graphic;

    Surface surface(40, 30);
    surface.bitmap.Canvas()->Brush()->SetColor(clGray);
    surface.bitmap.Canvas()->FillRect(TRect(0, 0, 40, 30));
    EXPECT_EQ(0, SendMessageW(host.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(surface.dc()), PRF_CLIENT));

    EXPECT_EQ(1, host.paints);
    EXPECT_EQ(1, graphic->paints);
    EXPECT_EQ(clBlue, PixelAt(surface.bitmap, 4, 4));
    // Outside the blue square the grey stays, because nothing is erased first.
    EXPECT_EQ(clGray, PixelAt(surface.bitmap, 5, 5));  // no background erased
    EXPECT_EQ(clRed, PixelAt(surface.bitmap, 10, 10));
    EXPECT_EQ(clRed, PixelAt(surface.bitmap, 19, 14));
    EXPECT_EQ(clGray, PixelAt(surface.bitmap, 20, 15));  // the child is clipped to its box
}

TEST(TGraphicControl, InvalidateMarksItsRectangleOfTheParentsWindowForTheNextPaint) {
    Log log;
    // Wine keeps no update region for a hidden window: this one is shown.
    PaintedControl host(nullptr);
    host.SetBounds(0, 0, 40, 30);
    auto* graphic = new GraphicProbe(&host, TRect(10, 10, 20, 20), log, "g");
    // Clears any pending update, so what remains afterwards comes from Invalidate alone.
    ValidateRect(host.Handle(), nullptr);
    graphic->paints = 0;

    graphic->Invalidate();
    RECT dirty = {};
    ASSERT_TRUE(GetUpdateRect(host.Handle(), &dirty, FALSE));
    // Only the child's own box in the parent's window is marked.
    EXPECT_EQ((TRect(10, 10, 20, 20)), TRect(dirty));
    SendMessageW(host.Handle(), WM_PAINT, 0, 0);  // the window's own paint, through BeginPaint
    EXPECT_EQ(1, graphic->paints);
    EXPECT_EQ(1, host.paints);
    // After the paint, no update region is left.
    EXPECT_FALSE(GetUpdateRect(host.Handle(), &dirty, FALSE));
}

// ---- Bounds and automatic size

class SizedControl : public TGraphicControl {
public:
    // A windowless control whose CanResize and CanAutoSize answers tests can set.
    SizedControl() : TGraphicControl(nullptr) {}
    bool refuse = false;
    int autoWidth = -1;  // -1: CanAutoSize leaves the size alone

protected:
    // Returning false refuses any new size.
    bool CanResize(int& w, int& h) override { return !refuse; }
    bool CanAutoSize(int& w, int& h) override {
        if (autoWidth >= 0) w = autoWidth;
        return true;
    }
};

TEST(TControl, SetBoundsAsksCheckNewSize) {
    struct Case {
        const char* name;
        bool autoSize, refuse;
        int autoWidth;
        TRect expected;
    };
    // With refuse set, SetBounds leaves (0, 0, 5, 5) untouched. With automatic size on, a width of
    // 77 gives right = 1 + 77 = 78. With autoWidth -1 the asked width of 10 stays. Without
    // automatic size, autoWidth is ignored.
    const Case cases[] = {
        {"plain", false, false, 77, TRect(1, 2, 11, 22)},
        {"refused: nothing moves", false, true, -1, TRect(0, 0, 5, 5)},
        {"automatic size wins", true, false, 77, TRect(1, 2, 78, 22)},
        {"automatic size that agrees", true, false, -1, TRect(1, 2, 11, 22)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SizedControl control;
        control.SetBounds(0, 0, 5, 5);
        control.refuse = c.refuse;
        control.autoWidth = c.autoWidth;
        control.SetAutoSize(c.autoSize);
        control.SetBounds(1, 2, 10, 20);
        EXPECT_EQ(c.expected, control.BoundsRect());
    }
}

TEST(TControl, SwitchingAutoSizeOnSizesAtOnce) {
    SizedControl control;
    control.SetBounds(3, 4, 5, 6);
    control.autoWidth = 40;
    // Switching on sizes at once: width 40 gives right = 3 + 40 = 43, and the height of 6 keeps
    // bottom at 10.
    control.SetAutoSize(true);
    EXPECT_EQ((TRect(3, 4, 43, 10)), control.BoundsRect());
}

// ---- Fonts follow the parent until a control's own font changes

TEST(TControl, ParentFontFollowsTheParentUntilTheControlsFontChanges) {
    Host host;
    host.Font()->SetName(L"Arial");
    auto* follower = new TEdit(&host);
    auto* own = new TEdit(&host);
    follower->SetParent(&host);
    own->SetParent(&host);
    EXPECT_EQ(L"Arial", follower->Font()->Name());
    // Changing its own font turns ParentFont off for own alone.
    own->Font()->SetHeight(30);
    EXPECT_FALSE(own->ParentFont());
    EXPECT_TRUE(follower->ParentFont());

    host.Font()->SetName(L"Tahoma");
    EXPECT_EQ(L"Tahoma", follower->Font()->Name());
    EXPECT_EQ(L"Arial", own->Font()->Name());
    // The follower's window uses the follower's current font handle.
    EXPECT_EQ(reinterpret_cast<LRESULT>(follower->Font()->Handle()),
              SendMessageW(follower->Handle(), WM_GETFONT, 0, 0));
}

// ---- TEdit: a real EDIT window

TEST(TEdit, IsARealEditWhoseTextIsTheWindowsText) {
    Host host;
    TEdit* edit = new TEdit(&host);
    edit->SetParent(&host);
    edit->SetText(L"before");
    wchar_t className[16] = {};
    GetClassNameW(edit->Handle(), className, 16);
    EXPECT_STREQ(L"Edit", className);
    // The test expects a default size of 121 by 21.
    EXPECT_EQ(121, edit->Width());
    EXPECT_EQ(21, edit->Height());
    wchar_t text[16] = {};
    GetWindowTextW(edit->Handle(), text, 16);
    EXPECT_STREQ(L"before", text);

    // The caret sits at the start, so "!" goes before the text, and Text reads it back from the
    // window.
    SendMessageW(edit->Handle(), WM_CHAR, L'!', 0);  // typed at the caret
    EXPECT_EQ(L"!before", edit->Text());
}

}  // namespace

namespace {

// ---- WindowProc sees the window's messages first; a replacement passes on

TEST(TWinControl, AReplacedWindowProcSeesMessagesFirstAndPassesOnWhatItDoesNotTake) {
    // taken records each WM_APP the replacement answers itself.
    std::vector<UINT> taken;
    RecordingControl control(nullptr);
    const TWndMethod original = control.WindowProc;
    control.WindowProc = [&](TMessage& message) {
        if (message.Msg == WM_APP) {
            taken.push_back(message.Msg);
            message.Result = 7;
            return;
        }
        original(message);
    };
    EXPECT_EQ(7, SendMessageW(control.Handle(), WM_APP, 0, 0));
    EXPECT_EQ(7, control.Perform(WM_APP, 0, 0));  // Perform goes the same way
    SendMessageW(control.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ((std::vector<UINT>{WM_APP, WM_APP}), taken);
    // Passed on: the control's own handling ran.
    EXPECT_EQ((Log{"WndProc", "Dispatch", "MouseDown captured=yes", "OnMouseDown left+L 5,5"}), control.log);
    // Releases the mouse that the press above captured.
    SendMessageW(control.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

TEST(TWinControl, AControlBeingFreedHandlesItsLastMessagesItself) {
    bool replacementGone = false;
    auto* control = new RecordingControl(nullptr);
    const HWND window = control->Handle();
    // The replacement belongs to an object that goes before the control.
    control->WindowProc = [&replacementGone](TMessage&) { replacementGone = true; };
    // Only a call made while the control is being freed can set this.
    replacementGone = false;
    delete control;
    EXPECT_FALSE(IsWindow(window));
    // The control handled its last messages itself and never called the replacement.
    EXPECT_FALSE(replacementGone);
}

// ---- A child's WM_NOTIFY comes back to the child as CN_NOTIFY

class NotifyProbe : public TCustomControl {
public:
    // Answers both messages with 40 plus the notification code, and logs which one came.
    explicit NotifyProbe(TComponent* owner) : TCustomControl(owner) {}
    std::vector<std::string> log;

    void Dispatch(TMessage& message) override {
        if (message.Msg == CN_NOTIFY || message.Msg == WM_NOTIFY) {
            const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
            log.push_back(std::string(message.Msg == CN_NOTIFY ? "CN_NOTIFY " : "WM_NOTIFY ") +
                          std::to_string(static_cast<int>(header->code)));
            message.Result = 40 + static_cast<int>(header->code);
            return;
        }
        TCustomControl::Dispatch(message);
    }
};

TEST(TWinControl, AChildsNotificationIsPassedBackToTheChild) {
    Host host;
    NotifyProbe parent(nullptr);
    parent.SetParent(&host);
    auto* child = new NotifyProbe(&parent);
    child->SetParent(&parent);
    TCustomControl stranger(nullptr);  // a window that is no child of the parent
    stranger.SetVisible(false);

    NMHDR fromChild{child->Handle(), 1, 1};
    // A notification from its own child is passed back to that child as CN_NOTIFY, which answers
    // 41. The parent logs nothing for it.
    EXPECT_EQ(41, SendMessageW(parent.Handle(), WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&fromChild)));
    NMHDR fromStranger{stranger.Handle(), 2, 2};
    // The stranger is no child of the parent, so the parent handles WM_NOTIFY itself and answers
    // 42.
    EXPECT_EQ(42, SendMessageW(parent.Handle(), WM_NOTIFY, 2, reinterpret_cast<LPARAM>(&fromStranger)));
    EXPECT_EQ((std::vector<std::string>{"CN_NOTIFY 1"}), child->log);
    EXPECT_EQ((std::vector<std::string>{"WM_NOTIFY 2"}), parent.log);
}

// ---- BringToFront: last among the siblings, window on top

TEST(TControl, BringToFrontPutsTheControlAboveItsSiblings) {
    Host host;
    Log log;
    auto* lower = new GraphicProbe(&host, TRect(0, 0, 20, 20), log, "lower", clRed);
    auto* upper = new GraphicProbe(&host, TRect(0, 0, 20, 20), log, "upper", clLime);
    auto* first = new TCustomControl(&host);
    first->SetParent(&host);
    auto* second = new TCustomControl(&host);
    second->SetParent(&host);
    host.Handle();
    // Both windowless children cover (5, 5), and the one added later is found.
    EXPECT_EQ(upper, host.GraphicControlAt(5, 5));

    lower->BringToFront();
    EXPECT_EQ(lower, host.GraphicControlAt(5, 5));
    // BringToFront moves it to the end of the control list, where the search finds it first.
    EXPECT_EQ(lower, host.Controls(host.ControlCount() - 1));

    const HWND top = GetWindow(host.Handle(), GW_CHILD);
    // Picks whichever of the two windows is not on top now, so the check always sees a change.
    const HWND other = top == first->Handle() ? second->Handle() : first->Handle();
    TWinControl::FindControl(other)->BringToFront();
    // GW_CHILD gives the child window at the top of the order.
    EXPECT_EQ(other, GetWindow(host.Handle(), GW_CHILD));
}

}  // namespace
