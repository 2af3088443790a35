// What the installer's windows share to look alike:
//   GetImageResourceDir  the folder of the image files next to the program
//   LoadPng              loads an image file into a 32-bit bitmap
//   ReleaseDecodedPictures  lets go of the pictures LoadPng keeps
//   CreateImageButton    an image button with the common font and colours
//   CreateLabel          a one-line label with the common font and colour
//   CreateProgressBar    the skinned progress bar
//   GivePlainFace, GrowPictureToControls, CentreOnScreen
//                        what keeps a window usable when its pictures are
//                        missing or do not fit its controls
// GDI+ must have been started before LoadPng is first called.
#pragma once

#include <windows.h>

#include <string>

#include "platform/vcl/VclString.h"

class TBitmap;
class TComponent;
class TControl;
class TForm;
class TWinControl;
class VqButton;
class VqLabel;
class MyProgressBar;

// The program's folder (with its backslash) followed by "ImageResource\".
UnicodeString GetImageResourceDir();

// Loads the image file at path into bitmap (created and owned by the caller)
// as a pf32bit bitmap with the alpha in the fourth byte. A file that does not
// give an image leaves bitmap empty and is reported by a message box
// "Can not load <path>" captioned "LoadPng".
void LoadPng(const wchar_t* path, TBitmap* bitmap);
// Lets go of the decoded pictures LoadPng keeps for loading a file again;
// called once the windows are built (their bitmaps hold what they show).
void ReleaseDecodedPictures();

// Creates an image button owned by and parented to owner and stores it in
// *button. images: full paths of the normal, pressed, hovered and disabled
// images; an empty path loads nothing for that state. A null caption or hint
// is left unset. background becomes the button's InputBkgnd.
void CreateImageButton(TForm* owner, TBitmap* background, VqButton** button, int left, int top,
                       const std::wstring images[4], const wchar_t* caption, const wchar_t* hint);

// A label owned by and parented to owner: one line, sized to its text.
VqLabel* CreateLabel(TComponent* owner, UnicodeString text);

// The progress bar owned by and parented to owner; its height follows its
// track image.
MyProgressBar* CreateProgressBar(TComponent* owner, int left, int top, int width);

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
