// The yardstick of the start-up benchmark: a plain Win32 program with what
// the installer window minimally is, a borderless 745 x 545 popup centred on
// the screen holding a report list view with check boxes and four rows.
// Nothing is read from files. It ends when its window is closed.
#include <windows.h>

#include "bench/PopupWindow.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    HWND list = nullptr;
    HWND window = bench::MakePopup(instance, &list);
    if (window == nullptr) {
        return 1;
    }
    bench::AddRow(list, 0, L"Skylet", L"2.1.0", L"35 MB");
    bench::AddRow(list, 1, L"Farlet", L"1.4.2", L"12.5 MB");
    bench::AddRow(list, 2, L"Brimwatch Monitor", L"3.0.1", L"48 MB");
    bench::AddRow(list, 3, L"Quillfan Fan Control", L"1.10", L"7 MB");
    return bench::ShowAndRun(window);
}
