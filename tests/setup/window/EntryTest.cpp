/*
 * Tests the program-start counter, kept as the DWORD value "PCA" under the suite key, and the
 * single-instance claim. Each counting case sets up the key and value, counts once through one
 * accessor, then closes it and counts again through a new one, so the count is checked both from
 * the seeded value and from what the first start wrote.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "../engine/ManagerTestSupport.h"
#include "setup/window/Entry.h"
#include "system/WinRegistry.h"

namespace {

// Reads the counter straight from the registry, not through RegAccessor; a missing value or one of
// another type gives all bits set, which no case expects.
DWORD ReadCounter() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    DWORD type = 0;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, enginetest::kSuiteKey, "PCA", RRF_RT_ANY, &type, &value, &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD) {
        return 0xFFFFFFFF;
    }
    return value;
}

// Every start counts, from whatever the value held; a value that is no
// DWORD counts as none. The key is created when it is missing.
TEST(CountProgramStartTest, AddsOneToTheDwordOrStartsAtOne) {
    const struct {
        const char* name;
        bool keyExists;
        DWORD type;
        std::string data;
        DWORD expected;
    } cases[] = {
        {"no key", false, REG_NONE, "", 1},
        {"no value", true, REG_NONE, "", 1},
        {"dword", true, REG_DWORD, std::string("\x29\x00\x00\x00", 4), 42},
        {"text", true, REG_SZ, std::string("7\0", 2), 1},
    };
    // Each case gets its own guard, so the key and value one case writes do not carry into the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enginetest::SuiteKeyGuard guard;
        if (c.keyExists) enginetest::CreateSuiteKey();
        if (c.type != REG_NONE) {
            ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_LOCAL_MACHINE, enginetest::kSuiteKey, "PCA", c.type,
                                                     c.data.data(), static_cast<DWORD>(c.data.size())));
        }
        tessa::RegAccessor key;
        EXPECT_TRUE(CountProgramStart(key));
        EXPECT_TRUE(key.IsOpen());
        EXPECT_EQ(c.expected, ReadCounter());
        key.Close();
        // A new accessor after Close shows the count is read back from the registry and not kept
        // in the object.
        tessa::RegAccessor again;
        EXPECT_TRUE(CountProgramStart(again));
        EXPECT_EQ(c.expected + 1, ReadCounter());
    }
}

// The second claim fails while the first holder lives; once both have gone out of scope a new
// claim succeeds, so leaving scope gives the claim up.
TEST(SingleInstanceTest, OnlyOneHolderAtATime) {
    {
        SingleInstance first;
        EXPECT_TRUE(first.Claim());
        SingleInstance second;
        EXPECT_FALSE(second.Claim());
    }
    SingleInstance later;
    EXPECT_TRUE(later.Claim());
}

}  // namespace
