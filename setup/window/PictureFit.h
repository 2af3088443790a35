// What keeps a window usable when its pictures are missing or do not fit
// its controls:
//   GivePlainFace          a plain face for a button without its picture
//   GrowPictureToControls  a picture grown to hold the window's controls
//   CentreOnScreen         a place on the screen that keeps the controls in view
#pragma once

#include <windows.h>

class TBitmap;
class TControl;
class TWinControl;
class VqButton;

// A button whose normal image is missing gets a plain, opaque face of the
// size of its place in the layout (and takes that size), so that it can be
// seen and clicked; a button with its image is left alone.
void GivePlainFace(VqButton* button, int width, int height);

// Room kept beyond the outermost control of a window whose picture does not
// hold its controls.
constexpr int kPlainMargin = 10;

// When picture (loaded: it came from its file) holds every visible control
// of window but skip, nothing happens and false comes back. Otherwise the
// picture grows to at least minimum, its own size and the controls plus
// kPlainMargin; what it held stays at its top left, the rest is filled
// with fill, opaque; true comes back.
bool GrowPictureToControls(TWinControl* window, TControl* skip, TBitmap* picture, bool loaded, SIZE minimum,
                           COLORREF fill);

// Centred on the screen, but never off its top or left edge: a window
// larger than the screen keeps its controls (which start at its top left)
// in view.
void CentreOnScreen(TControl* window);
// The same for the size width x height, given in the same move.
void CentreOnScreen(TControl* window, int width, int height);
