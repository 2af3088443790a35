// Drawing classes of the platform layer, thin over GDI.
//   TColor / ColorToRGB   0x00BBGGRR colours; system colours (0xFF0000nn) resolve
//                         through GetSysColor
//   vcl::GdiObject        move-only owner of one GDI object handle
//   TGraphicsObject       base of TFont and TBrush: OnChange after every change
//   TFont, TBrush         settings with a GDI handle made on first use
//   TCanvas               a device context with a font, a brush and a copy mode;
//                         font and brush changes are selected at the next Handle()
//   TGraphic              something a canvas can draw
//   TBitmap               a DIB section (pfDevice, pf24bit, pf32bit) with a memory
//                         DC, scan lines with row 0 at the top
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/Handles.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Types.h"
#include "platform/vcl/VclString.h"

namespace vcl {

// Owns one GDI object (HBITMAP, HFONT, HBRUSH, HRGN) and deletes it; the
// platform layer's owner (platform/Handles.h). The owner must make sure the
// object is no longer selected into a DC by then.
template <class Handle>
using GdiObject = platform::GdiObject<Handle>;

}  // namespace vcl

using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
// System colours: 0xFF000000 + the COLOR_ index of GetSysColor.
constexpr TColor clWindow = 0xFF000000 | COLOR_WINDOW;
constexpr TColor clWindowText = 0xFF000000 | COLOR_WINDOWTEXT;
constexpr TColor clBtnFace = 0xFF000000 | COLOR_BTNFACE;
constexpr TColor clGrayText = 0xFF000000 | COLOR_GRAYTEXT;

// The 0x00BBGGRR value of a colour: system colours through GetSysColor,
// every other value unchanged.
TColor ColorToRGB(TColor color);

enum TPixelFormat { pfDevice, pf24bit, pf32bit };

// Raster operation of TCanvas::CopyRect, Draw and StretchDraw.
using TCopyMode = DWORD;
constexpr TCopyMode cmSrcCopy = SRCCOPY;

// Raised for an operation a graphic cannot carry out (a scan line outside
// the bitmap).
class EInvalidGraphicOperation : public std::runtime_error {
public:
    explicit EInvalidGraphicOperation(const std::string& message) : std::runtime_error(message) {}
};

class TGraphicsObject : public TPersistent {
public:
    const char* ClassName() const override { return "TGraphicsObject"; }

    // Fired after every change of a value.
    TNotifyEvent OnChange;

protected:
    void Changed();
};

class TFont : public TGraphicsObject {
public:
    TFont();
    const char* ClassName() const override { return "TFont"; }

    // Copies name, height and colour from another TFont, then notifies once.
    void Assign(TPersistent* source) override;

    // The GDI font, made on first use and remade after a change of name or height.
    HFONT Handle();
    bool HandleAllocated() const { return static_cast<bool>(handle_); }

    const UnicodeString& Name() const { return name_; }
    void SetName(const UnicodeString& name);  // cut to LF_FACESIZE - 1 characters
    // LOGFONT height: positive is the cell height, negative the character height.
    int Height() const { return height_; }
    void SetHeight(int height);
    TColor Color() const { return color_; }
    void SetColor(TColor color);

private:
    // Notifies first, so that a canvas deselects the old handle, then drops it.
    void HandleChanged();

    UnicodeString name_;
    int height_;
    TColor color_;
    vcl::GdiObject<HFONT> handle_;
};

class TBrush : public TGraphicsObject {
public:
    TBrush();
    const char* ClassName() const override { return "TBrush"; }

    void Assign(TPersistent* source) override;

    // A solid GDI brush of the colour, made on first use.
    HBRUSH Handle();

    TColor Color() const { return color_; }
    void SetColor(TColor color);

private:
    TColor color_;
    vcl::GdiObject<HBRUSH> handle_;
};

class TGraphic;

class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;
    const char* ClassName() const override { return "TCanvas"; }

    // The device context with the canvas's font (and its colour as text
    // colour) and brush (its colour as opaque background) selected. Null
    // when the canvas has no DC.
    HDC Handle();
    bool HandleAllocated() const { return static_cast<bool>(dc_); }
    // Borrows a DC (the caller keeps owning it); null detaches the canvas.
    void SetHandle(HDC dc);

    TFont* Font() { return &font_; }
    void SetFont(TFont* font) { font_.Assign(font); }
    TBrush* Brush() { return &brush_; }
    void SetBrush(TBrush* brush) { brush_.Assign(brush); }
    TCopyMode CopyMode() const { return copyMode_; }
    void SetCopyMode(TCopyMode mode) { copyMode_ = mode; }

    // Copies source of canvas onto dest of this canvas (stretched when the
    // sizes differ) with CopyMode.
    void CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source);
    // Fills the rectangle with the brush.
    void FillRect(const TRect& rect);
    // Draws graphic at its own size with its top-left corner at (x, y).
    void Draw(int x, int y, TGraphic* graphic);
    // Draws graphic stretched onto rect.
    void StretchDraw(const TRect& rect, TGraphic* graphic);

    // Fired after each drawing operation of the canvas.
    TNotifyEvent OnChange;

protected:
    // Called by Handle() when the canvas has no DC: a subclass makes one.
    virtual void CreateHandle() {}
    void Changed();
    // Selects the DC's own font and brush back in (before the DC goes away).
    void DeselectObjects();

private:
    void FontChanged(TObject* sender);
    void BrushChanged(TObject* sender);
    void RequireObjects();

    platform::BorrowedDC dc_;
    TFont font_;
    TBrush brush_;
    TCopyMode copyMode_ = cmSrcCopy;
    bool textColorStale_ = false;  // the selected font's colour changed since
    // Declared after the DC and the objects: put back first.
    platform::SelectedObject fontSelection_;   // ours in, the DC's own font back at the end
    platform::SelectedObject brushSelection_;  // ours in, the DC's own brush back at the end
};

class TGraphic : public TPersistent {
public:
    const char* ClassName() const override { return "TGraphic"; }

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual bool Empty() const { return Width() == 0 || Height() == 0; }

    // Fired after every change of the image.
    TNotifyEvent OnChange;

protected:
    friend class TCanvas;
    // Draws the graphic stretched onto rect of canvas.
    virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
    void Changed() { OnChange(this); }
};

class TBitmapCanvas;

class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    const char* ClassName() const override { return "TBitmap"; }

    // A copy of another bitmap's pixels, size and pixel format (null: empty).
    void Assign(TPersistent* source) override;
    // What Assign gives, without copying: the source's image becomes this
    // bitmap's, and the source is left empty (its pixel format stays).
    void TakeImage(TBitmap* source);

    // The bitmap's canvas; it draws into the DIB.
    TCanvas* Canvas();

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // Keep the overlapping part of the image; new pixels take the colour of
    // the canvas's brush (alpha 0). A bitmap with no width or no height has
    // no pixels (and no handle).
    void SetWidth(int width) override { SetSize(width, height_); }
    void SetHeight(int height) override { SetSize(width_, height); }
    void SetSize(int width, int height);

    TPixelFormat PixelFormat() const { return format_; }
    // Converts the pixels: 32 to 24 bits drops the alpha, 24 to 32 bits adds
    // alpha 0; pfDevice has the layout of pf32bit.
    void SetPixelFormat(TPixelFormat format);

    // The DIB section; null while the bitmap is empty.
    HBITMAP Handle() const { return image_.handle.get(); }
    // Takes over the bitmap (the TBitmap now owns and frees it). A 24 or
    // 32-bit DIB section is kept as it is; any other bitmap is copied into a
    // pfDevice DIB and freed. Null empties the bitmap.
    void SetHandle(HBITMAP handle);

    // The first byte of pixel row `row` (0 is the top row): 3 bytes per pixel
    // for pf24bit (blue, green, red), 4 for pf32bit and pfDevice (blue,
    // green, red, alpha). Throws EInvalidGraphicOperation outside the image.
    void* ScanLine(int row);

protected:
    void Draw(TCanvas* canvas, const TRect& rect) override;

private:
    struct Image {
        vcl::GdiObject<HBITMAP> handle;
        BYTE* bits = nullptr;  // the top row
        int stride = 0;        // bytes from one row to the next below (negative: bottom-up)
        int width = 0;
        int height = 0;
        int bitsPerPixel = 32;
    };

    static Image NewImage(int width, int height, int bitsPerPixel);
    static Image AdoptDibSection(HBITMAP handle);
    static Image CopyToDib(HBITMAP handle);
    static bool IsTopDown(HBITMAP handle, BYTE* firstInMemory, int stride, int height, bool* topDown);
    static int BitsPerPixel(TPixelFormat format) { return format == pf24bit ? 24 : 32; }
    // Makes `image` the bitmap's image: selected into the canvas's DC first,
    // then the old one is freed; notifies.
    void Replace(Image image, TPixelFormat format, int width, int height);
    void Replace(Image image, TPixelFormat format) {
        const int width = image.width;
        const int height = image.height;
        Replace(std::move(image), format, width, height);
    }
    void FillWithBrush(Image& image, int fromX, int fromY);
    void CanvasChanged(TObject* sender) { Changed(); }

    TPixelFormat format_ = pfDevice;
    int width_ = 0;
    int height_ = 0;
    Image image_;
    // Declared after the image: the canvas (and its DC) goes first.
    std::unique_ptr<TBitmapCanvas> canvas_;
};
