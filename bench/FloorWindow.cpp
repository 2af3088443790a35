// The floor of the start-up benchmark: only the steps the installer window
// must take before it shows, in its order, and nothing of its own making:
// the language texts chosen from "version.ini", GDI+ started, the driver
// thread (the installer doubles with their pauses) started and waited for
// while messages are answered, the catalogue read, the 21 pictures of
// "ImageResource\" decoded once and kept as bitmaps, the window's texts
// read, and the plain popup with its list view (one row per catalogue entry)
// shown. It runs from the folder of the staged Setup.exe and ends when its
// window is closed.
#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>

#include <string>
#include <vector>

#include "bench/PopupWindow.h"
#include "setup/engine/SetupManager.h"
#include "setup/window/DriverSetup.h"
#include "setup/window/Main.h"
#include "system/Helper.h"
#include "system/IniAccess.h"

namespace {

const wchar_t* const kPictures[] = {
    L"setup_back.png",           L"progress_bar\\PG_bar02.png",  L"progress_bar\\progress_bg01.png",
    L"progress_bar\\bar_left.png", L"progress_bar\\bar_medium.png", L"progress_bar\\bar_right.png",
    L"button\\n.png",            L"button\\d.png",               L"button\\o.png",
    L"button\\un.png",           L"x\\x_n.png",                  L"x\\x_d.png",
    L"x\\x_o.png",               L"x\\small_n.png",              L"x\\small_d.png",
    L"x\\small_o.png",           L"browse_button\\n.png",        L"browse_button\\d.png",
    L"browse_button\\o.png",     L"browse_button\\un.png",       L"popup\\popup_01.png",
};

const wchar_t* const kTexts[] = {
    L"Application", L"State", L"Size", L"Package Version", L"Installed Version", L"Close", L"Minimize",
    L"Clear All", L"Select All", L"Install", L"Leave", L"DestFolder", L"Select the application:",
    L"InstallDescription", L"Destination folder:", L"Requirement space:", L"Available space:", L"none",
    L"Installed", L"OK", L"YES", L"NO",
};

DWORD WINAPI DriverThread(void*) {
    InstallSensorServiceFunction entry = nullptr;
    return static_cast<DWORD>(SetupDriverSteps(entry));
}

// Waits for the thread while answering messages, as the window does.
void WaitAnswering(HANDLE thread) {
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int language = 0;
    if (ParseLangId(ReadVersionIni(L"common", L"langid"), &language)) SelectLangID(language);

    Gdiplus::GdiplusStartupInput startup;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &startup, nullptr);

    HANDLE thread = CreateThread(nullptr, 0, DriverThread, nullptr, 0, nullptr);
    if (thread == nullptr) return 1;
    RecordProgramName();
    WaitAnswering(thread);
    CloseHandle(thread);

    CSetupManager catalogue;

    std::vector<HBITMAP> pictures;
    const std::wstring folder = ProgramFolder() + L"ImageResource\\";
    for (const wchar_t* name : kPictures) {
        Gdiplus::GpBitmap* image = nullptr;
        Gdiplus::DllExports::GdipCreateBitmapFromFile((folder + name).c_str(), &image);
        HBITMAP handle = nullptr;
        if (image != nullptr) {
            Gdiplus::DllExports::GdipCreateHBITMAPFromBitmap(image, &handle, 0xFF000000);
            Gdiplus::DllExports::GdipDisposeImage(image);
        }
        if (handle == nullptr) return 1;
        pictures.push_back(handle);
    }

    std::vector<UnicodeString> texts;
    for (const wchar_t* key : kTexts) texts.push_back(GetLangText(key));

    HWND list = nullptr;
    HWND window = bench::MakePopup(instance, &list);
    if (window == nullptr) return 1;
    for (unsigned i = 0; i < catalogue.GetAppCount(); ++i) {
        const _KORVANE_APP_INFOW info = catalogue.GetAppInfo(static_cast<int>(i));
        bench::AddRow(list, static_cast<int>(i), info.DisplayName, info.Version, info.InstalledVersion);
    }
    const int result = bench::ShowAndRun(window);
    for (HBITMAP picture : pictures) DeleteObject(picture);
    Gdiplus::GdiplusShutdown(token);
    return result;
}
