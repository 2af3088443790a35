// The yardstick of the start-up benchmark: a plain Win32 program with what
// the installer window minimally is, a borderless 745 x 545 popup centred on
// the screen holding a report list view with check boxes and four rows.
// Nothing is read from files. It ends when its window is closed.
#include <windows.h>

#include <commctrl.h>

namespace {

const int kWidth = 745;
const int kHeight = 545;

void AddColumn(HWND list, int index, const wchar_t* caption, int width) {
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<wchar_t*>(caption);
    column.cx = width;
    ListView_InsertColumn(list, index, &column);
}

void AddRow(HWND list, int index, const wchar_t* name, const wchar_t* version, const wchar_t* size) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = const_cast<wchar_t*>(name);
    ListView_InsertItem(list, &item);
    ListView_SetItemText(list, index, 1, const_cast<wchar_t*>(version));
    ListView_SetItemText(list, index, 2, const_cast<wchar_t*>(version));
    ListView_SetItemText(list, index, 3, const_cast<wchar_t*>(size));
    ListView_SetCheckState(list, index, TRUE);
}

HWND MakeList(HWND parent, HINSTANCE instance) {
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 22, 92,
                                707, 306, parent, nullptr, instance, nullptr);
    if (list == nullptr) {
        return nullptr;
    }
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    AddColumn(list, 0, L"Application", 300);
    AddColumn(list, 1, L"Version", 130);
    AddColumn(list, 2, L"Installed", 130);
    AddColumn(list, 3, L"Size", 120);
    AddRow(list, 0, L"Skylet", L"2.1.0", L"35 MB");
    AddRow(list, 1, L"Farlet", L"1.4.2", L"12.5 MB");
    AddRow(list, 2, L"Brimwatch Monitor", L"3.0.1", L"48 MB");
    AddRow(list, 3, L"Quillfan Fan Control", L"1.10", L"7 MB");
    return list;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return MakeList(window, reinterpret_cast<CREATESTRUCTW*>(lParam)->hInstance) == nullptr ? -1 : 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"KorvanePlainWindow";
    if (!RegisterClassExW(&windowClass)) {
        return 1;
    }
    const int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Plain window", WS_POPUP, x, y, kWidth, kHeight,
                                  nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
