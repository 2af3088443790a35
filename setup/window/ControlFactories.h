// The installer's controls, made with the common font and colours:
//   CreateImageButton  an image button
//   CreateLabel        a one-line label
//   CreateProgressBar  the skinned progress bar
#pragma once

#include <string>

#include "platform/vcl/VclString.h"

class TBitmap;
class TComponent;
class TForm;
class VqButton;
class VqLabel;
class MyProgressBar;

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
