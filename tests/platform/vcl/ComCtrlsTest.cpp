/*
 * Drives TListView against a real list-view window from the common controls. Helpers build a
 * report-style list with check boxes under a hidden Host and read back, through list-view
 * messages, what the window itself shows, so each test compares the control's data with the
 * window's. The tests cover data added before and after the window is made, OnChange firing only
 * on real changes, column width limits enforced for code and for header drags, a replaced
 * WindowProc that intercepts header notifications, and a window remade on reparenting that keeps
 * its entries, check marks and user widths.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "platform/vcl/ComCtrls.h"

namespace {

using Log = std::vector<std::string>;

// A hidden top-level parent (a shown window costs Wine seconds).
class Host : public TCustomControl {
public:
    Host() : TCustomControl(nullptr) {
        SetVisible(false);
        SetBounds(0, 0, 400, 200);
    }
};

// The list as the installer's window sets it up.
TListView* MakeList(TWinControl* parent) {
    // The parent also owns the list, so the Host's destruction frees it. Columns Application,
    // State and Size become indexes 0, 1 and 2.
    auto* list = new TListView(parent);
    list->SetParent(parent);
    list->SetCheckboxes(true);
    list->SetViewStyle(vsReport);
    list->SetReadOnly(true);
    list->SetColumnClick(false);
    for (const wchar_t* caption : {L"Application", L"State", L"Size"}) {
        list->Columns()->Add()->SetCaption(caption);
    }
    return list;
}

TListItem* AddItem(TListView* list, const wchar_t* caption, bool checked) {
    TListItem* item = list->Items()->Add();
    item->SetCaption(caption);
    // Two empty subitems give each entry text for columns 1 and 2. Subitem index 0 is column 1,
    // because column 0 shows the caption.
    item->SubItems()->Add(L"");
    item->SubItems()->Add(L"");
    item->SetChecked(checked);
    return item;
}

// Asks the window, not the control, for one cell's text. The 64-character buffer caps the result
// at 63 characters.
UnicodeString WindowText(TListView* list, int item, int column) {
    wchar_t buffer[64] = {};
    LVITEMW entry = {};
    entry.iSubItem = column;
    entry.pszText = buffer;
    entry.cchTextMax = 64;
    SendMessageW(list->Handle(), LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&entry));
    return buffer;
}

bool WindowChecked(TListView* list, int item) {
    const UINT state = static_cast<UINT>(
        SendMessageW(list->Handle(), LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_STATEIMAGEMASK));
    // A list with check boxes shows state image 2 for checked and 1 for unchecked. Any other state
    // counts as not checked here.
    return state == INDEXTOSTATEIMAGEMASK(2);
}

void LogChanges(TListView* list, Log& log) {
    // Each report is logged as "<index> <kind>", with "none" for a null item, and the sender must
    // be the list itself.
    list->OnChange = [&log, list](TObject* sender, TListItem* item, TItemChange change) {
        EXPECT_EQ(list, sender);
        log.push_back((item != nullptr ? std::to_string(item->Index()) : std::string("none")) +
                      (change == ctText ? " text" : change == ctState ? " state" : " image"));
    };
}

// ---- A real list view window holds what the control holds, made before or after

TEST(TListView, TheWindowShowsTheColumnsAndEntriesAddedBeforeAndAfterItWasMade) {
    Host host;
    TListView* list = MakeList(&host);
    list->Columns()->Items(0)->SetWidth(260);
    TListItem* early = AddItem(list, L"Skylet", true);
    early->SubItems()->SetStrings(0, L"Installed");
    // So far the columns and the entry live only in the control.
    EXPECT_FALSE(list->HandleAllocated());
    EXPECT_TRUE(early->Checked());

    // Handle makes the window on first use and fills it from the columns and items already held.
    const HWND window = list->Handle();
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    EXPECT_STREQ(WC_LISTVIEWW, className);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    EXPECT_EQ(static_cast<DWORD>(LVS_REPORT), style & LVS_TYPEMASK);
    // SetReadOnly(true) shows as no LVS_EDITLABELS, and SetColumnClick(false) as LVS_NOSORTHEADER.
    EXPECT_EQ(0u, style & LVS_EDITLABELS);  // read-only
    EXPECT_NE(0u, style & LVS_NOSORTHEADER);  // no column clicks
    EXPECT_NE(0, SendMessageW(window, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES);

    // After the window exists, each addition must reach it at once.
    TListItem* late = AddItem(list, L"Farlet", false);
    // Subitem 1 is column 2, so "12.5" lands in column 2 and column 1 stays empty. The Add after
    // the new column becomes subitem 2, which is column 3.
    late->SubItems()->SetStrings(1, L"12.5");
    list->Columns()->Add()->SetCaption(L"Package Version");
    late->SubItems()->Add(L"1.10");

    EXPECT_EQ(2, SendMessageW(window, LVM_GETITEMCOUNT, 0, 0));
    const struct {
        int item, column;
        const wchar_t* text;
    } texts[] = {
        {0, 0, L"Skylet"}, {0, 1, L"Installed"}, {0, 2, L""},
        {1, 0, L"Farlet"}, {1, 1, L""},          {1, 2, L"12.5"}, {1, 3, L"1.10"},
    };
    for (const auto& row : texts) {
        EXPECT_EQ(row.text, WindowText(list, row.item, row.column)) << row.item << "," << row.column;
    }
    EXPECT_TRUE(WindowChecked(list, 0));
    EXPECT_FALSE(WindowChecked(list, 1));
    // Columns 1 and 3 never got a width. The test expects 50 for both, in the window and in the
    // control alike.
    const struct {
        int column;
        const wchar_t* caption;
        int width;
    } columns[] = {{0, L"Application", 260}, {1, L"State", 50}, {3, L"Package Version", 50}};
    for (const auto& row : columns) {
        wchar_t caption[32] = {};
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = caption;
        column.cchTextMax = 32;
        ASSERT_TRUE(SendMessageW(window, LVM_GETCOLUMNW, static_cast<WPARAM>(row.column),
                                 reinterpret_cast<LPARAM>(&column)));
        EXPECT_STREQ(row.caption, caption);
        EXPECT_EQ(row.width, column.cx);
        EXPECT_EQ(row.width, list->Columns()->Items(row.column)->Width());
    }
}

// ---- OnChange after each change of an entry, by code or in the window

TEST(TListView, OnChangeFollowsEachRealChangeOfACheckMarkOrAText) {
    Host host;
    TListView* list = MakeList(&host);
    Log log;
    // The same sequence runs once before the window exists and once with it, and must log the same
    // both times.
    for (bool withWindow : {false, true}) {
        SCOPED_TRACE(withWindow ? "with its window" : "before its window");
        log.clear();
        list->OnChange = nullptr;
        // In the first round the list is still empty and is kept. In the second it holds the first
        // round's entries and is replaced by a fresh one.
        while (list->Items()->Count() > 0) {  // a fresh list for each round
            delete list;
            list = MakeList(&host);
        }
        AddItem(list, L"a", false);
        AddItem(list, L"b", false);
        AddItem(list, L"c", true);
        if (withWindow) list->Handle();
        LogChanges(list, log);

        // Checking every entry: one change per entry whose mark changes.
        for (int i = 0; i < list->Items()->Count(); ++i) list->Items()->Item(i)->SetChecked(true);
        list->Items()->Item(1)->SetChecked(false);
        list->Items()->Item(1)->SubItems()->SetStrings(0, L"Installed");
        list->Items()->Item(1)->SubItems()->SetStrings(0, L"Installed");  // no change
        list->Items()->Item(2)->SetCaption(L"c2");
        // Trace: a goes false to true ("0 state"), b false to true ("1 state"), and c was already
        // checked and logs nothing. Unchecking b, setting its text and renaming c then add "1
        // state", "1 text" and "2 text". The repeated text adds nothing.
        EXPECT_EQ((Log{"0 state", "1 state", "1 state", "1 text", "2 text"}), log);
        const bool expected[] = {true, false, true};
        for (int i = 0; i < 3; ++i) EXPECT_EQ(expected[i], list->Items()->Item(i)->Checked()) << i;
    }

    // A mark changed in the window itself (as a click on the box does).
    log.clear();
    LVITEMW state = {};
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = INDEXTOSTATEIMAGEMASK(2);
    // Sets item 1's state image to 2, checked, directly in the window. Item 1 was left unchecked
    // by the loop, so this is a real change that the control must notice and report.
    SendMessageW(list->Handle(), LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ((Log{"1 state"}), log);
    EXPECT_TRUE(list->Items()->Item(1)->Checked());
}

TEST(TListView, AListBeingFreedReportsNoChanges) {
    Host host;
    TListView* list = MakeList(&host);
    AddItem(list, L"a", true);
    list->Items()->Item(0)->SetChecked(false);
    // The window is made before LogChanges, so nothing it reports while being created is logged.
    list->Handle();
    Log log;
    LogChanges(list, log);
    const HWND window = list->Handle();
    // Destroying the window inside delete must not reach OnChange, even though the handler is
    // still set.
    delete list;
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(log.empty());
}

// ---- Column widths stay within MinWidth and MaxWidth, also when dragged

TEST(TListView, ColumnWidthsStayWithinTheirLimitsWhateverAsksForAWidth) {
    Host host;
    TListView* list = MakeList(&host);
    TListColumn* size = list->Columns()->Items(2);
    size->SetMinWidth(30);
    size->SetMaxWidth(120);
    const HWND header = reinterpret_cast<HWND>(SendMessageW(list->Handle(), LVM_GETHEADER, 0, 0));
    ASSERT_NE(nullptr, header);
    // Sets a column width through the header control directly, as a user's drag does, bypassing
    // TListColumn.
    auto dragTo = [header](int column, int width) {
        HDITEMW item = {};
        item.mask = HDI_WIDTH;
        item.cxy = width;
        SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
    };
    // With limits 30 and 120, 500 and 300 clamp to 120, 2 and 5 clamp to 30, and 80 and 90 stay.
    // The window's own width must agree each time.
    const struct {
        const char* what;
        bool byCode;
        int asked;
        int expected;
    } rows[] = {
        {"code, within", true, 80, 80},     {"code, too wide", true, 500, 120},
        {"code, too narrow", true, 2, 30},  {"header, within", false, 90, 90},
        {"header, too wide", false, 300, 120}, {"header, too narrow", false, 5, 30},
    };
    for (const auto& row : rows) {
        if (row.byCode) {
            size->SetWidth(row.asked);
        } else {
            dragTo(2, row.asked);
        }
        EXPECT_EQ(row.expected, size->Width()) << row.what;
        EXPECT_EQ(row.expected, SendMessageW(list->Handle(), LVM_GETCOLUMNWIDTH, 2, 0)) << row.what;
    }

    // Hidden as the uninstall mode hides a column: width 0, at most 1.
    TListColumn* state = list->Columns()->Items(1);
    // With the width at 0 and limits 0 to 1, a drag to 100 must stop at the maximum, 1.
    state->SetWidth(0);
    state->SetMinWidth(0);
    state->SetMaxWidth(1);
    dragTo(1, 100);
    EXPECT_EQ(1, state->Width());
    // A limit set later brings the width within it.
    list->Columns()->Items(0)->SetWidth(200);
    // Lowering the maximum below the current 200 pulls the width down to 150 at once.
    list->Columns()->Items(0)->SetMaxWidth(150);
    EXPECT_EQ(150, list->Columns()->Items(0)->Width());
}

// ---- The header's notifications reach a replaced WindowProc first

TEST(TListView, AReplacedWindowProcCanRefuseTheHeadersNotifications) {
    Host host;
    TListView* list = MakeList(&host);
    AddItem(list, L"a", false);
    const HWND window = list->Handle();
    const HWND header = reinterpret_cast<HWND>(SendMessageW(window, LVM_GETHEADER, 0, 0));
    const TWndMethod old = list->WindowProc;
    std::vector<int> refused;
    // Answering 1 to HDN_BEGINTRACKW refuses a drag before it starts. Everything else goes on to
    // the saved procedure.
    list->WindowProc = [&](TMessage& message) {
        if (message.Msg == WM_NOTIFY) {
            const auto* nm = reinterpret_cast<const NMHDR*>(message.LParam);
            if (nm->code == HDN_BEGINTRACKW || nm->code == HDN_DIVIDERDBLCLICKW) {
                refused.push_back(static_cast<int>(nm->code));
                message.Result = 1;
                return;
            }
        }
        old(message);
    };
    NMHEADERW begin = {};
    // The notification is built by hand, as the header would send it, with the header's own
    // control ID.
    begin.hdr = NMHDR{header, static_cast<UINT_PTR>(GetDlgCtrlID(header)), static_cast<UINT>(HDN_BEGINTRACKW)};
    EXPECT_EQ(1, SendMessageW(window, WM_NOTIFY, begin.hdr.idFrom, reinterpret_cast<LPARAM>(&begin)));
    // Everything else still reaches the list.
    EXPECT_EQ(1, SendMessageW(window, LVM_GETITEMCOUNT, 0, 0));
    // A width set by code must still apply, and must not pass through either refused notification,
    // which the refused list confirms.
    list->Columns()->Items(0)->SetWidth(77);
    EXPECT_EQ(77, list->Columns()->Items(0)->Width());
    EXPECT_EQ((std::vector<int>{static_cast<int>(HDN_BEGINTRACKW)}), refused);
    // Puts the original back before refused and old go out of scope, since the list lives until
    // host is destroyed.
    list->WindowProc = old;
}

// ---- A window made again keeps the entries, marks and widths

TEST(TListView, AWindowMadeAgainKeepsEntriesMarksAndTheWidthsTheUserSet) {
    Host host;
    TListView* list = MakeList(&host);
    AddItem(list, L"a", false);
    AddItem(list, L"b", true);
    const HWND header = reinterpret_cast<HWND>(SendMessageW(list->Handle(), LVM_GETHEADER, 0, 0));
    HDITEMW width = {};
    width.mask = HDI_WIDTH;
    width.cxy = 140;
    // The width of 140 and item 0's check mark exist only in the window, so the control must read
    // them back before the window is remade.
    SendMessageW(header, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&width));
    LVITEMW state = {};
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = INDEXTOSTATEIMAGEMASK(2);
    SendMessageW(list->Handle(), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));

    TCustomControl other(nullptr);
    other.SetVisible(false);
    other.Handle();
    // Under a parent with a different window, the list gets a new window of its own.
    list->SetParent(&other);  // a new window under the new parent
    ASSERT_TRUE(list->HandleAllocated());
    EXPECT_EQ(2, SendMessageW(list->Handle(), LVM_GETITEMCOUNT, 0, 0));
    EXPECT_TRUE(WindowChecked(list, 0));
    EXPECT_TRUE(WindowChecked(list, 1));
    EXPECT_EQ(L"b", WindowText(list, 1, 0));
    EXPECT_EQ(140, list->Columns()->Items(0)->Width());
    // Moves the list back to host, because other was declared after host and is destroyed first.
    list->SetParent(&host);
}

}  // namespace
