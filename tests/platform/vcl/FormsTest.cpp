#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"
#include "support/TestSupport.h"

namespace {

TEST(TApplication, ExeNameIsTheFullPathOfTheRunningProgram) {
    ASSERT_NE(nullptr, Application);
    const UnicodeString before = Application->ExeName();
    // Not taken from the current folder.
    testsupport::TempDir elsewhere;
    wchar_t saved[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, saved);
    SetCurrentDirectoryW(testsupport::Widen(elsewhere.path()).c_str());
    const UnicodeString name = Application->ExeName();
    SetCurrentDirectoryW(saved);

    EXPECT_EQ(before, name);
    EXPECT_EQ(testsupport::Widen(testsupport::ProgramFolder()), ExtractFilePath(name));
    const size_t slash = name.find_last_of(L'\\');
    ASSERT_NE(UnicodeString::npos, slash);
    EXPECT_EQ(L"vcl_tests.exe", name.substr(slash + 1));
    EXPECT_TRUE(testsupport::FileExists(testsupport::Narrow(name)));
}

}  // namespace
