/*
 * Copies the edit box's rendered look pixel by pixel into a parent's off-screen bitmap, following
 * the target canvas's viewport origin and clip region. The edit box is first painted into a 32-bit
 * bitmap of its own size. Then each pixel that falls inside the target and inside the clip is
 * written into the target's rows.
 */
#include "gui/controls/VqEdit.h"

namespace {

// The part of target's pixels that the copy may change: the edit box's
// rectangle in device coordinates, cut by the canvas's clip region.
vcl::GdiObject<HRGN> CopyArea(HDC dc, const TRect& box) {
    vcl::GdiObject<HRGN> area(CreateRectRgn(box.Left, box.Top, box.Right, box.Bottom));
    vcl::GdiObject<HRGN> clip(CreateRectRgn(0, 0, 0, 0));
    // GetClipRgn returns 1 only when the DC has a clip region. With 0 (no clip) the whole box
    // stays in the area.
    if (GetClipRgn(dc, clip.get()) == 1) {
        CombineRgn(area.get(), area.get(), clip.get(), RGN_AND);
    }
    return area;
}

}  // namespace

void VqEdit::PaintToBackBuffer(TBitmap* target, bool recurse, bool force) {
    if (!recurse || (!Visible() && !force)) {
        return;
    }
    // Any pixel format other than pf24bit is stepped as 4 bytes per pixel.
    const int bytesPerPixel = target->PixelFormat() == pf24bit ? 3 : 4;
    const HDC dc = target->Canvas()->Handle();
    POINT origin = {};
    GetViewportOrgEx(dc, &origin);
    // The viewport origin shifts logical to device coordinates. For example, origin (10, 5) with
    // Left 20 and Top 30 puts the box's top-left at device (30, 35).
    const TRect box(Left() + origin.x, Top() + origin.y, Left() + origin.x + Width(), Top() + origin.y + Height());
    const vcl::GdiObject<HRGN> area = CopyArea(dc, box);

    TBitmap look;
    look.SetPixelFormat(pf32bit);
    look.SetSize(Width(), Height());
    if (look.Empty()) {
        return;
    }
    PaintTo(look.Canvas()->Handle(), 0, 0);
    // Drawing into a DIB section may be batched: finish it before reading the bits.
    GdiFlush();

    for (int i = 0; i < Height(); ++i) {
        const int y = box.Top + i;
        // Rows above the target are skipped and the first row past its bottom ends the loop.
        // Columns below are handled the same way.
        if (y < 0) {
            continue;
        }
        if (y >= target->Height()) {
            break;
        }
        const auto* source = static_cast<const BYTE*>(look.ScanLine(i));
        auto* row = static_cast<BYTE*>(target->ScanLine(y));
        for (int j = 0; j < Width(); ++j) {
            const int x = box.Left + j;
            if (x < 0) {
                continue;
            }
            if (x >= target->Width()) {
                break;
            }
            if (!PtInRegion(area.get(), x, y)) {
                continue;
            }
            BYTE* pixel = row + bytesPerPixel * x;
            pixel[0] = source[4 * j];
            pixel[1] = source[4 * j + 1];
            pixel[2] = source[4 * j + 2];
            if (bytesPerPixel == 4) {
                // In a 32-bit target the copied pixel is made fully opaque.
                pixel[3] = 255;
            }
        }
    }
}
