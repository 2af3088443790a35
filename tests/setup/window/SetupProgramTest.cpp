#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "../engine/ManagerTestSupport.h"
#include "setup/window/Entry.h"
#include "support/TestSupport.h"

namespace {

DWORD ReadCounter() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueA(HKEY_LOCAL_MACHINE, enginetest::kSuiteKey, "PCA", RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS) {
        return 0;
    }
    return value;
}

bool ValueExists(const char* name) {
    return RegGetValueA(HKEY_LOCAL_MACHINE, enginetest::kSuiteKey, name, RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

// While one Setup runs (here: this test holds its mutex), another start
// counts itself and ends at once with 0, before any window or driver step.
TEST(SetupProgramTest, SecondInstanceCountsItsStartAndEndsSilently) {
    enginetest::SuiteKeyGuard guard;
    enginetest::CreateSuiteKey();
    SingleInstance running;
    ASSERT_TRUE(running.Claim());
    const std::string setup = testsupport::ProgramFolder() + "Setup.exe";
    const ULONGLONG start = GetTickCount64();
    // "-i": never start Setup.exe without an argument (the silent uninstall).
    EXPECT_EQ(0, testsupport::RunAndWait("\"" + setup + "\" -i", "", 20000));
    EXPECT_LT(GetTickCount64() - start, 10000u);
    EXPECT_EQ(1u, ReadCounter());
    EXPECT_FALSE(ValueExists("ExeName"));
    EXPECT_EQ(0, testsupport::RunAndWait("\"" + setup + "\" -u", "", 20000));
    EXPECT_EQ(2u, ReadCounter());
}

}  // namespace
