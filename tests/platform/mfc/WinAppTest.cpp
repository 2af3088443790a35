// CWinApp, the program entry and CString of the MFC layer.
#include <gtest/gtest.h>

#include <string>

#include "MfcTestSupport.h"

namespace {

TEST(WinAppTest, WithoutANameTheApplicationIsNamedAfterItsProgramFile) {
    ProbeApp unnamed;
    // Named after the program file without its extension; the test binary here is mfc_tests.
    EXPECT_STREQ(unnamed.m_pszAppName, L"mfc_tests");
    ProbeApp named(L"Given");
    EXPECT_STREQ(named.m_pszAppName, L"Given");
}

TEST(WinAppTest, TheLatestApplicationObjectIsTheCurrentOneUntilItGoes) {
    // No application object outlives its test, so none is current at the start.
    EXPECT_EQ(AfxGetApp(), nullptr);
    ProbeApp outer;
    EXPECT_EQ(AfxGetApp(), &outer);
    {
        ProbeApp inner;
        // The newer object becomes current, and its end makes the older one current again.
        EXPECT_EQ(AfxGetApp(), &inner);
    }
    EXPECT_EQ(AfxGetApp(), &outer);
    // Resources are looked up in the program's own module.
    EXPECT_EQ(AfxGetResourceHandle(), ::GetModuleHandleW(nullptr));
}

TEST(WinAppTest, SetRegistryKeyNamesKeyAndProfileWithoutTouchingTheRegistry) {
    ProbeApp app(L"Probe Application");
    EXPECT_EQ(app.m_pszRegistryKey, nullptr);
    // The key must not exist, so the failed open below proves SetRegistryKey wrote nothing.
    app.SetRegistryKey(L"Korvane Test Key That Must Not Exist");
    EXPECT_STREQ(app.m_pszRegistryKey, L"Korvane Test Key That Must Not Exist");
    // The profile name is taken from the application name.
    EXPECT_STREQ(app.m_pszProfileName, L"Probe Application");
    HKEY key = nullptr;
    EXPECT_NE(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Korvane Test Key That Must Not Exist", 0, KEY_READ,
                              &key),
              ERROR_SUCCESS);
    if (key) ::RegCloseKey(key);
}

// ---- AfxWinMain: InitInstance, then the loop only when it said so -------------

TEST(WinAppTest, InitInstanceFalseEndsWithoutTheLoopAndExitCodeZero) {
    ProbeApp app;
    app.initResult = FALSE;
    // InitInstance returned FALSE, so the result is 0 without calling Run, though nCmdShow is
    // still stored.
    EXPECT_EQ(AfxWinMain(::GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOW), 0);
    EXPECT_FALSE(app.ranLoop);
    EXPECT_EQ(app.m_nCmdShow, SW_SHOW);
}

TEST(WinAppTest, InitInstanceTrueRunsTheLoopUntilQuitAndEndsWithItsCode) {
    ProbeApp app;
    app.initResult = TRUE;
    app.postQuitInInit = true;
    app.quitCode = 7;
    // The quit posted in InitInstance ends Run at once, and its code 7 becomes the exit code.
    EXPECT_EQ(AfxWinMain(::GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOW), 7);
    EXPECT_TRUE(app.ranLoop);
}

TEST(WinAppTest, WithoutAnApplicationObjectTheEntryFails) {
    ASSERT_EQ(AfxGetApp(), nullptr);
    // With no application object the entry returns -1.
    EXPECT_EQ(AfxWinMain(::GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOW), -1);
}

// ---- CString::LoadString -----------------------------------------------------

TEST(MfcStringTest, LoadsAStringResourceOfAnyLengthAndReportsAMissingOne) {
    ProbeApp app;
    CString text(L"old");
    // String 300 is longer than 260 characters, so loading must not stop at a fixed-size buffer.
    ASSERT_TRUE(text.LoadString(300));
    const std::wstring loaded = text.GetString();
    EXPECT_GT(loaded.size(), 260u);
    EXPECT_EQ(loaded.substr(0, 7), L"A text ");
    EXPECT_EQ(loaded.substr(loaded.size() - 4), L" end");
    EXPECT_FALSE(text.IsEmpty());

    EXPECT_FALSE(text.LoadString(301));
    // A failed load leaves the string empty, dropping the text loaded before.
    EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
