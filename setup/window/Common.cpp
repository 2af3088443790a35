#include "setup/window/Common.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include "gui/controls/VqLabel.h"
#include "platform/Seams.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/SysUtils.h"

namespace {
// The common look (TColor is 0x00BBGGRR).
const TColor kTextColor = static_cast<TColor>(0xDEDEDE);
}  // namespace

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
