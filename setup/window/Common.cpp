#include "setup/window/Common.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include "platform/Seams.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/SysUtils.h"

UnicodeString GetImageResourceDir() { return ExtractFilePath(Application->ExeName()) + L"ImageResource\\"; }

void LoadPng(const wchar_t* path, TBitmap* bitmap) {
    using namespace Gdiplus::DllExports;
    Gdiplus::GpBitmap* image = nullptr;
    GdipCreateBitmapFromFile(path, &image);
    HBITMAP handle = nullptr;
    if (image != nullptr) {
        GdipCreateHBITMAPFromBitmap(image, &handle, 0xFF000000);
        GdipDisposeImage(image);
    }
    bitmap->SetHandle(handle);
    bitmap->SetPixelFormat(pf32bit);
    if (bitmap->Width() == 0 || bitmap->Height() == 0) {
        // Built as a string: the path may be longer than any fixed buffer.
        const std::wstring text = std::wstring(L"Can not load ") + (path != nullptr ? path : L"");
        platform::ShowMessageBoxW(nullptr, text.c_str(), L"LoadPng", MB_OK);
    }
}
