// The popup both yardsticks of the start-up benchmark show: a borderless
// 745 x 545 popup centred on the screen holding a report list view with
// check boxes, as the installer window minimally is. It ends the program's
// message loop when it is destroyed.
#pragma once

#include <windows.h>

#include <commctrl.h>

namespace bench {

const int kPopupWidth = 745;
const int kPopupHeight = 545;

inline void AddColumn(HWND list, int index, const wchar_t* caption, int width) {
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<wchar_t*>(caption);
    column.cx = width;
    ListView_InsertColumn(list, index, &column);
}

inline void AddRow(HWND list, int index, const wchar_t* name, const wchar_t* version, const wchar_t* size) {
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

// The list view with its columns and no rows; null when it cannot be made.
inline HWND MakeList(HWND parent, HINSTANCE instance) {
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
    return list;
}

inline LRESULT CALLBACK PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The popup, not yet shown, and its list in *list; null when either fails.
inline HWND MakePopup(HINSTANCE instance, HWND* list) {
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = PopupProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"KorvanePlainWindow";
    if (!RegisterClassExW(&windowClass)) {
        return nullptr;
    }
    const int x = (GetSystemMetrics(SM_CXSCREEN) - kPopupWidth) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - kPopupHeight) / 2;
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Plain window", WS_POPUP, x, y, kPopupWidth,
                                  kPopupHeight, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return nullptr;
    }
    *list = MakeList(window, instance);
    if (*list == nullptr) {
        DestroyWindow(window);
        return nullptr;
    }
    return window;
}

// Shows the popup and runs the message loop until it is destroyed.
inline int ShowAndRun(HWND window) {
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace bench
