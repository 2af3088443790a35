/*
 * Tests vq::IniAccessor, which reads ANSI INI values through a scratch buffer that doubles until a
 * value fits, and the helpers ReadIniStringW, HexDigits, DirectoryPart, AnsiToWide and
 * GetProgramFilePath. IniFile writes the content into a fresh TempDir, and Letters and WideLetters
 * build text of a given length. A reader must be opened before it reads. Closing frees its buffer,
 * and opening an open reader or reading a closed one ends the process with exit code 3.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>

#include "support/TestSupport.h"
#include "system/IniAccess.h"

namespace {

using testsupport::TempDir;

// An ANSI INI file in a fresh folder.
class IniFile {
public:
    // Uses EXPECT because a constructor cannot use ASSERT; a failed write surfaces in the reads
    // that follow.
    explicit IniFile(const std::string& content) : path_(dir_ / "test.ini") {
        EXPECT_TRUE(testsupport::WriteFileBytes(path_, content));
    }
    const char* path() const { return path_.c_str(); }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    std::string path_;
};

// Cycles through a to z, so Letters(28) is the alphabet followed by "ab".
std::string Letters(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text.push_back(static_cast<char>('a' + i % 26));
    return text;
}

std::wstring WideLetters(size_t count) {
    std::wstring text;
    for (size_t i = 0; i < count; ++i) text.push_back(static_cast<wchar_t>(L'A' + i % 26));
    return text;
}

// ------------------------------------------------------- buffer doubling
// The scratch buffer starts at 128 characters and doubles until the text and
// its terminator fit with room to spare: a text that exactly fills the buffer
// looks cut and costs one doubling more.

struct DoublingCase {
    size_t valueLength;
    std::uint32_t bufferAfterRead;
};

// Lets gtest name each parameter by its length instead of printing raw bytes.
void PrintTo(const DoublingCase& c, std::ostream* os) { *os << c.valueLength << " characters"; }

class IniDoubling : public ::testing::TestWithParam<DoublingCase> {};

TEST_P(IniDoubling, ValueIsReadWholeWithTheExpectedBuffer) {
    const DoublingCase c = GetParam();
    const std::string value = Letters(c.valueLength);
    IniFile file("[Setup]\r\nName=" + value + "\r\n");

    vq::IniAccessor reader;
    ASSERT_TRUE(reader.Open(file.path()));
    // A freshly opened reader starts at 128 before any read.
    EXPECT_EQ(128u, reader.BufferSize());
    std::string out = "stale";
    reader.ReadString("Setup", "Name", "none", out);
    EXPECT_EQ(value, out);
    EXPECT_EQ(c.bufferAfterRead, reader.BufferSize());
}

// 126 characters plus the NUL need 127 and stay at 128. 127 need 128, which fills the buffer, so
// it grows to 256. 1100 need 1101, which passes 128, 256, 512 and 1024 before fitting in 2048.
INSTANTIATE_TEST_SUITE_P(Lengths, IniDoubling,
                         ::testing::Values(DoublingCase{0, 128}, DoublingCase{126, 128},
                                           DoublingCase{127, 256},  // needed 128: not below 128
                                           DoublingCase{254, 256}, DoublingCase{255, 512},
                                           DoublingCase{300, 512}, DoublingCase{1100, 2048}));

// The default comes back through the same buffer, so a long default grows it exactly like a long
// value.
TEST_P(IniDoubling, MissingKeyGivesTheDefaultWithTheSameRule) {
    const DoublingCase c = GetParam();
    const std::string fallback = Letters(c.valueLength);
    IniFile file("[Setup]\r\nOther=1\r\n");

    vq::IniAccessor reader;
    ASSERT_TRUE(reader.Open(file.path()));
    std::string out = "stale";
    reader.ReadString("Setup", "Name", fallback.c_str(), out);
    EXPECT_EQ(fallback, out);
    EXPECT_EQ(c.bufferAfterRead, reader.BufferSize());
}

// The buffer never shrinks: a short read after the 300-character one keeps 512, and the second
// long read needs no further growth.
TEST(IniAccessor, EnlargedBufferServesLaterReads) {
    const std::string longValue = Letters(300);
    IniFile file("[Setup]\r\nLong=" + longValue + "\r\nShort=abc\r\n");

    vq::IniAccessor reader;
    ASSERT_TRUE(reader.Open(file.path()));
    std::string out;
    reader.ReadString("Setup", "Long", "", out);
    EXPECT_EQ(longValue, out);
    reader.ReadString("Setup", "Short", "", out);
    EXPECT_EQ("abc", out);
    EXPECT_EQ(512u, reader.BufferSize());
    reader.ReadString("Setup", "Long", "", out);
    EXPECT_EQ(longValue, out);
    EXPECT_EQ(512u, reader.BufferSize());
}

// Open succeeds even for a missing file, so the file is only looked at on read; every kind of miss
// gives the default from both ReadString and ReadInt.
TEST(IniAccessor, MissingFileSectionOrKeyGivesTheDefault) {
    IniFile file("[Setup]\r\nName=Value\r\n");
    const std::string missingFile = file.dir() / "absent.ini";
    const struct {
        const char* file;
        const char* section;
        const char* key;
    } cases[] = {{missingFile.c_str(), "Setup", "Name"}, {file.path(), "Other", "Name"}, {file.path(), "Setup", "Nope"}};
    for (const auto& c : cases) {
        vq::IniAccessor reader;
        ASSERT_TRUE(reader.Open(c.file));
        std::string out = "stale";
        reader.ReadString(c.section, c.key, "fallback", out);
        EXPECT_EQ("fallback", out) << c.file << " [" << c.section << "] " << c.key;
        int number = -1;
        reader.ReadInt(c.section, c.key, 17, &number);
        EXPECT_EQ(17, number);
    }
}

// ReadInt writes through the pointer; -1 beforehand shows that a value of 0 is really stored.
TEST(IniAccessor, ReadIntTakesTheNumberOfTheKey) {
    IniFile file("[Setup]\r\nSize=250\r\nReboot=0\r\n");
    vq::IniAccessor reader;
    ASSERT_TRUE(reader.Open(file.path()));
    int number = -1;
    reader.ReadInt("Setup", "Size", 5, &number);
    EXPECT_EQ(250, number);
    reader.ReadInt("Setup", "Reboot", 5, &number);
    EXPECT_EQ(0, number);
}

// ------------------------------------------------------------ list forms
// A null key lists the section's keys, a null section lists the sections;
// out holds the first name. The list ends in two NULs, so it needs one
// character more than a value of the same count.

TEST(IniAccessor, ListFormsGiveTheFirstName) {
    // A null section lists the sections even when a key is given, so (nullptr, "alpha") still
    // gives "First". Short lists leave the buffer at 128.
    IniFile file("[First]\r\nalpha=1\r\nbeta=2\r\n[Second]\r\ngamma=3\r\n");
    vq::IniAccessor reader;
    ASSERT_TRUE(reader.Open(file.path()));
    std::string out;
    reader.ReadString("First", nullptr, "", out);
    EXPECT_EQ("alpha", out);
    reader.ReadString(nullptr, nullptr, "", out);
    EXPECT_EQ("First", out);
    reader.ReadString(nullptr, "alpha", "", out);
    EXPECT_EQ("First", out);
    EXPECT_EQ(128u, reader.BufferSize());
}

struct ListCase {
    size_t firstKeyLength;  // the section holds this key and "b"
    std::uint32_t bufferAfterRead;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << "first key of " << c.firstKeyLength << " characters"; }

class IniListDoubling : public ::testing::TestWithParam<ListCase> {};

// The key list ends in two NULs, so it reaches a doubling one character sooner than a value of the
// same length.
TEST_P(IniListDoubling, KeyListCountsTwoTerminators) {
    const ListCase c = GetParam();
    const std::string first = Letters(c.firstKeyLength);
    IniFile file("[Keys]\r\n" + first + "=1\r\nb=2\r\n");

    vq::IniAccessor reader;
    ASSERT_TRUE(reader.Open(file.path()));
    std::string out;
    reader.ReadString("Keys", nullptr, "", out);
    EXPECT_EQ(first, out);
    EXPECT_EQ(c.bufferAfterRead, reader.BufferSize());
}

// The list "<first>\0b\0" counts first + 3 characters.
INSTANTIATE_TEST_SUITE_P(Lengths, IniListDoubling,
                         ::testing::Values(ListCase{122, 128},   // 125 + 2 < 128
                                           ListCase{123, 256},   // 126 + 2: not below 128
                                           ListCase{300, 512}));

// ------------------------------------------------------------ life cycle

TEST(IniAccessor, ClosedReaderHasNoBufferAndMayOpenAgain) {
    // Two separate files, so the second read proves that reopening reads the new path rather than
    // the old one.
    IniFile first("[S]\r\nK=first\r\n");
    IniFile second("[S]\r\nK=second\r\n");
    vq::IniAccessor reader;
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(0u, reader.BufferSize());

    ASSERT_TRUE(reader.Open(first.path()));
    EXPECT_TRUE(reader.IsOpen());
    std::string out;
    reader.ReadString("S", "K", "", out);
    EXPECT_EQ("first", out);

    // Close frees the buffer, returning BufferSize to 0 as in a new reader.
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(0u, reader.BufferSize());
    reader.Close();  // closing twice changes nothing

    ASSERT_TRUE(reader.Open(second.path()));
    reader.ReadString("S", "K", "", out);
    EXPECT_EQ("second", out);
}

// A new reader sees the rewritten file, so nothing read earlier is kept between readers.
TEST(IniAccessor, ReaderSeesTheFileAsWrittenBetweenUses) {
    IniFile file("[S]\r\nK=old\r\n");
    std::string out;
    {
        vq::IniAccessor reader;
        ASSERT_TRUE(reader.Open(file.path()));
        reader.ReadString("S", "K", "", out);
    }
    EXPECT_EQ("old", out);
    ASSERT_TRUE(testsupport::WriteFileBytes(file.path(), "[S]\r\nK=new value\r\n"));
    vq::IniAccessor reader;
    ASSERT_TRUE(reader.Open(file.path()));
    reader.ReadString("S", "K", "", out);
    EXPECT_EQ("new value", out);
}

// The dying child ends without cleaning up, so it makes no files.
TEST(IniAccessorDeathTest, OpeningAnOpenReaderIsAConsistencyFailure) {
    // The first Open succeeds even though the folder does not exist, so the second one reaches the
    // !IsOpen() check.
    EXPECT_EXIT(
        {
            vq::IniAccessor reader;
            reader.Open("C:\\no such folder\\a.ini");
            reader.Open("C:\\no such folder\\a.ini");
        },
        ::testing::ExitedWithCode(3), "Assertion failed: !IsOpen\\(\\), file IniAccess, line \\d+");
}

// ReadString on a reader never opened fails the IsOpen() check.
TEST(IniAccessorDeathTest, ReadingAClosedReaderIsAConsistencyFailure) {
    EXPECT_EXIT(
        {
            vq::IniAccessor reader;
            std::string out;
            reader.ReadString("S", "K", "", out);
        },
        ::testing::ExitedWithCode(3), "Assertion failed: IsOpen\\(\\), file IniAccess, line \\d+");
}

// ------------------------------------------------------- ReadIniStringW
// One read into 4096 characters: longer values arrive cut to 4095.

TEST(ReadIniStringW, ValueIsCutAt4095Characters) {
    // Values up to 4095 characters come back whole; 4096 and 5000 are cut to their first 4095.
    TempDir dir;
    const std::string path = dir / "texts.ini";
    for (size_t length : {0u, 4094u, 4095u, 4096u, 5000u}) {
        const std::wstring value = WideLetters(length);
        ASSERT_TRUE(testsupport::WriteFileWide(path, L"[Translations]\r\nKey=" + value + L"\r\n"));
        std::wstring out = L"stale";
        vq::ReadIniStringW(testsupport::Widen(path).c_str(), L"Translations", L"Key", L"default", out);
        EXPECT_EQ(value.substr(0, 4095), out) << "length " << length;
    }
}

// The file is written wide, so characters outside the ANSI code page must come through unchanged.
TEST(ReadIniStringW, ReadsTextOutsideTheAnsiCodePage) {
    TempDir dir;
    const std::string path = dir / "texts.ini";
    const std::wstring value = L"\u4E2D\u6587 \u0416 \u00E9";
    ASSERT_TRUE(testsupport::WriteFileWide(path, L"[Translations]\r\nKey=" + value + L"\r\n"));
    std::wstring out;
    vq::ReadIniStringW(testsupport::Widen(path).c_str(), L"Translations", L"Key", L"default", out);
    EXPECT_EQ(value, out);
}

TEST(ReadIniStringW, MissingFileOrKeyGivesTheDefault) {
    TempDir dir;
    const std::string path = dir / "texts.ini";
    ASSERT_TRUE(testsupport::WriteFileWide(path, L"[Translations]\r\nKey=x\r\n"));
    const std::wstring missing = testsupport::Widen(dir / "absent.ini");
    std::wstring out = L"stale";
    // A missing file gives the default just as a missing key does.
    vq::ReadIniStringW(missing.c_str(), L"Translations", L"Key", L"Error 737", out);
    EXPECT_EQ(L"Error 737", out);
    out = L"stale";
    vq::ReadIniStringW(testsupport::Widen(path).c_str(), L"Translations", L"Other", L"Error 737", out);
    EXPECT_EQ(L"Error 737", out);
}

// ---------------------------------------------------------- text helpers

TEST(HexDigits, WritesCountUpperCaseDigitsAndNothingMore) {
    // Writes exactly count digits, keeping the lowest ones, so 0x409 with 2 digits gives "09". It
    // writes no terminator: the byte after the digits must still be '#'.
    const struct {
        unsigned value;
        int count;
        const char* digits;
    } cases[] = {{0x1A, 2, "1A"}, {0x1A, 4, "001A"}, {0x0409, 4, "0409"}, {0x0409, 2, "09"},
                 {0x0804, 4, "0804"}, {0xABCDEF, 4, "CDEF"}, {0, 1, "0"}, {0xFFFFFFFFu, 8, "FFFFFFFF"}};
    for (const auto& c : cases) {
        char out[12];
        std::fill(std::begin(out), std::end(out), '#');
        vq::HexDigits(c.value, out, c.count);
        EXPECT_EQ(c.digits, std::string(out, static_cast<size_t>(c.count))) << std::hex << c.value;
        EXPECT_EQ('#', out[c.count]) << "wrote past the digits for " << std::hex << c.value;
    }
}

// Only backslashes separate folders: a path with forward slashes gives "", and a trailing
// backslash is kept.
TEST(DirectoryPart, KeepsThePathUpToItsLastBackslash) {
    const struct {
        const char* path;
        const char* directory;
    } cases[] = {{"C:\\dir\\file.exe", "C:\\dir\\"},
                 {"file.exe", ""},
                 {"", ""},
                 {"C:\\", "C:\\"},
                 {"C:\\a\\b\\", "C:\\a\\b\\"},
                 {"\\\\server\\share\\x.ini", "\\\\server\\share\\"},
                 {"C:/dir/file.exe", ""}};
    for (const auto& c : cases) EXPECT_EQ(c.directory, vq::DirectoryPart(c.path)) << c.path;
}

// Results must match testsupport::Widen for the same text, and a 300-character input keeps all its
// characters.
TEST(AnsiToWide, ConvertsWithTheAnsiCodePage) {
    for (const char* text : {"", "abc", "C:\\Program Files\\x", "caf\xE9 \xC4", "a\tb"}) {
        EXPECT_EQ(testsupport::Widen(text), vq::AnsiToWide(text)) << text;
    }
    EXPECT_EQ(L"", vq::AnsiToWide(""));
    EXPECT_EQ(300u, vq::AnsiToWide(Letters(300)).size());
}

// ----------------------------------------------------- program file path

TEST(GetProgramFilePath, IsTheRunningTestProgram) {
    const std::string path = vq::GetProgramFilePath();
    EXPECT_EQ(testsupport::ProgramFolder(), vq::DirectoryPart(path));
    EXPECT_TRUE(testsupport::FileExists(path)) << path;
}

// The path is read into 128 characters, doubled while it comes back cut:
// a copy of a small program, placed so that its path has a chosen length,
// must find its whole path.
TEST(GetProgramFilePath, LongPathsComeBackWhole) {
    // Copies a helper program to paths of each chosen length and runs it; the helper writes its
    // own path into output, which must equal the copy's full path. Lengths 127 to 129 straddle the
    // first 128-character read, and 256 straddles the next doubling.
    const std::string original = testsupport::DoublesFolder() + "programpath.exe";
    ASSERT_TRUE(testsupport::FileExists(original));
    TempDir dir;
    const std::string output = dir / "path.txt";
    for (size_t length : {100u, 127u, 128u, 129u, 200u, 256u, 259u}) {
        // Subtracts the folder part and ".exe", so the copy's path has the chosen length; the
        // ASSERT_EQ below checks the result.
        const size_t nameLength = length - dir.path().size() - 4;  // ".exe"
        ASSERT_LT(dir.path().size() + 5, length);
        const std::string copy = dir / (Letters(nameLength) + ".exe");
        ASSERT_EQ(length, copy.size());
        ASSERT_TRUE(testsupport::CopyFileTo(original, copy)) << copy;
        // Exit code 0 shows the helper ran and wrote its path.
        ASSERT_EQ(0, testsupport::RunAndWait("\"" + copy + "\" \"" + output + "\""));
        EXPECT_EQ(copy, testsupport::ReadFileBytes(output)) << "length " << length;
        DeleteFileA(copy.c_str());
    }
}

}  // namespace
