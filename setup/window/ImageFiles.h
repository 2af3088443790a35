// The image files next to the program, and the pictures decoded from them:
//   GetImageResourceDir     the folder of the image files
//   LoadPng                 loads an image file into a 32-bit bitmap
//   ReleaseDecodedPictures  lets go of the pictures LoadPng keeps
// GDI+ must have been started before LoadPng is first called.
#pragma once

#include "platform/vcl/VclString.h"

class TBitmap;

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
