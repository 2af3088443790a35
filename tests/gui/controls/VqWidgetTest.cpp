/*
 * Tests the lightweight widget tree: sizing and AutoSize decisions, repaint requests forwarded
 * through parents to a host control, mouse routing with hover, capture and click, child ownership,
 * and painting into bitmaps. Probe, a recording subclass, logs each overridden hook and each
 * assigned event as "name entry" in a shared vector. That lets tests compare the exact order in
 * which hooks and events fire across a tree. Mouse input enters at a root through the Handle
 * methods, which route it to children in their local coordinates. The painting tests set viewport
 * origins and clip regions with kittest helpers, read pixels back, and check that the device
 * context state is restored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/controls/VqWidget.h"
#include "KitTestSupport.h"

namespace {

using vq::VqWidget;
using Log = std::vector<std::string>;

// Formats a point as "x,y" for log entries and trace labels.
std::string Coordinates(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
// Any button other than left or right is logged as middle.
std::string ButtonName(TMouseButton b) { return b == mbLeft ? "left" : b == mbRight ? "right" : "middle"; }

// A widget that records its hooks and events into a shared log.
class Probe : public VqWidget {
public:
    // The parent is set before the bounds; the default box is 0,0 to 100,100, passed on as
    // position plus width and height.
    Probe(Log& log, std::string name, VqWidget* parent = nullptr, TRect bounds = TRect(0, 0, 100, 100))
        : log_(log), name_(std::move(name)) {
        SetParent(parent);
        SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        // Event handlers log with an "On" prefix and the overridden hooks without one, so each log
        // shows which of the two ran first.
        OnClick = [this](VqWidget*) { Add("OnClick"); };
        OnMouseDown = [this](VqWidget*, TMouseButton b, TShiftState, int x, int y) {
            Add("OnMouseDown " + ButtonName(b) + " " + Coordinates(x, y));
        };
        OnMouseUp = [this](VqWidget*, TMouseButton b, TShiftState, int x, int y) {
            Add("OnMouseUp " + ButtonName(b) + " " + Coordinates(x, y));
        };
        OnMouseMove = [this](VqWidget*, TShiftState, int x, int y) { Add("OnMouseMove " + Coordinates(x, y)); };
        OnMouseEnter = [this](VqWidget*) { Add("OnMouseEnter"); };
        OnMouseLeave = [this](VqWidget*) { Add("OnMouseLeave"); };
    }
    // Logs "deleted" so the ownership tests can see the order in which a tree is destroyed.
    ~Probe() override { Add("deleted"); }

    // Writes the base class's scroll origin, which the mouse tests see added to the local
    // coordinates.
    void SetScrollOrigin(TPoint origin) { scrollOrigin_ = origin; }
    void SetListener(VqWidget* listener) { listener_ = listener; }

    void CaptureChanged(VqWidget* holder) override {
        // The static_cast assumes every capture holder reported in these tests is a Probe; a null
        // holder logs as "none".
        Add(std::string("CaptureChanged ") + (holder == nullptr ? "none" : static_cast<Probe*>(holder)->name_));
    }
    void MouseMove(TShiftState, int x, int y) override { Add("MouseMove " + Coordinates(x, y)); }
    void MouseDown(TMouseButton b, TShiftState, int x, int y) override {
        Add("MouseDown " + ButtonName(b) + " " + Coordinates(x, y));
    }
    void MouseUp(TMouseButton b, TShiftState, int x, int y) override {
        Add("MouseUp " + ButtonName(b) + " " + Coordinates(x, y));
    }
    void MouseEnter() override { Add("MouseEnter"); }
    void MouseLeave() override { Add("MouseLeave"); }
    void Click() override { Add("Click"); }

private:
    void Add(const std::string& entry) { log_.push_back(name_ + " " + entry); }

    Log& log_;
    std::string name_;
};

// Shift state with the left button held, which decides whether a pressed child keeps the capture
// during moves.
const TShiftState kLeftHeld{ssLeft};
const TShiftState kNone{};

// ---- Sizing

TEST(VqWidget, OnResizeFiresOnlyWhenTheSizeChanges) {
    VqWidget widget;
    int resizes = 0;
    widget.OnResize = [&](VqWidget*) { ++resizes; };
    // The test expects this first SetBounds to change the size, counting one resize.
    widget.SetBounds(0, 0, 10, 10);
    EXPECT_EQ(1, resizes);
    widget.SetBounds(5, 6, 10, 10);  // moved only
    EXPECT_EQ(1, resizes);
    EXPECT_EQ(5, widget.Left());
    // Width and height change in two separate calls, each counting a resize: 1 + 2 = 3.
    widget.SetWidth(20);
    widget.SetHeight(30);
    EXPECT_EQ(3, resizes);
    widget.SetLeft(7);  // store only
    EXPECT_EQ(3, resizes);
    EXPECT_EQ(7, widget.Left());
}

TEST(VqWidget, LargestSizeKeepsItsMaximaWhenTheWidgetShrinks) {
    VqWidget widget;
    // Widths 50, 20, 5 and heights 10, 40, 5: each axis keeps its own maximum, 50 and 40, even
    // though they come from different calls.
    widget.SetBounds(0, 0, 50, 10);
    widget.SetBounds(0, 0, 20, 40);
    widget.SetBounds(0, 0, 5, 5);
    EXPECT_EQ(50, widget.LargestWidth());
    EXPECT_EQ(40, widget.LargestHeight());
    EXPECT_EQ(5, widget.Width());
}

class SizingWidget : public VqWidget {
public:
    bool refuse = false;
    int autoWidth = -1;  // -1: CanAutoSize leaves the size alone

    // Refusing rejects the whole request, position included.
    bool CanResize(int&, int&) override { return !refuse; }
    // Only the width is adjusted; the height always passes through.
    bool CanAutoSize(int& w, int&) override {
        if (autoWidth >= 0) w = autoWidth;
        return true;
    }
};

TEST(VqWidget, CheckNewSizeDecidesTheSize) {
    struct Case {
        const char* name;
        bool autoSize, refuse;
        int autoWidth;
        TRect expected;
    };
    // The starting box 1,1 of size 2x2 is TRect(1,1,3,3), and the request 4,5 of size 10x20 is
    // TRect(4,5,14,25); an automatic width of 60 gives a right edge of 4 + 60 = 64.
    const Case cases[] = {
        {"refused: position and size stay", true, true, -1, TRect(1, 1, 3, 3)},
        {"automatic size wins", true, false, 60, TRect(4, 5, 64, 25)},
        {"automatic size that agrees", true, false, -1, TRect(4, 5, 14, 25)},
        {"without AutoSize the request stands", false, false, 60, TRect(4, 5, 14, 25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SizingWidget widget;
        widget.SetBounds(1, 1, 2, 2);
        widget.refuse = c.refuse;
        widget.autoWidth = c.autoWidth;
        widget.SetAutoSize(c.autoSize);
        widget.SetBounds(4, 5, 10, 20);
        // Built as edges, so right is Left plus Width and bottom is Top plus Height.
        EXPECT_EQ(c.expected, TRect(widget.Left(), widget.Top(), widget.Left() + widget.Width(),
                                     widget.Top() + widget.Height()));
    }
}

// ---- Repaint requests reach the host through the parents

class CountingHost : public TCustomControl {
public:
    // Hidden so the host never appears, and Invalidate only counts calls.
    CountingHost() : TCustomControl(nullptr) { SetVisible(false); }
    void Invalidate() override { ++invalidations; }
    int invalidations = 0;
};

TEST(VqWidget, ChangesRequestARepaintOfTheHostOnlyWhenSomethingChanged) {
    CountingHost host;
    Log log;
    Probe root(log, "root");
    root.SetHost(&host);
    // Owned by root, which deletes it, so there is no delete here.
    auto* child = new Probe(log, "child", &root);

    struct Step {
        const char* name;
        void (*change)(VqWidget&);
        int repaints;
    };
    // Each change is made on the child, so its request must pass through root to reach the host;
    // repaints is the count the test expects for that step.
    const Step steps[] = {
        {"same caption", [](VqWidget& w) { w.SetCaption(L""); }, 0},
        {"new caption", [](VqWidget& w) { w.SetCaption(L"x"); }, 1},
        {"same visibility", [](VqWidget& w) { w.SetVisible(true); }, 0},
        {"hidden", [](VqWidget& w) { w.SetVisible(false); }, 1},
        {"same enabled", [](VqWidget& w) { w.SetEnabled(true); }, 0},
        {"disabled", [](VqWidget& w) { w.SetEnabled(false); }, 1},
        {"same alpha", [](VqWidget& w) { w.SetAlphaValue(255); }, 1},
        {"bounds", [](VqWidget& w) { w.SetBounds(1, 2, 3, 4); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Reset per step so each expectation counts only that step's requests.
        host.invalidations = 0;
        step.change(*child);  // through the parent
        EXPECT_EQ(step.repaints, host.invalidations);
    }
    // A widget with neither a parent nor a host must not fail when it asks for a repaint.
    VqWidget orphan;
    orphan.SetCaption(L"nobody to ask");  // neither parent nor host: nothing happens
}

TEST(VqWidget, RoutingRepaintsNothing) {
    CountingHost host;
    Log log;
    Probe root(log, "root");
    root.SetHost(&host);
    new Probe(log, "child", &root, TRect(0, 0, 50, 50));
    // Hover, press, release and leave are routed here, and none of them may ask the host to
    // repaint.
    root.HandleMouseMove(kNone, 10, 10);
    root.HandleMouseDown(mbLeft, kLeftHeld, 10, 10);
    root.HandleMouseUp(mbLeft, kNone, 10, 10);
    root.HandleMouseLeave();
    EXPECT_EQ(0, host.invalidations);
}

// ---- A root without children

TEST(VqWidget, ALeftReleaseAfterAPressClicksWhereverThePointerIs) {
    Log log;
    // Root at (10,20) with scroll origin (1,2): the press at 15,25 becomes 15-10+1, 25-20+2 = 6,7,
    // and the release at 500,500 becomes 491,482.
    Probe root(log, "root", nullptr, TRect(10, 20, 60, 70));
    root.SetScrollOrigin(TPoint(1, 2));
    root.HandleMouseDown(mbLeft, kLeftHeld, 15, 25);
    EXPECT_EQ(&root, root.CaptureHolder());
    // The release lands far outside the widget yet still clicks, because the widget has held the
    // capture since the press.
    root.HandleMouseUp(mbLeft, kNone, 500, 500);  // far outside
    EXPECT_FALSE(root.HasCapture());
    // Click and OnClick come before the MouseUp hook and OnMouseUp.
    EXPECT_EQ((Log{"root MouseDown left 6,7", "root OnMouseDown left 6,7", "root Click", "root OnClick",
                   "root MouseUp left 491,482", "root OnMouseUp left 491,482"}),
              log);
}

TEST(VqWidget, CaptureAndClickFollowTheButtonsAndLeaves) {
    struct Case {
        const char* name;
        bool rightPressAndRelease, leaveBeforeRelease, clicks;
    };
    const Case cases[] = {
        {"left press and release", false, false, true},
        {"a right release keeps the capture", true, false, true},
        {"a leave in between takes the capture", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        Probe root(log, "root");
        // This first move makes the root hovered before any press.
        root.HandleMouseMove(kNone, 5, 5);
        if (c.rightPressAndRelease) {
            // A right press and release leaves the capture in place, and the later left press and
            // release still click.
            root.HandleMouseDown(mbRight, TShiftState{ssRight}, 5, 5);
            root.HandleMouseUp(mbRight, kNone, 5, 5);
            EXPECT_TRUE(root.HasCapture());
        }
        root.HandleMouseDown(mbLeft, kLeftHeld, 5, 5);
        if (c.leaveBeforeRelease) {
            // A leave while the left button is down drops both capture and hover, so the following
            // release does not click.
            root.HandleMouseLeave();
            EXPECT_FALSE(root.HasCapture());
            EXPECT_FALSE(root.Hovered());
        }
        root.HandleMouseUp(mbLeft, kNone, 5, 5);
        EXPECT_EQ(c.clicks, std::count(log.begin(), log.end(), "root OnClick") == 1);
        // Never more than one click per release.
        EXPECT_LE(std::count(log.begin(), log.end(), "root OnClick"), 1);
    }
}

TEST(VqWidget, WithoutClickOnReleaseTheReleaseOnlyFreesTheCapture) {
    Log log;
    Probe root(log, "root");
    // An empty style set turns off click-on-release, so the release frees the capture without any
    // click.
    root.SetStyle(vq::WidgetStyles{});
    root.HandleMouseDown(mbLeft, kLeftHeld, 5, 5);
    root.HandleMouseUp(mbLeft, kNone, 5, 5);
    EXPECT_FALSE(root.HasCapture());
    EXPECT_EQ(0, std::count(log.begin(), log.end(), "root OnClick"));
}

TEST(VqWidget, EnterIsReportedOncePerHoverAndChildrenLeaveFirst) {
    Log log;
    Probe root(log, "root");
    new Probe(log, "child", &root, TRect(0, 0, 10, 10));
    // Both moves fall inside the child, so root and child each enter once; the child sits at the
    // origin, so its coordinates equal root's.
    root.HandleMouseMove(kNone, 5, 5);
    root.HandleMouseMove(kNone, 6, 6);
    root.HandleMouseLeave();
    // The second leave adds nothing; on the first, the child leaves before root.
    root.HandleMouseLeave();
    EXPECT_EQ((Log{"root MouseEnter", "root OnMouseEnter", "child MouseEnter", "child OnMouseEnter",
                   "child MouseMove 5,5", "child OnMouseMove 5,5", "child MouseMove 6,6", "child OnMouseMove 6,6",
                   "child MouseLeave", "child OnMouseLeave", "root MouseLeave", "root OnMouseLeave"}),
              log);
}

// ---- Children

TEST(VqWidget, TheLaterOfTwoOverlappingChildrenTakesThePressInItsCoordinates) {
    Log log;
    Probe root(log, "root");
    // Both children cover 40,45, and over, added later, wins; its box starts at 30,30, so the
    // press arrives as 10,15.
    auto* under = new Probe(log, "under", &root, TRect(10, 10, 50, 50));
    auto* over = new Probe(log, "over", &root, TRect(30, 30, 70, 70));
    root.HandleMouseDown(mbLeft, kLeftHeld, 40, 45);
    EXPECT_EQ((Log{"over MouseDown left 10,15", "over OnMouseDown left 10,15"}), log);
    // The capture holder is reported the same from root and from over itself.
    EXPECT_EQ(over, root.CaptureHolder());
    EXPECT_EQ(over, over->CaptureHolder());
    EXPECT_EQ(over, root.ChildAt(40, 45));
    EXPECT_EQ(under, root.ChildAt(20, 20));
    // ChildAt returns null where no child covers the point.
    EXPECT_EQ(nullptr, root.ChildAt(80, 80));
}

TEST(VqWidget, HiddenOrDisabledWidgetsIgnoreTheMouseButStillLeave) {
    for (bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "hidden" : "disabled");
        Log log;
        Probe root(log, "root");
        auto* child = new Probe(log, "child", &root, TRect(0, 0, 50, 50));
        root.HandleMouseMove(kNone, 5, 5);
        ASSERT_TRUE(child->Hovered());
        // The child is hidden or disabled while it is still hovered.
        if (hide) child->SetVisible(false); else child->SetEnabled(false);
        log.clear();

        // The child's handlers are called directly rather than through root, showing that the
        // widget itself ignores the input.
        EXPECT_EQ(nullptr, root.ChildAt(5, 5));
        child->HandleMouseMove(kNone, 5, 5);
        child->HandleMouseDown(mbLeft, kLeftHeld, 5, 5);
        child->HandleMouseUp(mbLeft, kNone, 5, 5);
        EXPECT_TRUE(log.empty());
        // Leave is still delivered so the earlier hover can end.
        child->HandleMouseLeave();
        EXPECT_FALSE(child->Hovered());
        EXPECT_EQ((Log{"child MouseLeave", "child OnMouseLeave"}), log);
    }
}

TEST(VqWidget, APressedChildKeepsMovesAndTheReleaseWhileTheLeftButtonIsHeld) {
    Log log;
    Probe root(log, "root");
    new Probe(log, "child", &root, TRect(10, 10, 30, 30));
    root.HandleMouseDown(mbLeft, kLeftHeld, 15, 15);
    log.clear();
    // With the left button held, a move outside the child still reaches it in its own coordinates,
    // 90-10 = 80; root and child log their enter first because no move preceded the press.
    root.HandleMouseMove(kLeftHeld, 90, 90);  // outside the child: still its move
    root.HandleMouseUp(mbLeft, kNone, 90, 90);  // and its release, and its click
    EXPECT_EQ((Log{"root MouseEnter", "root OnMouseEnter", "child MouseEnter", "child OnMouseEnter",
                   "child MouseMove 80,80", "child OnMouseMove 80,80", "child Click", "child OnClick", "child MouseUp left 80,80", "child OnMouseUp left 80,80"}),
              log);
    EXPECT_FALSE(root.HasCapture());  // the child let go, so the chain is gone
}

TEST(VqWidget, AMoveWithoutTheLeftButtonTakesBackAChildsCapture) {
    Log log;
    Probe root(log, "root");
    auto* child = new Probe(log, "child", &root, TRect(10, 10, 30, 30));
    root.HandleMouseDown(mbLeft, kLeftHeld, 15, 15);
    // A move without the left button ends the child's capture, and the move goes to root itself.
    root.HandleMouseMove(kNone, 90, 90);
    EXPECT_FALSE(root.HasCapture());
    EXPECT_FALSE(child->HasCapture());  // the chain below was released too
    EXPECT_EQ("root OnMouseMove 90,90", log.back());

    // A capture the widget holds for itself survives such a move.
    root.HandleMouseDown(mbLeft, kLeftHeld, 90, 90);
    // No child lies under 90,90, so root captures for itself and keeps the capture through a move
    // without the button.
    root.HandleMouseMove(kNone, 95, 95);
    EXPECT_EQ(&root, root.CaptureHolder());
}

TEST(VqWidget, GroupStyleAlsoReachesTheGroupAndPassesEnablingOn) {
    Log log;
    Probe root(log, "root");
    // With wsGroup the press reaches the child first and then root in root's coordinates; a
    // held-button move reaches the child's hook and event, then only root's OnMouseMove.
    root.SetStyle(vq::WidgetStyles{vq::wsGroup, vq::wsClickOnRelease});
    auto* child = new Probe(log, "child", &root, TRect(10, 10, 30, 30));
    root.HandleMouseDown(mbLeft, kLeftHeld, 15, 15);
    root.HandleMouseMove(kLeftHeld, 16, 16);
    EXPECT_EQ((Log{"child MouseDown left 5,5", "child OnMouseDown left 5,5", "root MouseDown left 15,15",
                   "root OnMouseDown left 15,15", "root MouseEnter", "root OnMouseEnter", "child MouseEnter",
                   "child OnMouseEnter", "child MouseMove 6,6", "child OnMouseMove 6,6", "root OnMouseMove 16,16"}),
              log);
    // With wsGroup, disabling root disables the child as well; the plain pair below shows that
    // without it the child stays enabled.
    root.SetEnabled(false);
    EXPECT_FALSE(child->Enabled());

    Log plainLog;
    Probe plain(plainLog, "plain");
    auto* plainChild = new Probe(plainLog, "plainChild", &plain);
    plain.SetEnabled(false);
    EXPECT_TRUE(plainChild->Enabled());
}

TEST(VqWidget, TheListenerIsToldTheCaptureChildAfterEveryPress) {
    Log log;
    Probe listener(log, "listener");
    Probe root(log, "root");
    root.SetListener(&listener);
    new Probe(log, "child", &root, TRect(0, 0, 10, 10));
    // The listener learns the capture child after each press: "child" for the press inside it,
    // logged as the third entry after the child's two, and "none" for the right press at 50,50,
    // where no child is.
    root.HandleMouseDown(mbLeft, kLeftHeld, 5, 5);
    root.HandleMouseUp(mbLeft, kNone, 5, 5);
    root.HandleMouseDown(mbRight, TShiftState{ssRight}, 50, 50);
    EXPECT_EQ("listener CaptureChanged child", log[2]);
    EXPECT_EQ("listener CaptureChanged none", log.back());
}

// ---- Ownership

TEST(VqWidget, AWidgetDeletesItsChildrenAndAChildDeletedAloneLeavesTheList) {
    Log log;
    auto* root = new Probe(log, "root");
    auto* first = new Probe(log, "first", root);
    new Probe(log, "grandchild", first);
    auto* second = new Probe(log, "second", root);
    // Deleting a child on its own removes it from root's list.
    delete second;
    ASSERT_EQ(1, root->ChildCount());
    EXPECT_EQ(first, root->Child(0));

    // SetParent(nullptr) detaches without deleting; reattaching puts the child back so that root
    // deletes it.
    first->SetParent(nullptr);
    EXPECT_EQ(0, root->ChildCount());
    first->SetParent(root);
    delete root;
    // Root logs before its children because Probe's destructor body runs before the base class
    // destructor; first then logs before its own grandchild.
    EXPECT_EQ((Log{"second deleted", "root deleted", "first deleted", "grandchild deleted"}), log);
}

// A pressed child that leaves its parent and is deleted: the parent's capture
// chain and listener forget it, so the next move with the left button held
// reaches only the parent.
TEST(VqWidget, AChildThatLeavesAndIsDeletedIsNoLongerCalledThroughCaptureOrListener) {
    Log log;
    Probe root(log, "root");
    auto* child = new Probe(log, "child", &root, TRect(10, 10, 30, 30));
    // The child becomes both root's listener and, after the press, the capture holder.
    root.SetListener(child);
    root.HandleMouseDown(mbLeft, kLeftHeld, 15, 15);
    ASSERT_EQ(child, root.CaptureHolder());

    // Detaching clears root's capture holder and listener before the child is deleted.
    child->SetParent(nullptr);
    EXPECT_EQ(nullptr, root.CaptureHolder());
    EXPECT_EQ(nullptr, root.Listener());
    delete child;
    log.clear();

    // The log shows only root's entries: root enters, moves and takes the press itself, with no
    // call into the deleted child.
    root.HandleMouseMove(kLeftHeld, 15, 15);
    root.HandleMouseDown(mbLeft, kLeftHeld, 15, 15);  // would tell the listener
    EXPECT_EQ((Log{"root MouseEnter", "root OnMouseEnter", "root MouseMove 15,15", "root OnMouseMove 15,15",
                   "root MouseDown left 15,15", "root OnMouseDown left 15,15"}),
              log);

    // Deleted while still a child: the same.
    auto* second = new Probe(log, "second", &root, TRect(10, 10, 30, 30));
    root.SetListener(second);
    // Releases the earlier capture so the next press reaches second.
    root.HandleMouseUp(mbLeft, kNone, 15, 15);
    root.HandleMouseDown(mbLeft, kLeftHeld, 15, 15);
    ASSERT_EQ(second, root.CaptureHolder());
    // Deleting a child that is still attached clears the capture holder and listener as well.
    delete second;
    EXPECT_EQ(nullptr, root.CaptureHolder());
    EXPECT_EQ(nullptr, root.Listener());
}

// ---- Painting into a bitmap

class FillWidget : public VqWidget {
public:
    FillWidget(VqWidget* parent, TRect bounds, TColor color, Log& log, std::string name)
        : color_(color), log_(log), name_(std::move(name)) {
        SetParent(parent);
        SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        OnPaint = [this](VqWidget*) { log_.push_back(name_ + " OnPaint"); };
    }
    // Logs the rect's right and bottom, which equal the widget's size, then fills far beyond it.
    void Paint(TBitmap* target, const TRect& rect) override {
        log_.push_back(name_ + " Paint " + Coordinates(rect.Right, rect.Bottom));
        target->Canvas()->Brush()->SetColor(color_);
        // Far larger than the widget: the clip keeps the fill inside it.
        target->Canvas()->FillRect(TRect(-1000, -1000, 1000, 1000));
    }

private:
    TColor color_;
    Log& log_;
    std::string name_;
};

TEST(VqWidget, PaintToClipsEachWidgetToItsBoxAndPaintsLaterChildrenOnTop) {
    Log log;
    FillWidget root(nullptr, TRect(2, 3, 32, 23), 0x0000FF, log, "root");
    new FillWidget(&root, TRect(5, 5, 15, 15), 0x00FF00, log, "under");
    new FillWidget(&root, TRect(10, 10, 40, 40), 0xFF0000, log, "over");  // sticks out of root
    auto* hidden = new FillWidget(&root, TRect(0, 0, 30, 20), 0xFFFFFF, log, "hidden");
    hidden->SetVisible(false);

    TBitmap target;
    // The bitmap is 50x40 with background 0x01010101; viewport origin (4,1) and a clip ending at x
    // 30 stand for caller state that PaintTo must respect and restore.
    kittest::Prepare(target, pf32bit, 50, 40, 0x01010101);
    const HDC dc = target.Canvas()->Handle();
    SetViewportOrgEx(dc, 4, 1, nullptr);
    HRGN clip = CreateRectRgn(0, 0, 30, 40);  // cuts the root's right part
    SelectClipRgn(dc, clip);

    root.PaintTo(&target);
    struct Expect {
        int x, y;
        kittest::Pixel rgb;
    };
    // Root at device (6, 4) to (36, 24), cut at x 30; children inside the root's box.
    // Pixels read 0xRRGGBB: root red, under green, over blue.
    const Expect expects[] = {
        {5, 10, 0x010101}, {6, 4, 0xFF0000},   {29, 23, 0x0000FF}, {30, 10, 0x010101}, {6, 24, 0x010101},
        {11, 9, 0x00FF00}, {15, 13, 0x00FF00}, {16, 14, 0x0000FF}, {20, 8, 0xFF0000},  {25, 12, 0xFF0000},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(Coordinates(e.x, e.y));
        EXPECT_EQ(e.rgb, kittest::PixelAt(target, e.x, e.y) & 0xFFFFFF);
    }
    // Root paints first; each visible child then paints and fires OnPaint, and root's OnPaint
    // comes last; the hidden child does not appear.
    EXPECT_EQ((Log{"root Paint 30,20", "under Paint 10,10", "under OnPaint", "over Paint 30,30", "over OnPaint",
                   "root OnPaint"}),
              log);

    // PaintTo must leave the caller's viewport origin and clip region as they were.
    POINT origin = {};
    GetViewportOrgEx(dc, &origin);
    EXPECT_EQ(4, origin.x);
    EXPECT_EQ(1, origin.y);
    EXPECT_TRUE(kittest::ClipRegionIs(dc, clip));
    DeleteObject(clip);
}

TEST(VqWidget, AnInvisibleWidgetPaintsNothingAndFiresNoOnPaint) {
    Log log;
    FillWidget root(nullptr, TRect(0, 0, 10, 10), 0x0000FF, log, "root");
    root.SetVisible(false);
    TBitmap target;
    kittest::Prepare(target, pf32bit, 10, 10, 0x01010101);
    root.PaintTo(&target);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(0x01010101u, kittest::PixelAt(target, 5, 5));
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 0 when the DC has no clip region, so PaintTo left none behind even though
    // it painted nothing.
    EXPECT_EQ(0, GetClipRgn(target.Canvas()->Handle(), probe));
    DeleteObject(probe);
}

}  // namespace

namespace {

// ---- Images and the buffered path

// Within one per channel: the system's AlphaBlend may round differently.
bool Near(kittest::Pixel actual, kittest::Pixel expected) {
    // Checks all four bytes, alpha included.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (a - e > 1 || e - a > 1) return false;
    }
    return true;
}

TEST(VqWidget, DrawImageBlendsByTheTargetFormatAndTheAlphaFormat) {
    // One straight-alpha pixel (blue 200, green 100, red 50, alpha 128) over
    // (blue 0, green 0, red 255); constant alpha 255.
    const kittest::Pixel image = 0x803264C8;
    const kittest::Pixel below = 0xFFFF0000;
    struct Case {
        const char* name;
        TPixelFormat target;
        VqAlphaFormat format;
        kittest::Pixel expected;  // colour bytes
        bool exact;
        kittest::Pixel imageAfter;
    };
    // Worked example: 200, 100 and 50 times 128 div 255 give 100, 50 and 25, read as 0x193264;
    // over red 255 the red becomes 25 + 127 = 152 = 0x98.
    const Case cases[] = {
        // Premultiplied in place (c * 128 div 255), then a plain copy.
        {"32-bit, ignored", pf32bit, vafIgnored, 0x193264, true, 0x80193264},
        // Premultiplied, then over the target: c + 255 * 127 / 255.
        {"32-bit, defined", pf32bit, vafDefined, 0x983264, false, 0x80193264},
        {"32-bit, premultiplied as it is", pf32bit, vafPremultiplied, 0xB064C8, false, image},
        // The software blend of straight colours: trunc(c * k + d * (1 - k)).
        {"24-bit, ignored", pf24bit, vafIgnored, 0x983264, true, image},
        {"24-bit, defined", pf24bit, vafDefined, 0x983264, true, image},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VqWidget widget;
        widget.SetAlphaFormat(c.format);
        TBitmap picture;
        kittest::Prepare(picture, pf32bit, 1, 1, image);
        TBitmap target;
        kittest::Prepare(target, c.target, 4, 4, below);
        // The image lands at (2,1), and its neighbour (1,1) must keep the background.
        widget.DrawImage(&target, TPoint(2, 1), &picture);

        const kittest::Pixel actual = kittest::PixelAt(target, 2, 1) & 0xFFFFFF;
        if (c.exact) {
            EXPECT_EQ(c.expected, actual) << std::hex << actual;
        } else {
            EXPECT_TRUE(Near(actual, c.expected)) << std::hex << actual;
        }
        EXPECT_EQ(below & 0xFFFFFF, kittest::PixelAt(target, 1, 1) & 0xFFFFFF);
        // imageAfter shows whether DrawImage premultiplied the source bitmap in place; only the
        // 32-bit straight-alpha cases change it.
        EXPECT_EQ(c.imageAfter, kittest::PixelAt(picture, 0, 0));
    }
}

TEST(VqWidget, DrawImageAppliesTheConstantAlpha) {
    VqWidget widget;
    // A constant alpha of 0 must leave the target unchanged even under an opaque white pixel.
    widget.SetAlphaValue(0);
    TBitmap picture;
    kittest::Prepare(picture, pf32bit, 1, 1, 0xFFFFFFFF);
    TBitmap target;
    kittest::Prepare(target, pf32bit, 2, 2, 0xFF102030);
    widget.DrawImage(&target, TPoint(0, 0), &picture);
    EXPECT_TRUE(Near(kittest::PixelAt(target, 0, 0) & 0xFFFFFF, 0x102030));
}

// Writes opaque pixels that tell their own buffer position: blue 10 * x, green 10 * y.
class BufferedWidget : public VqWidget {
public:
    // wsAlphaBuffer paints through a separate buffer, which the test detects because the Paint
    // target differs from the bitmap passed to PaintTo.
    BufferedWidget() { SetStyle(vq::WidgetStyles{vq::wsAlphaBuffer}); }
    void SetScrollOrigin(TPoint origin) { scrollOrigin_ = origin; }
    void Paint(TBitmap* target, const TRect& rect) override {
        paintedInto = target;
        paintedRect = rect;
        for (int y = 0; y < target->Height(); ++y) {
            for (int x = 0; x < target->Width(); ++x) {
                kittest::SetPixelAt(*target, x, y, 0xFF000000 | ((10 * y) << 8) | (10 * x));
            }
        }
    }
    TBitmap* paintedInto = nullptr;
    TRect paintedRect;
};

TEST(VqWidget, TheBufferedPathPaintsAtTheLargestSizeAndBlendsFromTheScrollOrigin) {
    BufferedWidget widget;
    // The first call sets the largest size to 6x5; the second shrinks the widget to 4x3 at 3,2,
    // yet the buffer is still painted at 6x5.
    widget.SetBounds(0, 0, 6, 5);
    widget.SetBounds(3, 2, 4, 3);
    widget.SetScrollOrigin(TPoint(1, 2));
    int onPaint = 0;
    widget.OnPaint = [&](VqWidget*) { ++onPaint; };

    TBitmap target;
    kittest::Prepare(target, pf32bit, 12, 10, 0xFF777777);
    // Viewport origin (1,1) moves the widget's box to device (4,3).
    SetViewportOrgEx(target.Canvas()->Handle(), 1, 1, nullptr);
    widget.PaintTo(&target);

    EXPECT_NE(&target, widget.paintedInto);
    EXPECT_EQ((TRect(0, 0, 6, 5)), widget.paintedRect);
    EXPECT_EQ(1, onPaint);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            // The widget's box in pixels: (4, 3) to (8, 6); buffer pixel = scroll origin + offset.
            const bool inside = x >= 4 && x < 8 && y >= 3 && y < 6;
            // Example: device (4,3) reads buffer pixel (1,2), blue 10 and green 20; outside the
            // box the 0x777777 background remains.
            const kittest::Pixel expected =
                inside ? ((10 * (y - 3 + 2)) << 8) | (10 * (x - 4 + 1)) : 0x777777;
            EXPECT_TRUE(Near(kittest::PixelAt(target, x, y) & 0xFFFFFF, expected))
                << std::hex << kittest::PixelAt(target, x, y);
        }
    }
    POINT origin = {};
    GetViewportOrgEx(target.Canvas()->Handle(), &origin);
    // The viewport origin is restored after the buffered paint.
    EXPECT_EQ(1, origin.x);
}

}  // namespace
