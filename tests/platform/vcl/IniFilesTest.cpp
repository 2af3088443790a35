/*
 * Checks that TIniFile reads a string by section and key, matching both without regard to case,
 * and returns the caller's default when the key, the section or the whole file is missing. A key
 * that is present with an empty value gives the empty string, not the default.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/IniFiles.h"
#include "support/TestSupport.h"

namespace {

struct ReadCase {
    const wchar_t* section;
    const wchar_t* ident;
    const wchar_t* defaultValue;
    std::wstring expected;
};

TEST(TIniFile, ReadStringGivesTheValueOrTheDefault) {
    testsupport::TempDir folder;
    const std::string path = folder / "settings.ini";
    // A 5000-character value must come back whole, not cut short.
    const std::wstring longValue(5000, L'x');
    ASSERT_TRUE(testsupport::WriteFileWide(
        path, L"[Main]\r\nName=Zentra \x00C5ngstr\x00F6m\r\nEmpty=\r\nLong=" + longValue + L"\r\n"));
    const TIniFile file(testsupport::Widen(path));
    EXPECT_EQ(testsupport::Widen(path), file.FileName());
    const ReadCase cases[] = {
        {L"Main", L"Name", L"-", L"Zentra \x00C5ngstr\x00F6m"},
        {L"main", L"NAME", L"-", L"Zentra \x00C5ngstr\x00F6m"},
        {L"Main", L"Empty", L"-", L""},
        {L"Main", L"Missing", L"fallback", L"fallback"},
        {L"Other", L"Name", L"fallback", L"fallback"},
        {L"Main", L"Missing", L"", L""},
        {L"Main", L"Long", L"", longValue},
    };
    for (const ReadCase& c : cases) {
        // Tags each failing case in the output with its section/key pair.
        SCOPED_TRACE(testsupport::Narrow(std::wstring(c.section) + L"/" + c.ident));
        EXPECT_EQ(c.expected, file.ReadString(c.section, c.ident, c.defaultValue));
    }
}

TEST(TIniFile, MissingFileGivesTheDefault) {
    testsupport::TempDir folder;
    const TIniFile file(testsupport::Widen(folder / "absent.ini"));
    EXPECT_EQ(L"fallback", file.ReadString(L"Main", L"Name", L"fallback"));
    EXPECT_EQ(L"", file.ReadString(L"Main", L"Name", L""));
}

}  // namespace
