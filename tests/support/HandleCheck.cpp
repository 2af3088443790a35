/*
 * Hooks the platform layer's handle counts into GoogleTest. The count of each handle kind is taken
 * before and after every test, and at the program's start and end, and only increases are
 * reported. Growth during a test is printed to stderr; growth over the whole program fails it. An
 * inconsistency reported by the platform layer fails the running test.
 */
#include "support/HandleCheck.h"

#include <array>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/Handles.h"

namespace testsupport {

namespace {

using platform::handles::Kind;
constexpr int kKinds = static_cast<int>(Kind::count);
using Counts = std::array<long, kKinds>;

// Calls DropVanished before reading, then reads one LiveCount per kind, indexed by the kind's
// value from 0 to Kind::count - 1.
Counts LiveCounts() {
    platform::handles::DropVanished();
    Counts counts{};
    for (int i = 0; i < kKinds; ++i) {
        counts[i] = platform::handles::LiveCount(static_cast<Kind>(i));
    }
    return counts;
}

// "2 brush, 1 memory DC" for every kind that grew; empty when none did.
std::string Growth(const Counts& before, const Counts& after) {
    std::string text;
    for (int i = 0; i < kKinds; ++i) {
        // Falling counts are ignored; for example, brushes going from 1 to 3 gives "2 brush".
        if (after[i] > before[i]) {
            if (!text.empty()) text += ", ";
            text += std::to_string(after[i] - before[i]) + " " + platform::handles::KindName(static_cast<Kind>(i));
        }
    }
    return text;
}

void FailRunningTest(const char* text) { ADD_FAILURE() << "handle check: " << text; }

// Names each test after which more handles are live than before it.
class PerTestReport : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { before_ = LiveCounts(); }
    // Growth during one test is only printed and does not fail that test.
    void OnTestEnd(const ::testing::TestInfo& test) override {
        const std::string grown = Growth(before_, LiveCounts());
        if (!grown.empty()) {
            std::fprintf(stderr, "handle check: %s.%s left live: %s\n", test.test_suite_name(), test.name(),
                         grown.c_str());
            std::fflush(stderr);
        }
    }

private:
    Counts before_{};
};

class ProgramEndCheck : public ::testing::Environment {
public:
    void SetUp() override { start_ = LiveCounts(); }
    void TearDown() override {
        const std::string grown = Growth(start_, LiveCounts());
        EXPECT_TRUE(grown.empty()) << "handle check: live at the end of the program beyond its start: " << grown;
    }

private:
    Counts start_{};
};

}  // namespace

void InstallHandleCheck() {
    // Without accounting built in, no listener or environment is added, so nothing is checked.
    if (!platform::handles::kAccounting) {
        return;
    }
    // GoogleTest takes ownership of the listener and of the environment added below.
    platform::handles::SetFailureHandler(FailRunningTest);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PerTestReport);
    ::testing::AddGlobalTestEnvironment(new ProgramEndCheck);
}

}  // namespace testsupport
