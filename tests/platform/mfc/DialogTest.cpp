// CDialog and CWnd of the MFC layer: real modal dialogs from this program's
// own templates, under Wine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "MfcTestSupport.h"

using ::testing::ElementsAre;

namespace {

// Posting queues the message for the modal loop, so it is handled after OnInitDialog returns, with
// the dialog running.
void Post(ProbeDialog& dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    ::PostMessageW(dialog.m_hWnd, message, wParam, lParam);
}

// ---- DoModal: template, initialisation, result ------------------------------

TEST(DialogTest, DoModalMakesTheTemplatesWindowRunsOnInitDialogOnceAndReturnsTheEndResult) {
    // The app object must live for the whole dialog, as it becomes the current application.
    ProbeApp app;
    ProbeDialog dialog;
    HWND seen = nullptr;
    std::wstring caption;
    bool hasOkButton = false;
    dialog.onInit = [&](ProbeDialog& d) {
        seen = d.m_hWnd;
        wchar_t text[64] = {};
        ::GetWindowTextW(d.m_hWnd, text, 64);
        caption = text;
        hasOkButton = ::GetDlgItem(d.m_hWnd, IDOK) != nullptr;
        // Ending during initialisation makes DoModal return 42 once its loop runs.
        d.EndDialog(42);
    };
    EXPECT_EQ(dialog.DoModal(), 42);
    EXPECT_EQ(dialog.initCount, 1);
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(caption, L"Probe");
    EXPECT_TRUE(hasOkButton);
    // A single FALSE: members went to the controls once, and nothing was saved back since OK never
    // came.
    EXPECT_THAT(dialog.exchanges, ElementsAre(FALSE)) << "members -> controls at initialisation";
    EXPECT_EQ(dialog.m_hWnd, nullptr) << "detached when the window went";
    EXPECT_FALSE(::IsWindow(seen));
}

TEST(DialogTest, MissingTemplateGivesMinusOneWithoutInitialisation) {
    ProbeApp app;
    // 999 names no template, so creation fails before any initialisation.
    ProbeDialog dialog(999);
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(dialog.initCount, 0);
}

// ---- Ending the dialog: OK saves the data, Cancel and close do not ----------

struct EndCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    INT_PTR result;
    std::vector<BOOL> exchanges;
};

class DialogEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(DialogEndTest, EndsWithTheCommandsResult) {
    ProbeApp app;
    ProbeDialog dialog;
    // GetParam is read when OnInitDialog runs, still inside the test body where the parameter is
    // set.
    dialog.onInit = [](ProbeDialog& d) { Post(d, GetParam().message, GetParam().wParam); };
    EXPECT_EQ(dialog.DoModal(), GetParam().result);
    EXPECT_EQ(dialog.exchanges, GetParam().exchanges);
    // IDOK is in ProbeApp's map as well; a zero count shows the dialog consumed its own OK.
    EXPECT_EQ(app.okCommands, 0) << "the dialog's own command does not reach the application";
}

// Only OK adds TRUE, the save from the controls back into members; the three ways of cancelling
// all return IDCANCEL with no save.
INSTANTIATE_TEST_SUITE_P(
    Commands, DialogEndTest,
    ::testing::Values(EndCase{"Ok", WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), IDOK, {FALSE, TRUE}},
                      EndCase{"Cancel", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), IDCANCEL, {FALSE}},
                      EndCase{"CloseRequest", WM_CLOSE, 0, IDCANCEL, {FALSE}},
                      EndCase{"SystemClose", WM_SYSCOMMAND, SC_CLOSE, IDCANCEL, {FALSE}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---- Commands the dialog does not handle go on to the application -----------

TEST(DialogTest, UnhandledCommandsReachTheApplicationsMessageMap) {
    ProbeApp app;
    ProbeDialog dialog;
    dialog.onInit = [](ProbeDialog& d) {
        // Notification code 0 marks a command, so ID_HELP is routed on to ProbeApp; the EN_CHANGE
        // one is not counted.
        Post(d, WM_COMMAND, MAKEWPARAM(ID_HELP, 0));
        Post(d, WM_COMMAND, MAKEWPARAM(ID_HELP, EN_CHANGE));  // a notification, not a command
        // Cancel is queued last, so both help messages are handled before DoModal returns.
        Post(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(app.helpCommands, 1);
}

// ---- The four handlers of the launcher -----------------------------------------

TEST(DialogTest, SystemCommandsReachTheHandlerAndTheBaseDoesTheDefault) {
    ProbeApp app;
    ProbeDialog dialog;
    dialog.onInit = [](ProbeDialog& d) {
        // 0x0010 is the id ProbeDialog::OnSysCommand keeps from the base, so the dialog stays
        // open.
        Post(d, WM_SYSCOMMAND, 0x0010);    // handled, the dialog stays
        Post(d, WM_SYSCOMMAND, SC_CLOSE);  // passed on: closes it
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The handler recorded both ids, including the one it passed on.
    EXPECT_THAT(dialog.sysCommands, ElementsAre(0x0010u, static_cast<UINT>(SC_CLOSE)));
}

struct ShowCase {
    const char* name;
    bool keepHidden;
    bool visible;
};

class DialogShowTest : public ::testing::TestWithParam<ShowCase> {};

TEST_P(DialogShowTest, ClearingTheShowFlagKeepsAVisibleTemplateHidden) {
    ProbeApp app;
    ProbeDialog dialog(kShownDialog);
    dialog.keepHidden = GetParam().keepHidden;
    // Starts opposite to the expected answer, so a timer that never ran fails the check.
    bool visible = !GetParam().visible;
    // Read in the timer, by which time the modal loop has had its chance to show the window.
    dialog.onTimer = [&](ProbeDialog& d) {
        visible = ::IsWindowVisible(d.m_hWnd) != FALSE;
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(visible, GetParam().visible);
}

INSTANTIATE_TEST_SUITE_P(Flags, DialogShowTest,
                         ::testing::Values(ShowCase{"Cleared", true, false}, ShowCase{"Kept", false, true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(DialogTest, PaintReachesTheHandlerWhosePaintDcValidatesTheWindow) {
    ProbeApp app;
    ProbeDialog dialog(kShownDialog);
    BOOL stillInvalid = TRUE;
    int paintsBefore = -1;
    dialog.onTimer = [&](ProbeDialog& d) {
        paintsBefore = d.paints;
        ::InvalidateRect(d.m_hWnd, nullptr, TRUE);
        ::UpdateWindow(d.m_hWnd);
        // GetUpdateRect returns FALSE when nothing is left to paint: the handler's paint DC
        // validated the window.
        stillInvalid = ::GetUpdateRect(d.m_hWnd, nullptr, FALSE);
        d.EndDialog(IDOK);
    };
    dialog.DoModal();
    // paints is read in the timer, so earlier paints are excluded from the +1 below.
    EXPECT_GE(paintsBefore, 0);
    EXPECT_EQ(dialog.paints, paintsBefore + 1);
    EXPECT_TRUE(dialog.paintHadDc);
    EXPECT_FALSE(stillInvalid);
}

TEST(DialogTest, DragIconAndWindowIconsComeBackAsSet) {
    ProbeApp app;
    ProbeDialog dialog;
    const HICON big = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32512));    // IDI_APPLICATION
    const HICON small = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32516));  // IDI_INFORMATION
    dialog.dragIcon = big;
    // previousBig starts non-null, so a null afterwards proves SetIcon reported no earlier big
    // icon.
    HICON previousBig = reinterpret_cast<HICON>(1), gotBig = nullptr, gotSmall = nullptr, dragged = nullptr;
    dialog.onInit = [&](ProbeDialog& d) {
        previousBig = d.SetIcon(big, TRUE);
        d.SetIcon(small, FALSE);
        gotBig = reinterpret_cast<HICON>(d.SendMessage(WM_GETICON, ICON_BIG));
        gotSmall = reinterpret_cast<HICON>(d.SendMessage(WM_GETICON, ICON_SMALL));
        // Answered by OnQueryDragIcon with dragIcon.
        dragged = reinterpret_cast<HICON>(d.SendMessage(WM_QUERYDRAGICON));
        d.EndDialog(IDOK);
    };
    dialog.DoModal();
    EXPECT_EQ(previousBig, nullptr);
    EXPECT_EQ(gotBig, big);
    EXPECT_EQ(gotSmall, small);
    EXPECT_EQ(dragged, big);
}

// ---- System menu -----------------------------------------------------------------

TEST(DialogTest, SystemMenuTakesAppendedItems) {
    ProbeApp app;
    ProbeDialog dialog;
    int countBefore = -1, countAfter = -1;
    UINT lastId = 0;
    wchar_t lastText[64] = {};
    dialog.onInit = [&](ProbeDialog& d) {
        // FALSE gives the window's own copy of its system menu, which is changed here.
        CMenu* menu = d.GetSystemMenu(FALSE);
        ASSERT_NE(menu, nullptr);
        countBefore = ::GetMenuItemCount(menu->m_hMenu);
        EXPECT_TRUE(menu->AppendMenu(MF_SEPARATOR));
        EXPECT_TRUE(menu->AppendMenu(MF_STRING, 0x0010, L"&About"));
        // Fetched again to show the appended items stay on the window's menu.
        countAfter = ::GetMenuItemCount(d.GetSystemMenu(FALSE)->m_hMenu);
        lastId = ::GetMenuItemID(menu->m_hMenu, countAfter - 1);
        ::GetMenuStringW(menu->m_hMenu, 0x0010, lastText, 64, MF_BYCOMMAND);
        d.EndDialog(IDOK);
    };
    dialog.DoModal();
    EXPECT_GT(countBefore, 0);
    EXPECT_EQ(countAfter, countBefore + 2);
    EXPECT_EQ(lastId, 0x0010u);
    EXPECT_STREQ(lastText, L"&About");
}

TEST(DialogTest, WindowWithoutSystemMenuHasNone) {
    ProbeApp app;
    ProbeDialog dialog(kNoSystemMenuDialog);
    // Starts non-null, so a null afterwards shows GetSystemMenu returned null.
    CMenu* menu = reinterpret_cast<CMenu*>(1);
    dialog.onInit = [&](ProbeDialog& d) {
        menu = d.GetSystemMenu(FALSE);
        d.EndDialog(IDOK);
    };
    dialog.DoModal();
    EXPECT_EQ(menu, nullptr);
}

// ---- Owner: the main window, unless a parent is given ----------------------------

TEST(DialogTest, DialogWithoutParentBelongsToTheMainWindowButTheMainWindowToNobody) {
    ProbeApp app;
    ProbeDialog mainDialog;
    // Set before DoModal so the main dialog cannot become its own owner; cleared afterwards so the
    // app does not point at a finished dialog.
    app.m_pMainWnd = &mainDialog;
    HWND mainOwner = reinterpret_cast<HWND>(1), innerOwner = nullptr, mainWindow = nullptr;
    mainDialog.onInit = [&](ProbeDialog& d) {
        mainWindow = d.m_hWnd;
        mainOwner = ::GetWindow(d.m_hWnd, GW_OWNER);
        ProbeDialog inner;
        inner.onInit = [&](ProbeDialog& i) {
            innerOwner = ::GetWindow(i.m_hWnd, GW_OWNER);
            i.EndDialog(IDOK);
        };
        // inner has no parent, so the layer makes the main window its owner.
        inner.DoModal();
        d.EndDialog(IDOK);
    };
    mainDialog.DoModal();
    app.m_pMainWnd = nullptr;
    EXPECT_EQ(mainOwner, nullptr);
    EXPECT_EQ(innerOwner, mainWindow);
}

}  // namespace
