/*
 * Wraps GDI fonts, brushes, device contexts and DIB sections so that callers can draw and edit
 * pixels without tracking selection or lifetime themselves. TFont and TBrush make their GDI
 * handles on first use and fire OnChange before a changed handle is freed. TCanvas listens to
 * those events: it puts its selection back at once and selects the new objects at the next
 * Handle(). TBitmap keeps an Image, which is a DIB section with a pointer to its top row and a
 * signed stride, and a TBitmapCanvas whose memory DC holds that DIB. Every image swap goes through
 * Replace, and pixel access is preceded by GdiFlush so that batched GDI drawing has reached the
 * bits.
 */
#include "platform/vcl/Graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A set high bit marks a system colour; its low byte is then a COLOR_ index, as in the header's
// 0xFF000000 | COLOR_WINDOW.
bool IsSystemColor(TColor color) { return (color & 0x80000000u) != 0; }

// A memory DC with one bitmap selected for the time of a scope.
class ScratchDC {
public:
    explicit ScratchDC(HBITMAP bitmap) : dc_(nullptr) { dc_.SelectBitmap(bitmap); }
    HDC get() const { return dc_.get(); }

private:
    platform::MemoryDC dc_;
};

}  // namespace

TColor ColorToRGB(TColor color) {
    if (IsSystemColor(color)) {
        // Only the low byte is kept, so clWindowText resolves to GetSysColor(COLOR_WINDOWTEXT).
        return static_cast<TColor>(GetSysColor(static_cast<int>(color & 0xFF)));
    }
    return color;
}

// ---------------------------------------------------------------- TFont, TBrush

void TGraphicsObject::Changed() { OnChange(this); }

TFont::TFont() : name_(L"Tahoma"), height_(-11), color_(clWindowText) {}

void TFont::Assign(TPersistent* source) {
    if (auto* font = dynamic_cast<TFont*>(source)) {
        if (font == this) {
            return;
        }
        const bool sameFace = name_ == font->name_ && height_ == font->height_;
        name_ = font->name_;
        height_ = font->height_;
        color_ = font->color_;
        // The same face keeps its GDI font: painters assign a font before
        // every draw, and a new one costs its making and its selection.
        if (sameFace) {
            // The handle is kept, so a listening canvas sees HandleAllocated() true and only marks
            // the text colour stale.
            Changed();
        } else {
            HandleChanged();
        }
        return;
    }
    TGraphicsObject::Assign(source);
}

HFONT TFont::Handle() {
    if (!handle_) {
        LOGFONTW log{};
        log.lfHeight = height_;
        log.lfWeight = FW_NORMAL;
        log.lfCharSet = DEFAULT_CHARSET;
        log.lfOutPrecision = OUT_DEFAULT_PRECIS;
        log.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        log.lfQuality = DEFAULT_QUALITY;
        log.lfPitchAndFamily = DEFAULT_PITCH;
        // The struct is zero-initialised and at most LF_FACESIZE - 1 characters are copied, so
        // lfFaceName always ends in a terminator.
        name_.copy(log.lfFaceName, LF_FACESIZE - 1);
        // If creation fails, handle_ stays empty and the next call tries again.
        handle_.reset(CreateFontIndirectW(&log));
    }
    return handle_.get();
}

void TFont::SetName(const UnicodeString& name) {
    const UnicodeString cut = name.substr(0, LF_FACESIZE - 1);
    if (cut == name_) {
        return;
    }
    name_ = cut;
    HandleChanged();
}

void TFont::SetHeight(int height) {
    if (height == height_) {
        return;
    }
    height_ = height;
    HandleChanged();
}

void TFont::SetColor(TColor color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    Changed();
}

void TFont::HandleChanged() {
    // Moving the handle out first makes HandleAllocated() false while listeners run, so a canvas
    // restores its selection instead of only marking the colour stale; `old` frees the font after
    // Changed() returns.
    vcl::GdiObject<HFONT> old = std::move(handle_);
    Changed();
}

TBrush::TBrush() : color_(clWhite) {}

void TBrush::Assign(TPersistent* source) {
    if (auto* brush = dynamic_cast<TBrush*>(source)) {
        if (brush != this) {
            SetColor(brush->color_);
        }
        return;
    }
    TGraphicsObject::Assign(source);
}

HBRUSH TBrush::Handle() {
    if (!handle_) {
        handle_.reset(CreateSolidBrush(ColorToRGB(color_)));
    }
    return handle_.get();
}

void TBrush::SetColor(TColor color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    // As in TFont::HandleChanged: listeners are told while the old brush still exists, and it is
    // deleted after they have deselected it.
    vcl::GdiObject<HBRUSH> old = std::move(handle_);
    Changed();
}

// ---------------------------------------------------------------- TCanvas

TCanvas::TCanvas() {
    // The canvas hears of every font or brush change before the old GDI handle is freed.
    font_.OnChange = TNotifyEvent(this, &TCanvas::FontChanged);
    brush_.OnChange = TNotifyEvent(this, &TCanvas::BrushChanged);
}

TCanvas::~TCanvas() { DeselectObjects(); }

HDC TCanvas::Handle() {
    if (!dc_) {
        CreateHandle();
    }
    // The base class makes no DC, so without a subclass dc_ stays null, RequireObjects does
    // nothing and Handle() returns null.
    RequireObjects();
    return dc_.get();
}

void TCanvas::SetHandle(HDC dc) {
    if (dc == dc_.get()) {
        return;
    }
    // The current selections belong to the old DC and must go back into it before the canvas
    // switches.
    DeselectObjects();
    dc_.reset(dc);
}

void TCanvas::RequireObjects() {
    const HDC dc = dc_.get();
    if (dc == nullptr) {
        return;
    }
    if (!fontSelection_) {
        // A fresh font selection always sets the text colour too, so textColorStale_ is cleared
        // here as well.
        fontSelection_.Select(dc, font_.Handle());
        SetTextColor(dc, ColorToRGB(font_.Color()));
        textColorStale_ = false;
    } else if (textColorStale_) {
        SetTextColor(dc, ColorToRGB(font_.Color()));
        textColorStale_ = false;
    }
    if (!brushSelection_) {
        brushSelection_.Select(dc, brush_.Handle());
        // Background colour and mode are set only when the brush is selected; a brush colour
        // change drops the selection (BrushChanged), so the next call sets them again.
        SetBkColor(dc, ColorToRGB(brush_.Color()));
        SetBkMode(dc, OPAQUE);
    }
}

void TCanvas::DeselectObjects() {
    fontSelection_.Restore();
    brushSelection_.Restore();
}

// The font or brush drops its handle right after telling: ours goes out
// first. A font that keeps its handle (only its colour changed) stays
// selected; the text colour follows at the next Handle().
void TCanvas::FontChanged(TObject*) {
    if (fontSelection_ && font_.HandleAllocated()) {
        textColorStale_ = true;
        return;
    }
    fontSelection_.Restore();
}

// A brush change always drops its handle, so the selection is always restored.
void TCanvas::BrushChanged(TObject*) { brushSelection_.Restore(); }

void TCanvas::Changed() { OnChange(this); }

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source) {
    if (canvas == nullptr) {
        return;
    }
    // Both Handle() calls make the DCs if needed and select the objects; for a bitmap canvas this
    // creates the memory DC that holds the DIB.
    HDC target = Handle();
    HDC from = canvas->Handle();
    StretchBlt(target, dest.Left, dest.Top, dest.Width(), dest.Height(), from, source.Left,
               source.Top, source.Width(), source.Height(), copyMode_);
    // Only this canvas reports a change; the source canvas is read, not drawn on.
    Changed();
}

void TCanvas::FillRect(const TRect& rect) {
    HDC dc = Handle();
    const RECT r = rect.ToRECT();
    ::FillRect(dc, &r, brush_.Handle());
    Changed();
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    if (graphic == nullptr || graphic->Empty()) {
        return;
    }
    // The target rectangle is the graphic's own size: Draw(10, 20, g) with a 30 x 40 graphic gives
    // TRect(10, 20, 40, 60).
    graphic->Draw(this, TRect(x, y, x + graphic->Width(), y + graphic->Height()));
    Changed();
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
    if (graphic == nullptr || graphic->Empty()) {
        return;
    }
    graphic->Draw(this, rect);
    Changed();
}

// ---------------------------------------------------------------- TBitmap

// The canvas of a bitmap: owns a memory DC into which the bitmap's current
// DIB is selected.
class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap* bitmap) : bitmap_(bitmap) {}
    // Font and brush out first; the memory DC then puts its stock bitmap back.
    ~TBitmapCanvas() override { SetHandle(nullptr); }
    const char* ClassName() const override { return "TBitmapCanvas"; }

    // Called before the bitmap frees its old DIB (null: nothing of ours selected).
    void SelectImage(HBITMAP image) { memoryDC_.SelectBitmap(image); }

protected:
    void CreateHandle() override {
        // On failure dc_ stays null, so Handle() returns null and drawing calls get a null DC.
        if (!memoryDC_.Create()) {
            return;
        }
        SelectImage(bitmap_->Handle());
        SetHandle(memoryDC_.get());
    }

private:
    TBitmap* bitmap_;
    platform::MemoryDC memoryDC_;
};

TBitmap::TBitmap() : canvas_(std::make_unique<TBitmapCanvas>(this)) {
    // Drawing on the canvas fires the bitmap's own OnChange through CanvasChanged.
    canvas_->OnChange = TNotifyEvent(this, &TBitmap::CanvasChanged);
}

TBitmap::~TBitmap() = default;

TCanvas* TBitmap::Canvas() { return canvas_.get(); }

TBitmap::Image TBitmap::NewImage(int width, int height, int bitsPerPixel) {
    Image image;
    // A zero or negative size gives an Image with no handle and null bits, which the rest of the
    // class treats as an empty bitmap.
    if (width <= 0 || height <= 0) {
        return image;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down: row 0 first in memory
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // With DIB_RGB_COLORS and BI_RGB at 24 or 32 bits there is no colour table; each row is padded
    // to a DWORD, so width 10 at 24 bits has a 32-byte row.
    HBITMAP handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (handle == nullptr || bits == nullptr) {
        throw EInvalidGraphicOperation("Out of system resources");
    }
    image.handle.reset(handle);
    // The row length as the DIB itself has it: no product of ours to overflow.
    BITMAP made{};
    if (GetObjectW(handle, sizeof(made), &made) != sizeof(made) || made.bmWidthBytes <= 0) {
        throw EInvalidGraphicOperation("Out of system resources");
    }
    image.bits = static_cast<BYTE*>(bits);
    image.stride = made.bmWidthBytes;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bitsPerPixel;
    return image;
}

TBitmap::Image TBitmap::AdoptDibSection(HBITMAP handle) {
    DIBSECTION dib{};
    Image image;
    // An empty result means the handle was not taken; SetHandle then copies and frees it itself.
    if (GetObjectW(handle, sizeof(dib), &dib) != sizeof(dib) || dib.dsBm.bmBits == nullptr) {
        return image;
    }
    const int bpp = dib.dsBm.bmBitsPixel;
    if (dib.dsBmih.biCompression != BI_RGB || (bpp != 24 && bpp != 32) ||
        dib.dsBm.bmWidth <= 0 || dib.dsBm.bmHeight <= 0) {
        return image;
    }
    const int stride = dib.dsBm.bmWidthBytes;
    BYTE* first = static_cast<BYTE*>(dib.dsBm.bmBits);
    bool topDown = dib.dsBmih.biHeight < 0;
    if (!topDown && !IsTopDown(handle, first, stride, dib.dsBm.bmHeight, &topDown)) {
        // Selected into a DC of someone else: the mark cannot be read back,
        // and the positive height stands for bottom-up.
        platform::handles::Fail("adopting a DIB section that is still selected into another DC");
        topDown = false;
    }
    image.handle.reset(handle);
    image.width = dib.dsBm.bmWidth;
    image.height = dib.dsBm.bmHeight;
    image.bitsPerPixel = bpp;
    // For bottom-up storage the top row is the last one in memory: height 4 and stride 32 give
    // bits = first + 96 and stride -32, so row y is at first + 96 - 32y.
    image.bits = topDown ? first : first + static_cast<std::ptrdiff_t>(stride) * (image.height - 1);
    image.stride = topDown ? stride : -stride;
    return image;
}

// A negative header height is certain; a positive one is not (Wine reports
// a positive height for a top-down DIB too): mark the first pixel of the
// first and of the last row in memory, ask GDI which one is at the top, and
// put the bytes back. False when the bitmap cannot be selected for asking
// (it is selected into another DC).
bool TBitmap::IsTopDown(HBITMAP handle, BYTE* firstInMemory, int stride, int height, bool* topDown) {
    // With a single row, both orders lay out the bytes the same way.
    if (height < 2) {
        *topDown = true;
        return true;
    }
    // One DC both tells whether the bitmap can be selected and reads the
    // mark back: every DC made costs the display driver a round of work.
    platform::MemoryDC dc(nullptr);
    if (dc.get() == nullptr || SelectObject(dc.get(), handle) == nullptr) {
        return false;
    }
    BYTE* lastInMemory = firstInMemory + static_cast<std::ptrdiff_t>(stride) * (height - 1);
    BYTE savedFirst[3];
    BYTE savedLast[3];
    std::memcpy(savedFirst, firstInMemory, 3);
    std::memcpy(savedLast, lastInMemory, 3);
    const BYTE markFirst[3] = {1, 2, 3};  // blue, green, red
    const BYTE markLast[3] = {4, 5, 6};
    std::memcpy(firstInMemory, markFirst, 3);
    std::memcpy(lastInMemory, markLast, 3);
    *topDown = GetPixel(dc.get(), 0, 0) != RGB(6, 5, 4);
    // The DC lets go of the bitmap, and GdiFlush completes any pending GDI work, before the saved
    // bytes are written back.
    dc.reset();
    GdiFlush();
    std::memcpy(firstInMemory, savedFirst, 3);
    std::memcpy(lastInMemory, savedLast, 3);
    return true;
}

TBitmap::Image TBitmap::CopyToDib(HBITMAP handle) {
    BITMAP info{};
    if (GetObjectW(handle, sizeof(info), &info) == 0) {
        return Image();
    }
    // bmHeight is negative for a top-down DIB, so its absolute value is the row count; the copy is
    // always 32 bits.
    Image image = NewImage(info.bmWidth, std::abs(info.bmHeight), 32);
    if (image.handle) {
        ScratchDC from(handle);
        ScratchDC to(image.handle.get());
        // BitBlt converts whatever format the source has into the 32-bit DIB.
        BitBlt(to.get(), 0, 0, image.width, image.height, from.get(), 0, 0, SRCCOPY);
        GdiFlush();
    }
    return image;
}

void TBitmap::Replace(Image image, TPixelFormat format, int width, int height) {
    // The new DIB goes into the canvas DC first, which takes the old one out; after the swap,
    // `image` holds the old DIB and frees it when the function ends.
    canvas_->SelectImage(image.handle.get());
    std::swap(image_, image);
    format_ = format;
    width_ = width;
    height_ = height;
    Changed();
}

void TBitmap::FillWithBrush(Image& image, int fromX, int fromY) {
    const TColor rgb = ColorToRGB(canvas_->Brush()->Color());
    // DIB pixels are stored blue, green, red and then alpha; only the first `bytes` (3 or 4) of
    // these are copied.
    const BYTE pixel[4] = {GetBValue(rgb), GetGValue(rgb), GetRValue(rgb), 0};
    const int bytes = image.bitsPerPixel / 8;
    if (image.width <= 0 || (fromX >= image.width && fromY >= image.height)) {
        return;
    }
    // One row of the fill, made once and copied: a call per pixel made the
    // fill of a large bitmap cost more than its drawing.
    std::vector<BYTE> fill(static_cast<size_t>(image.width) * bytes);
    for (int x = 0; x < image.width; ++x) {
        std::memcpy(&fill[static_cast<size_t>(x) * bytes], pixel, bytes);
    }
    for (int y = 0; y < image.height; ++y) {
        BYTE* row = image.bits + static_cast<std::ptrdiff_t>(image.stride) * y;
        // Rows above fromY keep their pixels left of fromX; rows from fromY down are filled
        // completely.
        const int x0 = y < fromY ? fromX : 0;
        if (x0 < image.width) {
            std::memcpy(row + static_cast<size_t>(x0) * bytes, fill.data(), static_cast<size_t>(image.width - x0) * bytes);
        }
    }
}

void TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_) {
        return;
    }
    // Pending drawing on the canvas must reach the old bits before they are copied.
    GdiFlush();
    Image image = NewImage(width, height, BitsPerPixel(format_));
    // Old 100 x 50 to new 80 x 60: keepW = 80 and keepH = 50, so rows 0-49 are copied and rows
    // 50-59 are filled with the brush colour.
    const int keepW = std::min(width, image_.width);
    const int keepH = std::min(height, image_.height);
    const int bytes = image.bitsPerPixel / 8;
    for (int y = 0; y < keepH; ++y) {
        // Rows are addressed through each stride, so a bottom-up adopted image is copied into the
        // new top-down one in the right order.
        std::memcpy(image.bits + static_cast<std::ptrdiff_t>(image.stride) * y,
                    image_.bits + static_cast<std::ptrdiff_t>(image_.stride) * y,
                    static_cast<size_t>(keepW) * bytes);
    }
    FillWithBrush(image, keepW, keepH);
    Replace(std::move(image), format_, width, height);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == format_) {
        return;
    }
    const int bpp = BitsPerPixel(format);
    // With no image, or the same depth (pfDevice and pf32bit are both 32 bits), only the format
    // value changes.
    if (!image_.handle || bpp == image_.bitsPerPixel) {
        format_ = format;
        Changed();
        return;
    }
    GdiFlush();
    Image image = NewImage(image_.width, image_.height, bpp);
    const int fromBytes = image_.bitsPerPixel / 8;
    const int toBytes = bpp / 8;
    for (int y = 0; y < image.height; ++y) {
        const BYTE* from = image_.bits + static_cast<std::ptrdiff_t>(image_.stride) * y;
        BYTE* to = image.bits + static_cast<std::ptrdiff_t>(image.stride) * y;
        for (int x = 0; x < image.width; ++x) {
            // Blue, green and red are copied; in a 32-bit target the alpha byte is set to 0.
            std::memcpy(to + x * toBytes, from + x * fromBytes, 3);
            if (toBytes == 4) {
                to[x * 4 + 3] = 0;
            }
        }
    }
    Replace(std::move(image), format);
}

void TBitmap::SetHandle(HBITMAP handle) {
    if (handle == image_.handle.get()) {
        return;
    }
    if (handle == nullptr) {
        Replace(Image(), format_, 0, 0);
        return;
    }
    GdiFlush();
    Image image = AdoptDibSection(handle);
    // The format is overwritten below if the handle had to be copied.
    TPixelFormat format = image.bitsPerPixel == 24 ? pf24bit : pf32bit;
    if (!image.handle) {
        image = CopyToDib(handle);
        // The caller handed over ownership, so the original is freed once its pixels are in the
        // new DIB; if the copy fails, the bitmap is left empty with pfDevice.
        DeleteObject(handle);
        format = pfDevice;
    }
    Replace(std::move(image), format);
}

void TBitmap::Assign(TPersistent* source) {
    if (source == nullptr) {
        Replace(Image(), format_, 0, 0);
        return;
    }
    auto* bitmap = dynamic_cast<TBitmap*>(source);
    if (bitmap == nullptr) {
        TGraphic::Assign(source);
        return;
    }
    if (bitmap == this) {
        return;
    }
    GdiFlush();
    const Image& from = bitmap->image_;
    Image image = NewImage(from.width, from.height, from.bitsPerPixel);
    // The row length comes from the width, not the stride, so padding bytes are skipped; rows are
    // read through the source's signed stride.
    const size_t rowBytes = static_cast<size_t>(from.width) * (from.bitsPerPixel / 8);
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(image.bits + static_cast<std::ptrdiff_t>(image.stride) * y,
                    from.bits + static_cast<std::ptrdiff_t>(from.stride) * y, rowBytes);
    }
    Replace(std::move(image), bitmap->format_, bitmap->width_, bitmap->height_);
}

void TBitmap::TakeImage(TBitmap* source) {
    if (source == nullptr || source == this) {
        return;
    }
    GdiFlush();
    // A bitmap is selected into one DC at a time: out of the source's first.
    source->canvas_->SelectImage(nullptr);
    Image taken;
    std::swap(taken, source->image_);
    const int width = source->width_;
    const int height = source->height_;
    source->width_ = 0;
    source->height_ = 0;
    // The source reports that it is now empty before this bitmap takes its image; the source keeps
    // format_, which is read below.
    source->Changed();
    Replace(std::move(taken), source->format_, width, height);
}

void* TBitmap::ScanLine(int row) {
    if (image_.bits == nullptr || row < 0 || row >= image_.height) {
        throw EInvalidGraphicOperation("Scan line index out of range");
    }
    // Flushing makes earlier canvas drawing visible in the bits; the pointer stays valid until the
    // image is replaced.
    GdiFlush();
    return image_.bits + static_cast<std::ptrdiff_t>(image_.stride) * row;
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
    if (!image_.handle) {
        return;
    }
    HDC target = canvas->Handle();
    // COLORONCOLOR drops rows and columns when shrinking instead of blending them.
    SetStretchBltMode(target, COLORONCOLOR);
    // The source DC is this bitmap's own canvas, whose memory DC holds the DIB; it is made on
    // first use here.
    StretchBlt(target, rect.Left, rect.Top, rect.Width(), rect.Height(), canvas_->Handle(), 0, 0,
               image_.width, image_.height, canvas->CopyMode());
}
