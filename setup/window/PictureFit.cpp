#include "setup/window/PictureFit.h"

#include <algorithm>

#include "gui/controls/VqButton.h"
#include "gui/controls/VqButtonAppearance.h"
#include "gui/graphics/image.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

namespace {
// The plain face of a button without its picture: the skin's dark grey
// with a lighter edge, under the light caption.
constexpr COLORREF kPlainFace = RGB(58, 64, 74);
constexpr COLORREF kPlainFaceEdge = RGB(120, 130, 144);

// Every pixel of a pf32bit bitmap opaque fill, its outermost ones edge.
// Written directly: GDI's fill would leave the alpha byte 0.
void FillOpaque(TBitmap* bitmap, COLORREF fill, COLORREF edge) {
    GdiFlush();
    const int width = bitmap->Width();
    const int height = bitmap->Height();
    for (int y = 0; y < height; ++y) {
        BYTE* pixel = static_cast<BYTE*>(bitmap->ScanLine(y));
        for (int x = 0; x < width; ++x, pixel += 4) {
            const COLORREF colour = x == 0 || y == 0 || x == width - 1 || y == height - 1 ? edge : fill;
            pixel[0] = GetBValue(colour);
            pixel[1] = GetGValue(colour);
            pixel[2] = GetRValue(colour);
            pixel[3] = 255;
        }
    }
}

}  // namespace

void GivePlainFace(VqButton* button, int width, int height) {
    TBitmap* face = button->Appearance()->Raised();
    if (face->Width() > 0 && face->Height() > 0) return;
    face->SetPixelFormat(pf32bit);
    face->SetSize(width, height);
    // Opaque: the button lets clicks on transparent pixels through.
    FillOpaque(face, kPlainFace, kPlainFaceEdge);
    button->SetBounds(button->Left(), button->Top(), width, height);
    button->Invalidate();
}

bool GrowPictureToControls(TWinControl* window, TControl* skip, TBitmap* picture, bool loaded, SIZE minimum,
                           COLORREF fill) {
    int right = 0;
    int bottom = 0;
    for (int i = 0; i < window->ControlCount(); ++i) {
        TControl* control = window->Controls(i);
        if (control == skip || !control->Visible()) continue;
        right = std::max(right, control->Left() + control->Width());
        bottom = std::max(bottom, control->Top() + control->Height());
    }
    const int oldWidth = loaded ? picture->Width() : 0;
    const int oldHeight = loaded ? picture->Height() : 0;
    if (loaded && oldWidth >= right && oldHeight >= bottom) return false;
    const int width = std::max({static_cast<int>(minimum.cx), oldWidth, right + kPlainMargin});
    const int height = std::max({static_cast<int>(minimum.cy), oldHeight, bottom + kPlainMargin});
    TBitmap kept;
    if (loaded) kept.Assign(picture);
    // The same bitmap grows: the controls take their background from it.
    picture->SetPixelFormat(pf32bit);
    picture->SetSize(width, height);
    FillOpaque(picture, fill, fill);
    if (loaded) {
        const TRect area(0, 0, oldWidth, oldHeight);
        const TPoint origin(0, 0);
        CopyBitmapToBitmap(picture, &area, &kept, &origin);
    }
    return true;
}

void CentreOnScreen(TControl* window) { CentreOnScreen(window, window->Width(), window->Height()); }

void CentreOnScreen(TControl* window, int width, int height) {
    window->SetBounds(std::max(0, (Screen->Width() - width) / 2), std::max(0, (Screen->Height() - height) / 2),
                      width, height);
}
