// Compositing of 32-bit images with per-pixel alpha onto bitmaps and
// canvases, copies of rectangular regions, premultiplication and image files.
//
// Two ways of compositing:
//   - the software blend (BlendPixels and what is built on it) takes the
//     source's colours as straight alpha and leaves a 24-bit destination;
//   - AlphaBlend (AlphaBlendBitmap and what is built on it) takes a 32-bit
//     source's colours as premultiplied.
//
// A destination rectangle is in the logical coordinates of the destination's
// canvas and a source point names the source pixel that lands on its top-left
// corner, in the source canvas's logical coordinates; a canvas's viewport
// origin maps logical coordinates to pixels. BlendPixels and BlendBitmap take
// pixel positions and do not clip. Functions taking a TGraphic use it as a
// TBitmap (anything else draws nothing).
#pragma once

#include <windows.h>

#include "platform/Precision.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Types.h"

// The reciprocal of 255 held with a 64-bit mantissa (a little above 1/255).
// A byte x taken as a fraction is x * kByteToFraction.
constexpr long double kByteToFraction = 0x8080808080808081p-71L;


void BlendPixels(TBitmap* dest, const TRect* rect, TBitmap* src, const TPoint* point, BYTE alpha);
void BlendBitmap(TBitmap* dest, TBitmap* src, BYTE alpha);
void BlendBitmapClipped(TBitmap* dest, const TRect* rect, TBitmap* src, const TPoint* point,
                        BYTE alpha);

BOOL AlphaBlendBitmap(TBitmap* dest, const TRect* rect, TBitmap* src, const TPoint* point,
                      BYTE alpha);
BOOL AlphaBlendBitmapClipped(TBitmap* dest, const TRect* rect, TGraphic* src, const TPoint* point,
                             BYTE alpha);

// The largest part of rect whose pixels lie inside dest and whose source
// pixels lie inside src; point moves by the amounts the rectangle's top-left
// corner moved. A result with no width or height draws nothing.
TRect ClipBlitRect(TBitmap* dest, const TRect* rect, TBitmap* src, TPoint* point);

void PremultiplyAlpha(TBitmap* bitmap);

// A bitmap kept from one draw to the next made to look as a new one of the
// format and size does: its brush white and every pixel white with alpha 0.
// Its font stays as it was.
void PrepareKeptBitmap(TBitmap* bitmap, TPixelFormat format, int width, int height);
// A scratch bitmap made at least width x height; one that holds that
// already keeps its size and pixels.
void GrowToHold(TBitmap* bitmap, int width, int height);

void CopyCanvasToBitmap(TCanvas* src, TBitmap* dest, const TRect* rect);
void CopyBitmapToCanvas(TCanvas* dest, const TRect* rect, TBitmap* src, const TPoint* point);
void CopyBitmapToBitmap(TBitmap* dest, const TRect* rect, TGraphic* src, const TPoint* point);

void DrawBlendedSoftware(TCanvas* dest, const TRect* rect, TGraphic* src, const TPoint* point,
                         BYTE alpha);
void DrawBlended(TCanvas* dest, const TRect* rect, TGraphic* src, const TPoint* point, BYTE alpha);
// The same through a temporary the caller keeps between draws (its pixel
// format is set here, and it is grown to the rectangle's size, never made
// smaller); the result is that of the forms above.
void DrawBlendedSoftware(TCanvas* dest, const TRect* rect, TGraphic* src, const TPoint* point,
                         BYTE alpha, TBitmap* temporary);
void DrawBlended(TCanvas* dest, const TRect* rect, TGraphic* src, const TPoint* point, BYTE alpha,
                 TBitmap* temporary);

// Loads an image file through GDI+ (which must have been started) into
// bitmap as pf32bit. On failure shows "Can not load image <path>" and
// leaves the bitmap as it was.
void LoadImageFile(const wchar_t* path, TBitmap* bitmap);

// The last step of LoadImageFile: the bitmap takes a converted handle when
// the conversion succeeded (status 0 and a handle), otherwise it stays as it
// was and the handle, if any, is freed. Returns whether it took the handle.
bool TakeConvertedImage(int status, HBITMAP handle, TBitmap* bitmap);
