/*
 * Tests for a VCL-style graphics layer over GDI. They cover colour resolution, TFont and TBrush
 * values with their GDI handles and change events, how TCanvas selects font and brush into its DC
 * and draws, and TBitmap size, pixel formats, scan lines, handle take-over, Assign and TakeImage.
 * Pixels are read and written by column and row through the probe helpers as Bgra values. Counter
 * is the OnChange target that counts notifications. Many checks ask GDI directly (GetObjectType,
 * GetCurrentObject, GetObjectW) which handles are selected or already freed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Handles.h"
#include "platform/vcl/BitmapProbe.h"
#include "platform/vcl/Graphics.h"

namespace {

using probe::Bgra;

// Target for TNotifyEvent: counts the calls and keeps the last sender, so a test can check both
// how many notifications fired and which object sent them.
struct Counter {
    int calls = 0;
    TObject* sender = nullptr;
    void Count(TObject* s) {
        ++calls;
        sender = s;
    }
};

// --- Colours: 0x00BBGGRR as they are; system colours through the system's table.

TEST(Color, SystemColoursResolveThroughGetSysColor) {
    struct Case {
        TColor color;
        TColor rgb;
    } cases[] = {
        {clGrayText, static_cast<TColor>(GetSysColor(COLOR_GRAYTEXT))},
        {clBtnFace, static_cast<TColor>(GetSysColor(COLOR_BTNFACE))},
        {clWindowText, static_cast<TColor>(GetSysColor(COLOR_WINDOWTEXT))},
        {0x00BFFFFF, 0x00BFFFFF},
        {clBlack, 0},
        {clRed, 0x0000FF},
    };
    // Pins the exact encoded value of clGrayText, so a change to how system colours are encoded
    // fails here and not only through ColorToRGB.
    EXPECT_EQ(0xFF000011u, clGrayText);
    // System colours must match GetSysColor at run time, so the expected values are built from the
    // same call rather than written as constants. Plain 0x00BBGGRR values must come back
    // unchanged.
    for (const Case& c : cases) {
        EXPECT_EQ(c.rgb, ColorToRGB(c.color)) << std::hex << c.color;
    }
}

// --- Fonts and brushes: setters notify on a real change; handles follow the values.

TEST(Font, SettersNotifyOnlyWhenTheValueChanges) {
    TFont font;
    Counter counter;
    font.OnChange = TNotifyEvent(&counter, &Counter::Count);
    // Each setter gets its own current value, which must not count as a change.
    font.SetName(font.Name());
    font.SetHeight(font.Height());
    font.SetColor(font.Color());
    EXPECT_EQ(0, counter.calls);
    font.SetName(L"Arial");
    font.SetHeight(15);
    font.SetColor(0xDEDEDE);
    // One notification per setter that really changed a value: name, height and colour give 3.
    EXPECT_EQ(3, counter.calls);
    EXPECT_EQ(&font, counter.sender);
    EXPECT_EQ(L"Arial", font.Name());
    EXPECT_EQ(15, font.Height());
    EXPECT_EQ(0xDEDEDEu, font.Color());
}

TEST(Font, AssignCopiesEveryValueAndNotifiesOnce) {
    TFont from;
    from.SetName(L"Arial");
    from.SetHeight(15);
    from.SetColor(0x303030);
    TFont to;
    Counter counter;
    to.OnChange = TNotifyEvent(&counter, &Counter::Count);
    // Assign copies three values at once but must fire OnChange only once, not once per value.
    to.Assign(&from);
    EXPECT_EQ(1, counter.calls);
    EXPECT_EQ(L"Arial", to.Name());
    EXPECT_EQ(15, to.Height());
    EXPECT_EQ(0x303030u, to.Color());

    TBrush brush;
    // Assign between a font and a brush must throw in both directions rather than copying part of
    // the values.
    EXPECT_THROW(to.Assign(&brush), EAssignError);
    EXPECT_THROW(brush.Assign(&to), EAssignError);
}

LOGFONTW FontOf(HFONT font) {
    // Zero-initialised, so a failed GetObjectW leaves an all-zero LOGFONTW and the checks fail
    // instead of reading garbage.
    LOGFONTW log{};
    GetObjectW(font, sizeof(log), &log);
    return log;
}

TEST(Font, HandleIsMadeFromNameAndHeightAndRemadeAfterAChange) {
    TFont font;
    font.SetName(L"Arial");
    font.SetHeight(15);
    HFONT first = font.Handle();
    ASSERT_NE(nullptr, first);
    // A second Handle() with no change in between must return the cached font, not make a new one.
    EXPECT_EQ(first, font.Handle());
    EXPECT_EQ(15, FontOf(first).lfHeight);
    EXPECT_STREQ(L"Arial", FontOf(first).lfFaceName);

    font.SetColor(clRed);  // the colour is not part of the GDI font
    EXPECT_EQ(first, font.Handle());
    font.SetHeight(-20);
    HFONT second = font.Handle();
    EXPECT_EQ(-20, FontOf(second).lfHeight);
    // GetObjectType returns 0 for a deleted handle, so this proves the height change freed the
    // first font.
    EXPECT_EQ(0u, GetObjectType(first));  // the old one is freed
}

TEST(Font, OverlongNameIsCutToTheFaceNameField) {
    TFont font;
    const UnicodeString longName(40, L'x');
    font.SetName(longName);
    // lfFaceName holds LF_FACESIZE characters including the terminator, so the 40-character name
    // is cut to LF_FACESIZE - 1 both in Name() and in the GDI font.
    EXPECT_EQ(UnicodeString(LF_FACESIZE - 1, L'x'), font.Name());
    EXPECT_EQ(UnicodeString(LF_FACESIZE - 1, L'x'), UnicodeString(FontOf(font.Handle()).lfFaceName));
}

TEST(Brush, HandleIsASolidBrushOfTheResolvedColour) {
    TBrush brush;
    EXPECT_EQ(clWhite, brush.Color());
    brush.SetColor(clGrayText);
    LOGBRUSH log{};
    ASSERT_NE(0, GetObjectW(brush.Handle(), sizeof(log), &log));
    EXPECT_EQ(static_cast<UINT>(BS_SOLID), log.lbStyle);
    // The brush resolves a system colour before creating the solid brush, so lbColor is the
    // current system grey, not the encoded clGrayText.
    EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), log.lbColor);

    TBrush copy;
    Counter counter;
    copy.OnChange = TNotifyEvent(&counter, &Counter::Count);
    copy.Assign(&brush);
    // Assign keeps the unresolved clGrayText value, so the copy still follows the system colour.
    EXPECT_EQ(clGrayText, copy.Color());
    EXPECT_EQ(1, counter.calls);
}

// --- Canvas: the DC carries the font (with its colour) and the brush; changes
// are deselected at once and selected again at the next Handle().

TEST(Canvas, HandleSelectsFontAndBrushWithTheirColours) {
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Font()->SetColor(0x123456);
    canvas->Brush()->SetColor(clGrayText);
    HDC dc = canvas->Handle();
    ASSERT_NE(nullptr, dc);
    EXPECT_EQ(canvas->Font()->Handle(), GetCurrentObject(dc, OBJ_FONT));
    EXPECT_EQ(canvas->Brush()->Handle(), GetCurrentObject(dc, OBJ_BRUSH));
    // The font colour becomes the DC's text colour and the brush colour becomes its background
    // colour, with system colours resolved.
    EXPECT_EQ(0x123456u, GetTextColor(dc));
    EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), GetBkColor(dc));
}

TEST(Canvas, FontChangeDeselectsTheOldFontBeforeItIsFreed) {
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    TCanvas* canvas = bitmap.Canvas();
    HDC dc = canvas->Handle();
    HFONT old = canvas->Font()->Handle();
    canvas->Font()->SetHeight(30);
    // The height change deselects the old font right away, before the handle is freed. Freeing a
    // font that is still selected would leave the DC holding a dead handle.
    EXPECT_NE(old, GetCurrentObject(dc, OBJ_FONT));
    EXPECT_EQ(0u, GetObjectType(old));
    // The DC itself survives the font change. Only the selection is redone, on the next Handle().
    EXPECT_EQ(dc, canvas->Handle());
    EXPECT_EQ(canvas->Font()->Handle(), GetCurrentObject(dc, OBJ_FONT));
    EXPECT_EQ(30, FontOf(canvas->Font()->Handle()).lfHeight);

    canvas->Font()->SetColor(0x0000FF);
    // A colour-only change needs no new font, but the text colour must still be applied on the
    // next Handle().
    EXPECT_EQ(0x0000FFu, GetTextColor(canvas->Handle()));
}

// Painters assign a font before every draw: the same face keeps its GDI
// font (still selected into the canvas, the new colour taken at the next
// Handle()), another face gets a new one; every Assign notifies.
TEST(Canvas, AssigningTheSameFaceKeepsTheSelectedFontAndTakesTheColour) {
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Font()->SetName(L"Arial");
    canvas->Font()->SetHeight(15);
    HDC dc = canvas->Handle();
    const HFONT kept = canvas->Font()->Handle();
    TFont alone;  // the canvas's own font reports to the canvas
    Counter counter;
    alone.OnChange = TNotifyEvent(&counter, &Counter::Count);
    struct Case {
        const wchar_t* name;
        int height;
        TColor color;
        bool sameHandle;
    };
    // The first two cases differ only in colour and must keep the GDI font. A new height, and then
    // a new face, must each produce a new one.
    const Case cases[] = {{L"Arial", 15, 0x0000FF, true}, {L"Arial", 15, 0x00FF00, true},
                          {L"Arial", 16, 0x00FF00, false}, {L"Tahoma", 16, 0xFF0000, false}};
    for (const Case& c : cases) {
        const HFONT before = canvas->Font()->Handle();
        TFont source;
        source.SetName(c.name);
        source.SetHeight(c.height);
        source.SetColor(c.color);
        const int calls = counter.calls;
        alone.Assign(&source);
        // Even an Assign that leaves the face unchanged must notify once.
        EXPECT_EQ(calls + 1, counter.calls);
        canvas->Font()->Assign(&source);
        // Checked before canvas->Handle() is called again, so it only compares the font handle,
        // not the selection.
        EXPECT_EQ(c.sameHandle, before == canvas->Font()->Handle());
        EXPECT_EQ(dc, canvas->Handle());
        EXPECT_EQ(canvas->Font()->Handle(), GetCurrentObject(dc, OBJ_FONT));
        EXPECT_EQ(c.color, GetTextColor(dc));
    }
    EXPECT_NE(kept, canvas->Font()->Handle());
    EXPECT_EQ(0u, GetObjectType(kept));  // the first one is freed
}

TEST(Canvas, SetFontCopiesIntoTheCanvasFont) {
    TBitmap bitmap;
    TFont font;
    font.SetName(L"Arial");
    font.SetColor(clWhite);
    TFont* own = bitmap.Canvas()->Font();
    bitmap.Canvas()->SetFont(&font);
    // SetFont copies values into the canvas's own TFont; the pointer returned by Font() stays the
    // same.
    EXPECT_EQ(own, bitmap.Canvas()->Font());
    EXPECT_EQ(L"Arial", own->Name());
    EXPECT_EQ(clWhite, own->Color());
}

TEST(Canvas, BorrowedHandleIsUsedAndReleased) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ ownFont = GetCurrentObject(dc, OBJ_FONT);
    {
        TCanvas canvas;
        // A stand-alone canvas has no DC until one is given through SetHandle.
        EXPECT_EQ(nullptr, canvas.Handle());
        canvas.SetHandle(dc);
        EXPECT_EQ(dc, canvas.Handle());
        EXPECT_EQ(canvas.Font()->Handle(), GetCurrentObject(dc, OBJ_FONT));
    }
    // On destruction the canvas reselects the font that was in the DC before. Only then can the
    // caller delete the DC it still owns.
    EXPECT_EQ(ownFont, GetCurrentObject(dc, OBJ_FONT));  // put back by the canvas
    DeleteDC(dc);
}

TEST(Canvas, FillRectUsesTheBrushAndEveryDrawingOperationNotifies) {
    auto bitmap = probe::MakeBitmap(6, 4, pf24bit, Bgra{0, 0, 0, 0});
    TCanvas* canvas = bitmap->Canvas();
    Counter counter;
    canvas->OnChange = TNotifyEvent(&counter, &Counter::Count);
    canvas->Brush()->SetColor(0x00332211);
    // The rectangle excludes its right and bottom edges: TRect(1, 1, 3, 2) fills columns 1 and 2
    // of row 1, so (3, 1) and (1, 0) stay black.
    canvas->FillRect(TRect(1, 1, 3, 2));
    // The brush colour 0x00332211 (red 0x11, green 0x22, blue 0x33) reads back as Bgra blue 0x33,
    // green 0x22, red 0x11.
    EXPECT_EQ((Bgra{0x33, 0x22, 0x11, 0}), probe::Get(*bitmap, 1, 1));
    EXPECT_EQ((Bgra{0x33, 0x22, 0x11, 0}), probe::Get(*bitmap, 2, 1));
    EXPECT_EQ((Bgra{0, 0, 0, 0}), probe::Get(*bitmap, 3, 1));
    EXPECT_EQ((Bgra{0, 0, 0, 0}), probe::Get(*bitmap, 1, 0));
    EXPECT_EQ(1, counter.calls);

    auto other = probe::MakeBitmap(2, 2, pf24bit);
    canvas->CopyRect(TRect(0, 0, 1, 1), other->Canvas(), TRect(0, 0, 1, 1));
    canvas->Draw(0, 0, other.get());
    canvas->StretchDraw(TRect(0, 0, 2, 2), other.get());
    // CopyRect, Draw and StretchDraw each add one notification to the one from FillRect: 1 + 3 =
    // 4.
    EXPECT_EQ(4, counter.calls);
    EXPECT_EQ(canvas, counter.sender);
}

TEST(Canvas, CopyRectCopiesStretchesAndHonoursTheCopyMode) {
    auto source = probe::MakeBitmap(2, 1, pf24bit);
    probe::Set(*source, 0, 0, Bgra{10, 20, 30, 0});
    probe::Set(*source, 1, 0, Bgra{40, 50, 60, 0});
    auto dest = probe::MakeBitmap(4, 2, pf24bit);
    TCanvas* canvas = dest->Canvas();
    EXPECT_EQ(cmSrcCopy, canvas->CopyMode());

    // Stretches 2x1 to 4x2: each source pixel covers two columns and both rows, so columns 0 and 1
    // get the first pixel and columns 2 and 3 the second.
    canvas->CopyRect(TRect(0, 0, 4, 2), source->Canvas(), TRect(0, 0, 2, 1));
    const Bgra expected[4] = {{10, 20, 30, 0}, {10, 20, 30, 0}, {40, 50, 60, 0}, {40, 50, 60, 0}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(expected[x], probe::Get(*dest, x, y)) << x << "," << y;
        }
    }

    canvas->SetCopyMode(NOTSRCCOPY);
    canvas->CopyRect(TRect(0, 0, 1, 1), source->Canvas(), TRect(1, 0, 2, 1));
    // NOTSRCCOPY inverts the source: the pixel (40, 50, 60) lands as (215, 205, 195).
    EXPECT_EQ((Bgra{255 - 40, 255 - 50, 255 - 60, 0}), probe::Get(*dest, 0, 0));
}

TEST(Canvas, DrawAndStretchDrawPlaceTheGraphic) {
    auto tile = probe::MakeBitmap(2, 2, pf32bit);
    probe::Set(*tile, 0, 0, Bgra{1, 2, 3, 4});
    probe::Set(*tile, 1, 0, Bgra{5, 6, 7, 8});
    probe::Set(*tile, 0, 1, Bgra{9, 10, 11, 12});
    probe::Set(*tile, 1, 1, Bgra{13, 14, 15, 16});
    auto dest = probe::MakeBitmap(6, 6, pf32bit);
    // Draw places the tile's top-left at (3, 1): tile (0,0) goes to (3,1) and tile (1,1) to (4,2).
    // (5,1) lies outside the tile and stays zero.
    dest->Canvas()->Draw(3, 1, tile.get());
    EXPECT_EQ((Bgra{1, 2, 3, 4}), probe::Get(*dest, 3, 1));
    EXPECT_EQ((Bgra{13, 14, 15, 16}), probe::Get(*dest, 4, 2));
    EXPECT_EQ((Bgra{}), probe::Get(*dest, 5, 1));

    // The 2x2 tile is stretched into the 4x4 rectangle from (0,2) to (4,6). Each tile pixel covers
    // 2x2: (1,3) maps to tile (0,0), (2,2) to (1,0), and (3,5) to (1,1).
    dest->Canvas()->StretchDraw(TRect(0, 2, 4, 6), tile.get());
    EXPECT_EQ((Bgra{1, 2, 3, 4}), probe::Get(*dest, 1, 3));
    EXPECT_EQ((Bgra{5, 6, 7, 8}), probe::Get(*dest, 2, 2));
    EXPECT_EQ((Bgra{13, 14, 15, 16}), probe::Get(*dest, 3, 5));
}

// --- Bitmap: size, fill of new area, scan lines, pixel formats, handles, Assign.

TEST(Bitmap, NewBitmapIsEmpty) {
    TBitmap bitmap;
    EXPECT_EQ(0, bitmap.Width());
    EXPECT_EQ(0, bitmap.Height());
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(pfDevice, bitmap.PixelFormat());
    EXPECT_EQ(nullptr, bitmap.Handle());
    EXPECT_THROW(bitmap.ScanLine(0), EInvalidGraphicOperation);
    // Even an empty bitmap's canvas yields a DC.
    EXPECT_NE(nullptr, bitmap.Canvas()->Handle());  // a DC all the same
}

TEST(Bitmap, NewAreaTakesTheBrushColourAndOldPixelsStay) {
    struct Case {
        TPixelFormat format;
        TColor brush;
        Bgra expected;
    } cases[] = {
        {pf32bit, clWhite, {255, 255, 255, 0}},
        {pf32bit, clBlack, {0, 0, 0, 0}},
        {pf24bit, 0x00332211, {0x33, 0x22, 0x11, 0}},
        {pfDevice, clGrayText, {GetBValue(GetSysColor(COLOR_GRAYTEXT)),
                                GetGValue(GetSysColor(COLOR_GRAYTEXT)),
                                GetRValue(GetSysColor(COLOR_GRAYTEXT)), 0}},
    };
    for (const Case& c : cases) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(c.format);
        bitmap.Canvas()->Brush()->SetColor(c.brush);
        bitmap.SetWidth(3);
        bitmap.SetHeight(2);
        EXPECT_EQ(c.format, bitmap.PixelFormat());
        EXPECT_EQ(c.expected, probe::Get(bitmap, 0, 0));
        EXPECT_EQ(c.expected, probe::Get(bitmap, 2, 1));
    }

    auto bitmap = probe::MakeBitmap(2, 2, pf32bit, Bgra{1, 2, 3, 4});
    bitmap->Canvas()->Brush()->SetColor(clBlack);
    bitmap->SetSize(3, 1);
    // Growing the bitmap keeps the old pixels; only column 2 is new and takes the black brush.
    EXPECT_EQ((Bgra{1, 2, 3, 4}), probe::Get(*bitmap, 1, 0));
    EXPECT_EQ((Bgra{0, 0, 0, 0}), probe::Get(*bitmap, 2, 0));
    bitmap->SetSize(3, 3);
    // Growing the height in turn keeps row 0 and fills the new rows.
    EXPECT_EQ((Bgra{1, 2, 3, 4}), probe::Get(*bitmap, 0, 0));
    EXPECT_EQ((Bgra{0, 0, 0, 0}), probe::Get(*bitmap, 0, 1));
}

TEST(Bitmap, ScanLineRowZeroIsTheTopAndRowsArePadded) {
    auto bitmap = probe::MakeBitmap(3, 3, pf24bit);
    bitmap->Canvas()->Brush()->SetColor(0x00FF0000);
    bitmap->Canvas()->FillRect(TRect(0, 0, 3, 1));
    // Reading (2,0) after filling the first row shows that row 0 of the probe is the top of the
    // image.
    EXPECT_EQ((Bgra{255, 0, 0, 0}), probe::Get(*bitmap, 2, 0));
    EXPECT_EQ((Bgra{0, 0, 0, 0}), probe::Get(*bitmap, 2, 2));
    const BYTE* row0 = static_cast<BYTE*>(bitmap->ScanLine(0));
    const BYTE* row1 = static_cast<BYTE*>(bitmap->ScanLine(1));
    EXPECT_EQ(12, row1 - row0);  // 9 bytes of pixels, padded to 4
    // Both rows past the end and negative rows must throw rather than return a pointer outside the
    // bits.
    EXPECT_THROW(bitmap->ScanLine(3), EInvalidGraphicOperation);
    EXPECT_THROW(bitmap->ScanLine(-1), EInvalidGraphicOperation);
}

TEST(Bitmap, PixelFormatConvertsTheContent) {
    auto bitmap = probe::MakeBitmap(2, 1, pf32bit, Bgra{10, 20, 30, 40});
    bitmap->SetPixelFormat(pf24bit);
    EXPECT_EQ(pf24bit, bitmap->PixelFormat());
    EXPECT_EQ((Bgra{10, 20, 30, 0}), probe::Get(*bitmap, 1, 0));
    bitmap->SetPixelFormat(pf32bit);
    // Going through 24 bits dropped the alpha, and converting back to 32 bits does not restore it.
    EXPECT_EQ((Bgra{10, 20, 30, 0}), probe::Get(*bitmap, 1, 0));  // the alpha is gone
    probe::Set(*bitmap, 0, 0, Bgra{1, 2, 3, 200});
    bitmap->SetPixelFormat(pfDevice);
    // The pfDevice conversion keeps the alpha of 200 and the size.
    EXPECT_EQ((Bgra{1, 2, 3, 200}), probe::Get(*bitmap, 0, 0));
    EXPECT_EQ(2, bitmap->Width());
    EXPECT_EQ(1, bitmap->Height());
}

HBITMAP MakeDib(int width, int height, int bitsPerPixel, void** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // negative: top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

TEST(Bitmap, HandleTakesOverATopDownThirtyTwoBitDibAsItIs) {
    void* bits = nullptr;
    // Each 32-bit pixel is one DWORD, so index 3 of a 2-wide top-down DIB is row 1, column 1.
    HBITMAP dib = MakeDib(2, -2, 32, &bits);
    static_cast<DWORD*>(bits)[0] = 0x80402010;  // row 0, column 0
    static_cast<DWORD*>(bits)[3] = 0x01020304;  // row 1, column 1
    TBitmap bitmap;
    Counter counter;
    bitmap.OnChange = TNotifyEvent(&counter, &Counter::Count);
    bitmap.SetHandle(dib);
    EXPECT_EQ(1, counter.calls);
    EXPECT_EQ(dib, bitmap.Handle());
    EXPECT_EQ(pf32bit, bitmap.PixelFormat());
    EXPECT_EQ(2, bitmap.Width());
    EXPECT_EQ(2, bitmap.Height());
    // 0x80402010 is laid out in memory as bytes 10, 20, 40, 80, read as b, g, r, a. The DIB is
    // taken as it is, not converted.
    EXPECT_EQ((Bgra{0x10, 0x20, 0x40, 0x80}), probe::Get(bitmap, 0, 0));
    EXPECT_EQ((Bgra{0x04, 0x03, 0x02, 0x01}), probe::Get(bitmap, 1, 1));
}

TEST(Bitmap, HandleTakesOverABottomUpTwentyFourBitDibWithRowZeroAtTheTop) {
    void* bits = nullptr;
    HBITMAP dib = MakeDib(1, 2, 24, &bits);
    BYTE* bytes = static_cast<BYTE*>(bits);
    bytes[0] = 7;  // bottom-up: the first row in memory is the bottom row
    // bytes[4] starts the second row in memory, which in a bottom-up DIB is the top row.
    bytes[4] = 9;  // rows of 3 bytes padded to 4
    TBitmap bitmap;
    bitmap.SetHandle(dib);
    EXPECT_EQ(pf24bit, bitmap.PixelFormat());
    // Row 0 reads the top row (9) and row 1 the bottom row (7), however the DIB lies in memory.
    EXPECT_EQ(9, probe::Get(bitmap, 0, 0).b);
    EXPECT_EQ(7, probe::Get(bitmap, 0, 1).b);
    bitmap.Canvas()->Brush()->SetColor(0x00FF0000);
    bitmap.Canvas()->FillRect(TRect(0, 0, 1, 1));
    EXPECT_EQ(255, probe::Get(bitmap, 0, 0).b);
    // The canvas draws into the taken DIB's own memory rather than into a copy.
    EXPECT_EQ(255, bytes[4]);  // the canvas draws into the taken DIB
}

// The row order of a DIB that is still selected into a DC of someone else
// cannot be asked of GDI: taking it is a consistency failure, and its
// positive height is taken for bottom-up rather than guessed top-down.
TEST(Bitmap, HandleOfADibSelectedElsewhereIsAConsistencyFailureAndTakenBottomUp) {
    void* bits = nullptr;
    HBITMAP dib = MakeDib(1, 2, 24, &bits);
    BYTE* bytes = static_cast<BYTE*>(bits);
    bytes[0] = 7;  // the bottom row
    bytes[4] = 9;  // the top row
    HDC other = CreateCompatibleDC(nullptr);
    HGDIOBJ stock = SelectObject(other, dib);
    TBitmap bitmap;
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        bitmap.SetHandle(dib);
    }
    // The failure is only reported when handle accounting is on, so its count and message are
    // checked only then. The bottom-up reading is checked in both cases.
    if (platform::handles::kAccounting) {
        ASSERT_EQ(1, failures.size());
        EXPECT_THAT(failures.GetTestPartResult(0).message(), ::testing::HasSubstr("still selected into another DC"));
    }
    EXPECT_EQ(9, probe::Get(bitmap, 0, 0).b);
    EXPECT_EQ(7, probe::Get(bitmap, 0, 1).b);
    // The stock bitmap is selected back into the other DC before that DC is deleted.
    SelectObject(other, stock);
    DeleteDC(other);
}

// Rows are as long as the DIB says (padded to four bytes), for every width.
TEST(Bitmap, RowLengthIsTheDibsOwn) {
    for (int width : {1, 2, 3, 5}) {
        SCOPED_TRACE(width);
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(width, 2);
        BITMAP info{};
        ASSERT_EQ(static_cast<int>(sizeof(info)), GetObjectW(bitmap.Handle(), sizeof(info), &info));
        const auto* row0 = static_cast<BYTE*>(bitmap.ScanLine(0));
        const auto* row1 = static_cast<BYTE*>(bitmap.ScanLine(1));
        EXPECT_EQ(info.bmWidthBytes, std::abs(row1 - row0));
        // Rows are padded to 4 bytes: width 1 gives 3 bytes, padded to 4; width 5 gives 15 bytes,
        // padded to 16.
        EXPECT_EQ(((width * 3 + 3) / 4) * 4, info.bmWidthBytes);
    }
}

TEST(Bitmap, HandleOfADeviceBitmapIsCopiedAndFreed) {
    HBITMAP ddb = CreateBitmap(3, 2, 1, 32, nullptr);
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, ddb);
        // Fills the device bitmap red through its own DC, then restores and deletes that DC. The
        // bitmap must not stay selected when it is handed over.
        RECT all{0, 0, 3, 2};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &all, red);
        DeleteObject(red);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    TBitmap bitmap;
    bitmap.SetHandle(ddb);
    // A device bitmap is copied into the bitmap's own storage and the handle passed in is deleted,
    // so its type is now 0.
    EXPECT_EQ(0u, GetObjectType(ddb));
    EXPECT_EQ(pfDevice, bitmap.PixelFormat());
    EXPECT_EQ(3, bitmap.Width());
    EXPECT_EQ(2, bitmap.Height());
    const Bgra pixel = probe::Get(bitmap, 2, 1);
    EXPECT_EQ(0, pixel.b);
    EXPECT_EQ(0, pixel.g);
    EXPECT_EQ(255, pixel.r);

    // A null handle empties the bitmap.
    bitmap.SetHandle(nullptr);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(nullptr, bitmap.Handle());
}

TEST(Bitmap, AssignCopiesPixelsSizeAndFormat) {
    auto source = probe::MakeBitmap(3, 2, pf32bit, Bgra{1, 2, 3, 4});
    TBitmap copy;
    copy.Assign(source.get());
    EXPECT_EQ(3, copy.Width());
    EXPECT_EQ(2, copy.Height());
    EXPECT_EQ(pf32bit, copy.PixelFormat());
    // Assign makes its own DIB: a later change to the source at (2,1) must not show in the copy.
    EXPECT_NE(source->Handle(), copy.Handle());
    probe::Set(*source, 2, 1, Bgra{9, 9, 9, 9});
    EXPECT_EQ((Bgra{1, 2, 3, 4}), probe::Get(copy, 2, 1));

    // Assigning null empties the bitmap; assigning a font throws.
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());
    TFont font;
    EXPECT_THROW(copy.Assign(&font), EAssignError);
}

// Taking a bitmap's image gives what Assign gives, with the very DIB: both
// canvases had their DCs, and each draws into its own bitmap afterwards;
// each side is notified once.
TEST(Bitmap, TakeImageMovesTheDibAndLeavesTheSourceEmpty) {
    for (TPixelFormat format : {pf32bit, pf24bit}) {
        SCOPED_TRACE(format == pf32bit ? "pf32bit" : "pf24bit");
        auto source = probe::MakeBitmap(3, 2, format, Bgra{1, 2, 3, 4});
        probe::Set(*source, 2, 1, Bgra{9, 8, 7, 6});
        TBitmap assigned;
        assigned.Assign(source.get());
        // Assign gives the reference bytes that TakeImage must reproduce exactly.
        const std::vector<BYTE> expected = probe::Bytes(assigned);
        const HBITMAP dib = source->Handle();
        TBitmap taker;
        // Both canvases create their DCs before the take, so the DIB moves while the source has it
        // selected and the taker holds an older bitmap of its own.
        taker.SetSize(1, 1);
        taker.Canvas()->Handle();
        source->Canvas()->Handle();
        Counter takerChanges;
        Counter sourceChanges;
        taker.OnChange = TNotifyEvent(&takerChanges, &Counter::Count);
        source->OnChange = TNotifyEvent(&sourceChanges, &Counter::Count);

        taker.TakeImage(source.get());
        EXPECT_EQ(dib, taker.Handle());
        EXPECT_EQ(3, taker.Width());
        EXPECT_EQ(2, taker.Height());
        EXPECT_EQ(format, taker.PixelFormat());
        EXPECT_EQ(expected, probe::Bytes(taker));
        EXPECT_TRUE(source->Empty());
        EXPECT_EQ(nullptr, source->Handle());
        EXPECT_EQ(1, takerChanges.calls);
        EXPECT_EQ(1, sourceChanges.calls);

        taker.Canvas()->Brush()->SetColor(0x00FF0000);
        taker.Canvas()->FillRect(TRect(0, 0, 1, 1));
        EXPECT_EQ(255, probe::Get(taker, 0, 0).b);
        source->SetSize(2, 2);
        source->Canvas()->Brush()->SetColor(0x000000FF);
        source->Canvas()->FillRect(TRect(0, 0, 2, 2));
        // After the source is resized and filled blue-free red, the taker's pixel stays blue, so
        // the two no longer share a DIB.
        EXPECT_EQ(255, probe::Get(taker, 0, 0).b);
        EXPECT_EQ(255, probe::Get(*source, 1, 1).r);
    }
}

TEST(Bitmap, ChangeNotificationOnResizeFormatHandleAssignAndDrawing) {
    TBitmap bitmap;
    Counter counter;
    bitmap.OnChange = TNotifyEvent(&counter, &Counter::Count);
    bitmap.SetSize(4, 4);
    EXPECT_EQ(1, counter.calls);
    bitmap.SetSize(4, 4);
    // The same size again does not count as a change.
    EXPECT_EQ(1, counter.calls);  // no change, no notification
    bitmap.SetPixelFormat(pf24bit);
    EXPECT_EQ(2, counter.calls);
    bitmap.Canvas()->FillRect(TRect(0, 0, 2, 2));
    EXPECT_EQ(3, counter.calls);
    auto other = probe::MakeBitmap(1, 1, pf32bit);
    bitmap.Assign(other.get());
    // Assign notifies once, and so does SetHandle below, taking the count from 3 to 4 to 5.
    EXPECT_EQ(4, counter.calls);
    void* bits = nullptr;
    bitmap.SetHandle(MakeDib(1, 1, 32, &bits));
    EXPECT_EQ(5, counter.calls);
    EXPECT_EQ(&bitmap, counter.sender);
}

TEST(Bitmap, CanvasKeepsItsStateAcrossResizing) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(2, 2);
    // The viewport origin is set straight on the canvas's DC and must survive the resize.
    SetViewportOrgEx(bitmap.Canvas()->Handle(), 5, 0, nullptr);
    bitmap.SetSize(8, 2);
    POINT origin{};
    GetViewportOrgEx(bitmap.Canvas()->Handle(), &origin);
    EXPECT_EQ(5, origin.x);
    bitmap.Canvas()->Brush()->SetColor(0x00FF0000);
    bitmap.Canvas()->FillRect(TRect(0, 0, 1, 1));
    // With the origin at x 5, FillRect at (0,0) lands on pixel 5. Pixel 4 keeps the white that the
    // default brush gave the new area.
    EXPECT_EQ((Bgra{255, 0, 0, 0}), probe::Get(bitmap, 5, 0));
    EXPECT_EQ((Bgra{255, 255, 255, 0}), probe::Get(bitmap, 4, 0));
}

}  // namespace
