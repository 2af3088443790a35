/*
 * Checks ExtractFilePath against a table of cases. The result is the input up to and including its
 * last backslash or colon, and it is empty when neither appears. A forward slash does not count as
 * a separator, and an empty input gives an empty result.
 */
#include <gtest/gtest.h>

#include "platform/vcl/SysUtils.h"
#include "support/TestSupport.h"

namespace {

struct PathCase {
    const wchar_t* fileName;
    const wchar_t* expected;
};

TEST(ExtractFilePath, KeepsEverythingUpToTheLastBackslashOrColon) {
    const PathCase cases[] = {
        {L"C:\\Program Files\\Korvane\\Setup.exe", L"C:\\Program Files\\Korvane\\"},
        {L"C:\\Setup.exe", L"C:\\"},
        {L"C:Setup.exe", L"C:"},
        {L"\\\\server\\share\\Setup.exe", L"\\\\server\\share\\"},
        {L"C:\\folder\\", L"C:\\folder\\"},
        {L"Setup.exe", L""},
        {L"dir/Setup.exe", L""},
        {L"", L""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(testsupport::Narrow(c.fileName));
        EXPECT_EQ(c.expected, ExtractFilePath(c.fileName));
    }
}

}  // namespace
