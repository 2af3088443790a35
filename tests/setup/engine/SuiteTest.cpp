/*
 * Checks that suite::ProgramFolder and its ANSI form both return the folder the test support
 * reports for the running program.
 */
#include <gtest/gtest.h>

#include "setup/engine/Suite.h"
#include "support/TestSupport.h"

namespace {

TEST(SuiteFacts, ProgramFolderIsTheRunningProgramsOwnWithItsBackslash) {
    const std::string expected = testsupport::ProgramFolder();
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(testsupport::Widen(expected), suite::ProgramFolder());
    EXPECT_EQ(expected, suite::ProgramFolderAnsi());
}

}  // namespace
