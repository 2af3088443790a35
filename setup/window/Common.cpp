#include "setup/window/Common.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "gui/controls/VqButton.h"
#include "gui/controls/VqButtonAppearance.h"
#include "gui/controls/VqLabel.h"
#include "gui/graphics/image.h"
#include "platform/Seams.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/SysUtils.h"
#include "setup/window/ProgressBar.h"

namespace {
// The common look (TColor is 0x00BBGGRR).
const TColor kTextColor = static_cast<TColor>(0xDEDEDE);
const TColor kHoveredTextColor = static_cast<TColor>(0xFFFFFF);
const TColor kDisabledTextColor = static_cast<TColor>(0x303030);
const TColor kPressedTextColor = static_cast<TColor>(0x8F8F90);
// The plain face of a button without its picture: the skin's dark grey
// with a lighter edge, under the light caption.
constexpr COLORREF kPlainFace = RGB(58, 64, 74);
constexpr COLORREF kPlainFaceEdge = RGB(120, 130, 144);

// The window shows the same file in several places (every text button has
// the same four states), and decoding a picture costs far more than copying
// its pixels. A decoded picture is kept as plain pixels, not as a GDI
// object, and is used again only while the file's size and time are the
// same, so a changed or missing file is read again as before. Only small
// pictures are kept (the button states, which several buttons share): a
// large one (the window's background) is shown once, and a copy of its
// pixels would only add to the memory the start needs. The kept pictures
// are let go once the windows are built (ReleaseDecodedPictures).
constexpr long long kKeptPixelsLimit = 64 * 1024;

// Pages of their own for the kept pixels: let go, they return to the
// system at once instead of staying in the heap, where they would still
// count towards the memory the shown window holds.
template <class T>
struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <class U>
    PageAllocator(const PageAllocator<U>&) {}
    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        void* pages = VirtualAlloc(nullptr, count * sizeof(T), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (pages == nullptr) throw std::bad_alloc();
        return static_cast<T*>(pages);
    }
    void deallocate(T* pages, std::size_t) { VirtualFree(pages, 0, MEM_RELEASE); }
    template <class U>
    bool operator==(const PageAllocator<U>&) const {
        return true;
    }
    template <class U>
    bool operator!=(const PageAllocator<U>&) const {
        return false;
    }
};

struct DecodedPicture {
    WIN32_FILE_ATTRIBUTE_DATA file;
    int width;
    int height;
    std::vector<std::uint32_t, PageAllocator<std::uint32_t>> pixels;  // rows top to bottom
};

std::mutex g_picturesLock;
std::map<std::wstring, DecodedPicture> g_pictures;

bool SameFile(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b) {
    return a.nFileSizeLow == b.nFileSizeLow && a.nFileSizeHigh == b.nFileSizeHigh &&
           CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

bool CopyDecoded(const wchar_t* path, const WIN32_FILE_ATTRIBUTE_DATA& file, TBitmap* bitmap) {
    std::lock_guard<std::mutex> hold(g_picturesLock);
    const auto found = g_pictures.find(path);
    if (found == g_pictures.end() || !SameFile(found->second.file, file)) return false;
    const DecodedPicture& picture = found->second;
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(bitmap->ScanLine(y), &picture.pixels[static_cast<size_t>(y) * picture.width],
                    static_cast<size_t>(picture.width) * sizeof(std::uint32_t));
    }
    return true;
}

void KeepDecoded(const wchar_t* path, const WIN32_FILE_ATTRIBUTE_DATA& file, TBitmap* bitmap) {
    if (static_cast<long long>(bitmap->Width()) * bitmap->Height() > kKeptPixelsLimit) return;
    DecodedPicture picture{file, bitmap->Width(), bitmap->Height(), {}};
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(&picture.pixels[static_cast<size_t>(y) * picture.width], bitmap->ScanLine(y),
                    static_cast<size_t>(picture.width) * sizeof(std::uint32_t));
    }
    std::lock_guard<std::mutex> hold(g_picturesLock);
    g_pictures[path] = std::move(picture);
}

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

void ReleaseDecodedPictures() {
    std::lock_guard<std::mutex> hold(g_picturesLock);
    g_pictures.clear();
}

UnicodeString GetImageResourceDir() { return ExtractFilePath(Application->ExeName()) + L"ImageResource\\"; }

void LoadPng(const wchar_t* path, TBitmap* bitmap) {
    using namespace Gdiplus::DllExports;
    WIN32_FILE_ATTRIBUTE_DATA file = {};
    const bool known = path != nullptr && GetFileAttributesExW(path, GetFileExInfoStandard, &file) != FALSE;
    if (known && CopyDecoded(path, file, bitmap)) return;
    Gdiplus::GpBitmap* image = nullptr;
    GdipCreateBitmapFromFile(path, &image);
    HBITMAP handle = nullptr;
    if (image != nullptr) {
        GdipCreateHBITMAPFromBitmap(image, &handle, 0xFF000000);
        GdipDisposeImage(image);
    }
    bitmap->SetHandle(handle);
    bitmap->SetPixelFormat(pf32bit);
    if (known && bitmap->Width() > 0 && bitmap->Height() > 0) KeepDecoded(path, file, bitmap);
    if (bitmap->Width() == 0 || bitmap->Height() == 0) {
        // Built as a string: the path may be longer than any fixed buffer.
        const std::wstring text = std::wstring(L"Can not load ") + (path != nullptr ? path : L"");
        platform::ShowMessageBoxW(nullptr, text.c_str(), L"LoadPng", MB_OK);
    }
}

VqLabel* CreateLabel(TComponent* owner, UnicodeString text) {
    VqLabel* label = new VqLabel(owner);
    label->SetCaption(text);
    label->Font()->SetName(L"Arial");
    label->SetTransparent(true);
    label->SetWordWrap(false);
    label->SetAutoSize(true);
    label->SetVisible(true);
    label->SetAlignment(taLeftJustify);
    label->Font()->SetColor(kTextColor);
    label->Font()->SetHeight(15);
    label->SetParent(dynamic_cast<TWinControl*>(owner));
    // No glow: the skin's texts are plain.
    label->Radiation()->SetRadius(0);
    label->Radiation()->SetSpread(0);
    label->SetShowHint(true);
    return label;
}

void CreateImageButton(TForm* owner, TBitmap* background, VqButton** button, int left, int top,
                       const std::wstring images[4], const wchar_t* caption, const wchar_t* hint) {
    VqButton* created = new VqButton(owner);
    *button = created;
    created->SetLeft(left);
    created->SetTop(top);
    VqButtonAppearance* appearance = created->Appearance();
    TBitmap* const targets[4] = {appearance->Raised(), appearance->Sunken(), appearance->Hovered(),
                                 appearance->Disabled()};
    for (int i = 0; i < 4; ++i) {
        if (!images[i].empty()) LoadPng(images[i].c_str(), targets[i]);
    }
    created->SetWidth(appearance->Raised()->Width());
    created->SetHeight(appearance->Raised()->Height());
    // Parented once its place and size are known: on an owner whose window
    // exists already, the button's window is made where it stays instead of
    // being made and then moved and sized step by step.
    created->SetParent(owner);
    created->Font()->SetName(L"Arial");
    created->Font()->SetHeight(15);
    created->Font()->SetColor(kTextColor);
    created->SetInputBkgnd(background);
    VqButtonOuterGlowTextEffect* effect = created->TextEffect();
    effect->Hovered()->Font()->SetColor(kHoveredTextColor);
    effect->Disabled()->Font()->SetColor(kDisabledTextColor);
    effect->Sunken()->Font()->SetColor(kPressedTextColor);
    effect->Sunken()->SetOffsetX(1);
    effect->Sunken()->SetOffsetY(1);
    if (caption != nullptr) created->SetCaption(caption);
    if (hint != nullptr) {
        created->SetHint(hint);
        created->SetShowHint(true);
    }
    created->SetVisible(true);
}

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

MyProgressBar* CreateProgressBar(TComponent* owner, int left, int top, int width) {
    MyProgressBar* bar = new MyProgressBar(owner);
    bar->SetParent(dynamic_cast<TWinControl*>(owner));
    bar->SetLeft(left);
    bar->SetTop(top);
    bar->SetWidth(width);
    return bar;
}
