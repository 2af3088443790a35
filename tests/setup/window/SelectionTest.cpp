#include <gtest/gtest.h>
#include <windows.h>

#include <limits>
#include <string>

#include "setup/window/Selection.h"

namespace {

// ---- the destination picker: the suite's folder goes below the chosen one;
// a result that does not fit the 260-character buffer is refused.
TEST(ChosenFolderTest, AppendsTheSuiteFolderOrRefuses) {
    const std::string longest = "C:\\" + std::string(243, 'd');  // 246 characters
    const struct {
        std::string chosen;
        std::string root;  // empty: refused
    } cases[] = {
        {"C:\\Dest", "C:\\Dest\\Korvane III\\"},
        {"C:\\Dest\\", "C:\\Dest\\Korvane III\\"},
        {"D:\\", "D:\\Korvane III\\"},
        {longest, longest + "\\Korvane III\\"},
        {longest + "\\", longest + "\\Korvane III\\"},
        {longest + "d", ""},
        {longest + "d\\", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.size());
        EXPECT_EQ(c.root, SuiteRootBelow(c.chosen.c_str()));
    }
    EXPECT_EQ("", SuiteRootBelow(nullptr));
}

TEST(SpaceTextTest, RequiredHasOneDecimalAvailableWholeMegabytes) {
    EXPECT_EQ(L"147.5 MB", RequiredSpaceText(100 + 35 + 12.5));
    EXPECT_EQ(L"100.0 MB", RequiredSpaceText(100));
    EXPECT_EQ(L"0.0 MB", RequiredSpaceText(0));
    EXPECT_EQ(L"0.2 MB", RequiredSpaceText(0.25));  // an exact half rounds to even, as C does
    EXPECT_EQ(L"12.6 MB", RequiredSpaceText(12.56));

    const ULONGLONG mib = 1048576ULL;
    EXPECT_EQ(L"5120 MB", AvailableSpaceText(5ULL * 1024 * mib));
    EXPECT_EQ(L"0 MB", AvailableSpaceText(mib - 1));
    EXPECT_EQ(L"1 MB", AvailableSpaceText(2 * mib - 1));
    EXPECT_EQ(L"0 MB", AvailableSpaceText(0));
}

// A figure of any size keeps every digit and its unit.
TEST(SpaceTextTest, RequiredSpaceOfAnySizeEndsWithItsUnit) {
    const std::wstring huge = RequiredSpaceText(1e300);
    ASSERT_GT(huge.size(), 3u);
    EXPECT_EQ(L" MB", huge.substr(huge.size() - 3));
    EXPECT_EQ(301u + 2u + 3u, huge.size());  // 301 digits, ".0", " MB"
    const std::wstring lowest = RequiredSpaceText(-std::numeric_limits<double>::max());
    EXPECT_EQ(L'-', lowest.front());
    EXPECT_EQ(L".0 MB", lowest.substr(lowest.size() - 5));
    EXPECT_EQ(1u + 309u + 2u + 3u, lowest.size());
}

// Only the folder's root is asked; a drive that does not exist reads 0.
TEST(FreeBytesTest, AsksTheRootOfTheFolder) {
    ULARGE_INTEGER expected = {};
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &expected, nullptr, nullptr));
    const ULONGLONG onC = FreeBytesOnRootOf("C:\\Program Files\\ZENTRA\\Korvane III\\");
    // The figure moves while other programs write; it stays of the same size.
    EXPECT_NEAR(static_cast<double>(expected.QuadPart), static_cast<double>(onC), 512.0 * 1048576.0);
    EXPECT_GT(onC, 0u);
    EXPECT_GT(FreeBytesOnRootOf("C:\\" + std::string(400, 'x') + "\\"), 0u);
    EXPECT_EQ(0u, FreeBytesOnRootOf("Q:\\missing\\"));
}

}  // namespace
