// The window side of the MFC layer.
//   CMenu          a menu handle the window owns (here: the system menu)
//   CDataExchange  direction of a dialog's data exchange
//   CPaintDC       BeginPaint / EndPaint for one WM_PAINT
//   CWnd           a window whose messages go through the message map
//   CDialog        a modal dialog made from a dialog template resource
#pragma once

#include "platform/mfc/UnicodeOnly.h"

#include <windows.h>

#include "platform/mfc/CmdTarget.h"
#include "platform/mfc/MessageMap.h"

class CMenu {
public:
    CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    BOOL AppendMenu(UINT flags, UINT_PTR idNewItem = 0, const wchar_t* newItem = nullptr);
    HMENU GetSafeHmenu() const { return m_hMenu; }

    HMENU m_hMenu = nullptr;  // not owned: the menu belongs to its window
};

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    BOOL m_bSaveAndValidate;  // true: controls -> members; false: members -> controls
    CWnd* m_pDlgWnd;
};

class CPaintDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

    HDC m_hDC;
    PAINTSTRUCT m_ps;

private:
    HWND window_;
};

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override = default;

    HWND GetSafeHwnd() const { return m_hWnd; }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    // The window's system menu, or null when it has none. With revert true
    // the menu is put back to the system's standard one and null returned.
    CMenu* GetSystemMenu(BOOL revert);
    // Sets the big (WM_SETICON ICON_BIG) or small icon; returns the one before.
    HICON SetIcon(HICON icon, BOOL bigIcon);
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }

    // Hands a handler's message on to the window's own procedure.
    LRESULT Default();

    HWND m_hWnd = nullptr;

protected:
    // Handlers with the default processing, for derived classes to call.
    void OnSysCommand(UINT id, LPARAM lParam) { Default(); }
    void OnPaint() { Default(); }
    HCURSOR OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
    void OnWindowPosChanging(WINDOWPOS* windowPos) { Default(); }

    // Message-map dispatch of every message that reaches the window;
    // commands it does not handle go on to the application object.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Routes the window's messages through WindowProc from now on.
    void SubclassAttach(HWND window);

private:
    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    WNDPROC superProc_ = nullptr;
    CurrentMessage current_ = {};
    CMenu systemMenu_;
};

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override = default;

    // Runs the dialog modally; the value passed to EndDialog, or -1 when the
    // template is missing or the dialog cannot be made.
    virtual INT_PTR DoModal();
    void EndDialog(int result) { ::EndDialog(m_hWnd, result); }

    // Calls DoDataExchange in the given direction.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

protected:
    // Exchanges the controls' contents with members (members -> controls at
    // initialisation); true leaves the focus to the system.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* dx) {}
    virtual void OnOK();
    virtual void OnCancel();

    UINT m_nIDHelp;  // the template's id
    CWnd* m_pParentWnd;

    DECLARE_MESSAGE_MAP()

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND OwnerWindow() const;
};
