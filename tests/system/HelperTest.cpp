/*
 * Tests ReadVersionIni, which reads a key from the version.ini beside the running program. The
 * VersionFile fixture saves any file already there, deletes it for the test, and restores it
 * afterwards, so tests start with no file and leave the folder as they found it.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"
#include "system/Helper.h"

namespace {

// The version file lies next to the running program (bin\version.ini); any
// file there before the test is put back afterwards.
class VersionFile : public ::testing::Test {
protected:
    // Deletes any existing file after saving its bytes, so each test starts with no version file.
    VersionFile() : path_(testsupport::ProgramFolder() + "version.ini") {
        hadFile_ = testsupport::FileExists(path_);
        if (hadFile_) saved_ = testsupport::ReadFileBytes(path_);
        DeleteFileA(path_.c_str());
    }
    ~VersionFile() override {
        DeleteFileA(path_.c_str());
        if (hadFile_) testsupport::WriteFileBytes(path_, saved_);
    }

    // Writes the text as a wide file; the ASSERT ends only this helper, so a failed write also
    // shows up as wrong values.
    void Write(const std::wstring& text) { ASSERT_TRUE(testsupport::WriteFileWide(path_, text)); }

    std::string path_;
    bool hadFile_ = false;
    std::string saved_;
};

struct VersionCase {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* expected;
};

// Section and key names match regardless of case, a character outside ASCII is kept, and an empty
// value, a missing key or a missing section all give "".
TEST_F(VersionFile, ReadsKeysOfTheFileNextToTheProgram) {
    Write(L"[common]\r\nversion=2.1.0.\x00DF\r\nlangid=0409\r\nempty=\r\n[other]\r\nversion=9\r\n");
    const VersionCase cases[] = {
        {L"common", L"version", L"2.1.0.\x00DF"},
        {L"common", L"langid", L"0409"},
        {L"COMMON", L"LangID", L"0409"},
        {L"common", L"empty", L""},
        {L"common", L"missing", L""},
        {L"absent", L"version", L""},
        {L"other", L"version", L"9"},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(testsupport::Narrow(std::wstring(c.section) + L"/" + c.key));
        EXPECT_EQ(c.expected, ReadVersionIni(c.section, c.key));
    }
}

TEST_F(VersionFile, WithoutCommonSectionTheLanguageIdIsEmpty) {
    Write(L"[setup]\r\nlangid=0804\r\n");
    EXPECT_EQ(L"", ReadVersionIni(L"common", L"langid"));
}

// The file is read anew at each call, so values change as soon as the file is rewritten, and its
// absence gives "".
TEST_F(VersionFile, MissingFileGivesEmptyTextAndIsReadAnewAtEveryCall) {
    EXPECT_EQ(L"", ReadVersionIni(L"common", L"version"));
    Write(L"[common]\r\nversion=1.0\r\n");
    EXPECT_EQ(L"1.0", ReadVersionIni(L"common", L"version"));
    Write(L"[common]\r\nversion=1.1\r\n");
    EXPECT_EQ(L"1.1", ReadVersionIni(L"common", L"version"));
}

}  // namespace
