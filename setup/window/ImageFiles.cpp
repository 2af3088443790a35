#include "setup/window/ImageFiles.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/Seams.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/SysUtils.h"

namespace {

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
