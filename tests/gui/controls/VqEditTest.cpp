/*
 * Checks that VqEdit's PaintToBackBuffer copies the edit box's painted look into a caller's
 * bitmap, made opaque and placed at the box's bounds shifted by the bitmap's viewport origin. The
 * fixture paints the box once into look_ with PaintTo, and each test uses that as the reference.
 * Each test fills a target with kMarker, calls PaintToBackBuffer, and hands ExpectCopy a predicate
 * saying which box pixels should have been copied. ExpectCopy then checks every target pixel
 * against either the opaque look or the untouched marker. The cases cover the viewport origin, the
 * visible, recurse and force flags, the target's edges, a caller's clip region and a 24-bit
 * target.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gui/controls/VqEdit.h"
#include "KitTestSupport.h"

namespace {

using kittest::Pixel;
using kittest::PixelAt;

// Its top byte is 0x12. ExpectCopy builds every copied pixel with top byte 0xFF, so a copied pixel
// can never be mistaken for the marker.
const Pixel kMarker = 0x12030201;

class VqEditTest : public testing::Test {
protected:
    VqEditTest() {
        // edit_ gets host_ as its owner and parent, and the fixture never deletes it.
        edit_ = new VqEdit(&host_);
        edit_->SetParent(&host_);
        // Box at (5, 4), 40 x 16. ExpectCopy and the tests use 40 and 16 as literals, so changing
        // the size here means changing them too.
        edit_->SetBounds(5, 4, 40, 16);
        edit_->SetText(L"Wq");
        // The look the copy must reproduce.
        look_.SetPixelFormat(pf32bit);
        look_.SetSize(40, 16);
        // look_ is painted at (0, 0), so its pixel (j, i) is the box's own pixel (j, i) wherever
        // the box sits on the host.
        edit_->PaintTo(look_.Canvas()->Handle(), 0, 0);
    }

    // Every pixel of target: the edit box's look, opaque, where `copied`
    // says so for the box at (left, top) of target; the marker elsewhere.
    template <class Copied>
    void ExpectCopy(TBitmap& target, int left, int top, Copied copied) {
        int mismatches = 0;
        for (int y = 0; y < target.Height(); ++y) {
            for (int x = 0; x < target.Width(); ++x) {
                // j and i are the target pixel's coordinates inside the box. inBox keeps them
                // within the 40 x 16 look.
                const int j = x - left;
                const int i = y - top;
                const bool inBox = j >= 0 && j < 40 && i >= 0 && i < 16;
                // A copied pixel is the look's colour with the top byte forced to 0xFF. For
                // example, with the box at (12, 7), target pixel (13, 7) must equal look_ pixel
                // (1, 0) OR 0xFF000000.
                const Pixel expected = inBox && copied(x, y) ? (0xFF000000 | (PixelAt(look_, j, i) & 0xFFFFFF)) : kMarker;
                // Only the first three mismatches are reported, to keep the log short. mismatches
                // still counts them all, so the final check fails on any mismatch.
                if (PixelAt(target, x, y) != expected && ++mismatches <= 3) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << PixelAt(target, x, y)
                                  << ", expected " << expected;
                }
            }
        }
        EXPECT_EQ(0, mismatches);
    }

    kittest::HiddenHost host_;
    VqEdit* edit_;
    TBitmap look_;
};

// Scans the interior from (2, 2) to (37, 13), skipping a 2-pixel border, and expects at least two
// colours there: background and text.
TEST_F(VqEditTest, TheLookHasASunkenFrameAndText) {
    std::set<Pixel> inside;
    for (int y = 2; y < 14; ++y) {
        for (int x = 2; x < 38; ++x) inside.insert(PixelAt(look_, x, y) & 0xFFFFFF);
    }
    EXPECT_GE(inside.size(), 2u);  // background and text
    // The top-left corner's colour appears nowhere inside. The next check needs the top-left and
    // bottom-right corners to differ, as a sunken frame's dark and light edges do.
    EXPECT_EQ(0u, inside.count(PixelAt(look_, 0, 0) & 0xFFFFFF));        // the frame's shadow
    EXPECT_NE(PixelAt(look_, 0, 0) & 0xFFFFFF, PixelAt(look_, 39, 15) & 0xFFFFFF);  // light below right
}

// The viewport origin (7, 3) plus the bounds (5, 4) put the copy at (12, 7). The call must also
// leave the DC's origin and clip state as it found them.
TEST_F(VqEditTest, CopiesTheLookOpaqueAtItsPlaceShiftedByTheViewportOrigin) {
    TBitmap target;
    kittest::Prepare(target, pf32bit, 60, 40, kMarker);
    const HDC dc = target.Canvas()->Handle();
    SetViewportOrgEx(dc, 7, 3, nullptr);

    edit_->PaintToBackBuffer(&target, true, false);
    ExpectCopy(target, 12, 7, [](int, int) { return true; });
    POINT origin = {};
    GetViewportOrgEx(dc, &origin);
    EXPECT_EQ(7, origin.x);
    EXPECT_EQ(3, origin.y);
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 0 when the DC has no clip region, so a clip region left behind by the
    // copy would fail here.
    EXPECT_EQ(0, GetClipRgn(dc, probe));  // still no clip region
    DeleteObject(probe);
}

// The table encodes the rule that the box is copied only when recurse is set and the box is
// visible or force is set. With recurse off, nothing is copied even when forced, and an invisible
// box is copied only when forced.
TEST_F(VqEditTest, CopiesOnlyWhenRecursingAndVisibleOrForced) {
    struct Case {
        bool visible, recurse, force, copies;
    };
    const Case cases[] = {
        {true, true, false, true},   {true, true, true, true},     {false, true, true, true},
        {false, true, false, false}, {true, false, true, false},   {false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("visible ") + (c.visible ? "1" : "0") + " recurse " + (c.recurse ? "1" : "0") +
                     " force " + (c.force ? "1" : "0"));
        edit_->SetVisible(c.visible);
        TBitmap target;
        kittest::Prepare(target, pf32bit, 50, 30, kMarker);
        edit_->PaintToBackBuffer(&target, c.recurse, c.force);
        // The predicate ignores the position and returns c.copies, so the whole box must be either
        // entirely copied or entirely left as marker.
        ExpectCopy(target, 5, 4, [&](int, int) { return c.copies; });
    }
}

// ExpectCopy visits only the target's own pixels. The check is therefore that the visible part of
// the box is copied and nothing spills beyond it, including when the box lies entirely outside the
// target.
TEST_F(VqEditTest, CopiesOnlyThePixelsInsideTheTarget) {
    struct Case {
        const char* name;
        int left, top, width, height;
    };
    const Case cases[] = {
        {"above and left of it", -10, -5, 20, 10},
        {"beyond its right and bottom edges", 30, 20, 45, 28},
        {"wholly outside", 100, 100, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Moving the box keeps its 40 x 16 size, so look_ from the constructor stays a valid
        // reference.
        edit_->SetBounds(c.left, c.top, 40, 16);
        TBitmap target;
        kittest::Prepare(target, pf32bit, c.width, c.height, kMarker);
        edit_->PaintToBackBuffer(&target, true, false);
        ExpectCopy(target, c.left, c.top, [](int, int) { return true; });
    }
}

TEST_F(VqEditTest, PixelsOutsideTheCallersClipRegionKeepTheirContent) {
    TBitmap target;
    kittest::Prepare(target, pf32bit, 60, 40, kMarker);
    const HDC dc = target.Canvas()->Handle();
    // The clip region is in device coordinates and is not shifted by the viewport origin set next.
    // The box lands at (7, 6), and only device pixels with x < 20 and y < 12 may change.
    HRGN clip = CreateRectRgn(0, 0, 20, 12);  // device coordinates
    SelectClipRgn(dc, clip);
    SetViewportOrgEx(dc, 2, 2, nullptr);

    edit_->PaintToBackBuffer(&target, true, false);
    ExpectCopy(target, 7, 6, [](int x, int y) { return x < 20 && y < 12; });
    // After the copy, the DC must still hold a clip region equal to the caller's.
    EXPECT_TRUE(kittest::ClipRegionIs(dc, clip));
    DeleteObject(clip);
}

// A 24-bit target has no alpha byte, so the look's colour is compared directly. Columns 4 and 45,
// just left and right of the box's columns 5 to 44, must keep the fill colour.
TEST_F(VqEditTest, A24BitTargetTakesTheColoursAndNothingBeyondThem) {
    TBitmap target;
    kittest::Prepare(target, pf24bit, 50, 30, 0x030201);
    edit_->PaintToBackBuffer(&target, true, false);
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 40; ++j) {
            ASSERT_EQ(PixelAt(look_, j, i) & 0xFFFFFF, PixelAt(target, 5 + j, 4 + i)) << j << "," << i;
        }
        EXPECT_EQ(0x030201u, PixelAt(target, 45, 4 + i));
        EXPECT_EQ(0x030201u, PixelAt(target, 4, 4 + i));
    }
}

}  // namespace
