/*
 * Tests for tessa::RegAccessor that run against the live registry rather than a mock. Each test
 * makes a scratch key through TestKey, seeds it with raw values or subkeys, then binds an accessor
 * with Open or Attach. It checks results through the accessor and also through direct API reads of
 * the stored type and bytes. Parameterized suites pin the type rules of ReadString and ReadDword.
 * The other tests cover the Open/Attach/Close lifecycle, who owns an attached handle,
 * DeleteSubKey, the name-buffer companions' sizes, and the death on binding an already bound
 * accessor.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/TestSupport.h"
#include "system/WinRegistry.h"

namespace {

// A key of this test's own under root, removed with everything in it at the end.
class TestKey {
public:
    // The path ends in the process id, so parallel test processes get separate keys; for example,
    // pid 4242 gives "Software\KorvaneTest\inireg-4242". The parent must end in a backslash
    // because the destructor strips its last character. Any tree left by an earlier crashed run is
    // deleted first, so each test starts from a missing key.
    explicit TestKey(HKEY root, const std::string& parent = "Software\\KorvaneTest\\")
        : root_(root), parent_(parent), path_(parent + "inireg-" + std::to_string(GetCurrentProcessId())) {
        RegDeleteTreeA(root_, path_.c_str());
    }
    // RegDeleteKeyA fails on a key that still has subkeys, and its result is ignored, so a parent
    // another process is still using survives.
    ~TestKey() {
        RegDeleteTreeA(root_, path_.c_str());
        // The shared parent goes too once no other test key is in it.
        RegDeleteKeyA(root_, parent_.substr(0, parent_.size() - 1).c_str());
    }
    // A copy would delete the same tree on destruction while the other object still used it.
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;

    const std::string& path() const { return path_; }
    // Joins a relative subpath below the test key, e.g. test / "Entry" gives path_ + "\Entry".
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

    // An empty subPath means the test key itself. Any failure to open for reading counts as
    // absence, and the handle is closed at once.
    bool Exists(const std::string& subPath = "") const {
        HKEY key = nullptr;
        const std::string full = subPath.empty() ? path_ : *this / subPath;
        if (RegOpenKeyExA(root_, full.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
    // RegCreateKeyExA also creates missing intermediate keys, so "Parent\Child" makes both, and an
    // existing key is just opened. ASSERT_EQ here returns from this helper only.
    void Create(const std::string& subPath = "") const {
        HKEY key = nullptr;
        const std::string full = subPath.empty() ? path_ : *this / subPath;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root_, full.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                 &key, nullptr));
        RegCloseKey(key);
    }
    // Writes the bytes exactly as given with any type, so tests can store an unterminated REG_SZ
    // or a type whose bytes do not match it.
    void SetRaw(const char* name, DWORD type, const std::string& bytes) const {
        Create();
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(root_, path_.c_str(), name, type, bytes.data(),
                                                 static_cast<DWORD>(bytes.size())));
    }
    // Type and bytes as stored.
    bool GetRaw(const char* name, DWORD* type, std::string* bytes) const {
        HKEY key = nullptr;
        if (RegOpenKeyExA(root_, path_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        // A value longer than 512 bytes makes the query fail, so GetRaw returns false; callers
        // keep raw checks to short values.
        char data[512];
        DWORD size = sizeof(data);
        const LONG status = RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(data), &size);
        RegCloseKey(key);
        if (status != ERROR_SUCCESS) return false;
        // size now holds the stored length, so any stored terminator is kept in bytes.
        bytes->assign(data, size);
        return true;
    }

private:
    HKEY root_;
    std::string parent_;
    std::string path_;
};

// The explicit size lets the result carry embedded NULs or the terminator: Bytes("hello", 6)
// includes the NUL, Bytes("", 0) is empty.
std::string Bytes(const char* data, size_t size) { return std::string(data, size); }

// The DWORD's in-memory bytes, which is little-endian order on Windows.
std::string DwordBytes(DWORD value) { return std::string(reinterpret_cast<const char*>(&value), sizeof(value)); }

// ------------------------------------------------------------ ReadString
// String types only: REG_SZ with or without its terminator, REG_EXPAND_SZ
// as stored, REG_MULTI_SZ up to its first string. Failures leave out alone.

struct StringCase {
    const char* about;
    DWORD type;
    std::string stored;
    bool ok;
    const char* expected;  // out after the call ("unchanged" when refused)
};

// Found by gtest for the parameter, so failure output shows the case's description instead of raw
// bytes.
void PrintTo(const StringCase& c, std::ostream* os) { *os << c.about; }

class RegReadString : public ::testing::TestWithParam<StringCase> {};

// The key is opened without create. out starts as "unchanged", so a refused read that still writes
// to out is caught.
TEST_P(RegReadString, FollowsTheTypeRule) {
    const StringCase c = GetParam();
    TestKey test(HKEY_CURRENT_USER);
    test.SetRaw("Value", c.type, c.stored);

    tessa::RegAccessor reg;
    ASSERT_TRUE(reg.Open(HKEY_CURRENT_USER, test.path().c_str(), false));
    std::string out = "unchanged";
    EXPECT_EQ(c.ok, reg.ReadString("Value", out)) << c.about;
    EXPECT_EQ(c.expected, out) << c.about;
}

// The literal "a\0b\0" with size 5 keeps its final NUL, giving two strings, and only "a" is
// expected. The non-string types are refused even when their bytes would read as text.
INSTANTIATE_TEST_SUITE_P(
    Types, RegReadString,
    ::testing::Values(StringCase{"REG_SZ", REG_SZ, Bytes("hello", 6), true, "hello"},
                      StringCase{"REG_SZ without terminator", REG_SZ, Bytes("abcd", 4), true, "abcd"},
                      StringCase{"REG_SZ of one character without terminator", REG_SZ, Bytes("x", 1), true, "x"},
                      StringCase{"empty REG_SZ, size 0", REG_SZ, Bytes("", 0), true, ""},
                      StringCase{"empty REG_SZ, size 1", REG_SZ, Bytes("", 1), true, ""},
                      StringCase{"REG_EXPAND_SZ is not expanded", REG_EXPAND_SZ, Bytes("%SystemRoot%\\x", 15),
                                 true, "%SystemRoot%\\x"},
                      StringCase{"REG_MULTI_SZ gives its first string", REG_MULTI_SZ, Bytes("a\0b\0", 5), true,
                                 "a"},
                      StringCase{"REG_DWORD is refused", REG_DWORD, DwordBytes(0x00636261), false, "unchanged"},
                      StringCase{"REG_BINARY is refused", REG_BINARY, Bytes("abc", 4), false, "unchanged"},
                      StringCase{"REG_QWORD is refused", REG_QWORD, Bytes("abcdefg", 8), false, "unchanged"},
                      StringCase{"REG_NONE is refused", REG_NONE, Bytes("abc", 4), false, "unchanged"}));

// The key exists but the value does not, so only the value lookup can fail.
TEST(RegAccessor, ReadStringOfAMissingValueFails) {
    TestKey test(HKEY_CURRENT_USER);
    test.Create();
    tessa::RegAccessor reg;
    ASSERT_TRUE(reg.Open(HKEY_CURRENT_USER, test.path().c_str(), false));
    std::string out = "unchanged";
    EXPECT_FALSE(reg.ReadString("Missing", out));
    EXPECT_EQ("unchanged", out);
}

// ----------------------------------------------------------- WriteString

TEST(RegAccessor, WriteStringStoresRegSzWithItsTerminator) {
    TestKey test(HKEY_CURRENT_USER);
    tessa::RegAccessor reg;
    ASSERT_TRUE(reg.Open(HKEY_CURRENT_USER, test.path().c_str(), true));
    // Covers an empty text, a path with spaces and a trailing backslash, and one longer than
    // GetRaw's buffer.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {{"Empty", ""}, {"RootPath", "C:\\Program Files\\Korvane II\\"}, {"Long", std::string(3000, 'q')}};
    for (const auto& c : cases) {
        ASSERT_TRUE(reg.WriteString(c.name, c.text)) << c.name;
        DWORD type = 0;
        std::string stored;
        // The 3000-character case skips the raw check because of GetRaw's 512-byte limit; the
        // ReadString round trip below still covers it.
        if (c.text.size() < 500) {
            ASSERT_TRUE(test.GetRaw(c.name, &type, &stored)) << c.name;
            EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
            EXPECT_EQ(c.text + '\0', stored) << c.name;  // "Empty" is the single terminator
        }
        // A read that succeeds without assigning would leave "stale" and fail the comparison.
        std::string out = "stale";
        EXPECT_TRUE(reg.ReadString(c.name, out));
        EXPECT_EQ(c.text, out) << c.name;
    }
}

// ------------------------------------------------------ DWORD read/write
// ReadDword accepts REG_DWORD only; on failure *out keeps the caller's default.

struct DwordCase {
    const char* about;
    DWORD type;
    std::string stored;
    bool ok;
    DWORD expected;
};

void PrintTo(const DwordCase& c, std::ostream* os) { *os << c.about; }

class RegReadDword : public ::testing::TestWithParam<DwordCase> {};

// out starts at a sentinel that the refused cases expect to find unchanged.
TEST_P(RegReadDword, AcceptsOnlyRegDword) {
    const DwordCase c = GetParam();
    TestKey test(HKEY_CURRENT_USER);
    test.SetRaw("PCA", c.type, c.stored);
    tessa::RegAccessor reg;
    ASSERT_TRUE(reg.Open(HKEY_CURRENT_USER, test.path().c_str(), false));
    DWORD out = 0xDEADBEEF;
    EXPECT_EQ(c.ok, reg.ReadDword("PCA", &out)) << c.about;
    EXPECT_EQ(c.expected, out) << c.about;
}

// REG_BINARY and REG_DWORD_BIG_ENDIAN are refused even at exactly four bytes, so the check is on
// type, not size.
INSTANTIATE_TEST_SUITE_P(
    Types, RegReadDword,
    ::testing::Values(DwordCase{"REG_DWORD", REG_DWORD, DwordBytes(0x12345678), true, 0x12345678},
                      DwordCase{"REG_DWORD zero", REG_DWORD, DwordBytes(0), true, 0},
                      DwordCase{"REG_SZ of four bytes", REG_SZ, Bytes("abc", 4), false, 0xDEADBEEF},
                      DwordCase{"REG_BINARY of four bytes", REG_BINARY, DwordBytes(7), false, 0xDEADBEEF},
                      DwordCase{"REG_DWORD_BIG_ENDIAN", REG_DWORD_BIG_ENDIAN, DwordBytes(7), false, 0xDEADBEEF},
                      DwordCase{"REG_QWORD, too long", REG_QWORD, Bytes("\x07\0\0\0\0\0\0\0", 8), false,
                                0xDEADBEEF}));

TEST(RegAccessor, WriteDwordStoresFourBytesOfRegDword) {
    TestKey test(HKEY_CURRENT_USER);
    tessa::RegAccessor reg;
    ASSERT_TRUE(reg.Open(HKEY_CURRENT_USER, test.path().c_str(), true));
    // Before any write the value is missing, and ReadDword must fail without touching out.
    DWORD out = 0;
    EXPECT_FALSE(reg.ReadDword("PCA", &out));
    EXPECT_EQ(0u, out);

    // Each value overwrites the same name. 0xFFFFFFFF checks that the top bit survives both the
    // write and the read.
    for (DWORD value : {1u, 0u, 0xFFFFFFFFu}) {
        ASSERT_TRUE(reg.WriteDword("PCA", value));
        DWORD type = 0;
        std::string stored;
        ASSERT_TRUE(test.GetRaw("PCA", &type, &stored));
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
        EXPECT_EQ(DwordBytes(value), stored);
        EXPECT_TRUE(reg.ReadDword("PCA", &out));
        EXPECT_EQ(value, out);
    }
}

// ---------------------------------------------------------------- Open

TEST(RegAccessor, FailedOpenLeavesTheAccessorUnbound) {
    TestKey test(HKEY_CURRENT_USER);
    // The TestKey constructor deleted this path and nothing creates it, so it is missing.
    const std::string missing = test.path();
    const std::string leadingBackslash = "\\" + test.path();
    const struct {
        const char* about;
        // References to the two strings above, which outlive the loop.
        const std::string& path;
        bool create;
    } cases[] = {{"missing key without create", missing, false},
                 {"path with a leading backslash", leadingBackslash, true}};
    for (const auto& c : cases) {
        {
            tessa::RegAccessor reg;
            // The leading-backslash path must fail even with create set.
            EXPECT_FALSE(reg.Open(HKEY_CURRENT_USER, c.path.c_str(), c.create)) << c.about;
            EXPECT_FALSE(reg.IsOpen());
            EXPECT_EQ(nullptr, reg.SubKeys());
            EXPECT_EQ(nullptr, reg.Values());
            std::string out = "unchanged";
            EXPECT_FALSE(reg.ReadString("x", out));
            EXPECT_EQ("unchanged", out);
            EXPECT_FALSE(reg.WriteString("x", "y"));
            // Flush on an unbound accessor must do nothing and not fail.
            reg.Flush();
        }  // the destructor has nothing to close
        // Even the create attempt must not have left the key behind.
        EXPECT_FALSE(test.Exists()) << c.about;
    }
}

TEST(RegAccessor, OpenWithCreateMakesTheKeyAndOpensAnExistingOne) {
    TestKey test(HKEY_CURRENT_USER);
    // The suite's key is written with a trailing backslash.
    const std::string path = test / "ZENTRA\\KORVANE_II\\";
    {
        tessa::RegAccessor reg;
        // Both nested levels are created in one call.
        ASSERT_TRUE(reg.Open(HKEY_CURRENT_USER, path.c_str(), true));
        EXPECT_TRUE(reg.IsOpen());
        EXPECT_TRUE(reg.WriteString("ExeName", "Setup.exe"));
        reg.Flush();
    }
    EXPECT_TRUE(test.Exists("ZENTRA\\KORVANE_II"));
    // A key that already exists opens the same way whether create is set or not.
    for (bool create : {true, false}) {
        tessa::RegAccessor reg;
        ASSERT_TRUE(reg.Open(HKEY_CURRENT_USER, path.c_str(), create));
        std::string out;
        EXPECT_TRUE(reg.ReadString("ExeName", out));
        EXPECT_EQ("Setup.exe", out);
    }
}

TEST(RegAccessor, ClosedAccessorMayBeBoundAgain) {
    TestKey test(HKEY_CURRENT_USER);
    test.SetRaw("Name", REG_SZ, Bytes("first", 6));
    tessa::RegAccessor reg;
    ASSERT_TRUE(reg.Open(HKEY_CURRENT_USER, test.path().c_str(), false));
    reg.Close();
    EXPECT_FALSE(reg.IsOpen());
    // A second Close on an unbound accessor is a no-op.
    reg.Close();
    reg.Flush();  // nothing bound: nothing happens
    std::string out = "unchanged";
    EXPECT_FALSE(reg.ReadString("Name", out));

    // Close unbound the accessor, so binding again is allowed; binding while bound is the failure
    // in the death test.
    ASSERT_TRUE(reg.Attach(HKEY_CURRENT_USER));
    reg.Close();
    ASSERT_TRUE(reg.Open(HKEY_CURRENT_USER, test.path().c_str(), false));
    EXPECT_TRUE(reg.ReadString("Name", out));
    EXPECT_EQ("first", out);
}

// ---------------------------------------------- Attach and DeleteSubKey

TEST(RegAccessor, AttachedPredefinedKeyStaysOpenAfterClose) {
    TestKey test(HKEY_LOCAL_MACHINE, "SOFTWARE\\KorvaneTest\\");
    test.Create("Entry");
    {
        tessa::RegAccessor reg;
        ASSERT_TRUE(reg.Attach(HKEY_LOCAL_MACHINE));
        EXPECT_TRUE(reg.IsOpen());
        // The path is relative to the attached root, so the full path of Entry below HKLM is
        // passed.
        EXPECT_TRUE(reg.DeleteSubKey((test / "Entry").c_str(), false));
        reg.Flush();
        reg.Close();
        EXPECT_FALSE(reg.IsOpen());
    }
    // Only Entry was deleted; the test key itself is still there.
    EXPECT_FALSE(test.Exists("Entry"));
    // Still usable after Close and after the destructor.
    EXPECT_TRUE(test.Exists());
    tessa::RegAccessor again;
    // HKEY_LOCAL_MACHINE still opens subkeys after an earlier accessor attached, closed and
    // destroyed it.
    ASSERT_TRUE(again.Attach(HKEY_LOCAL_MACHINE));
    HKEY software = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &software));
    RegCloseKey(software);
}

// Wine ignores closing a predefined key, so an ordinary handle shows it too.
TEST(RegAccessor, AttachedKeyIsNeverClosed) {
    TestKey test(HKEY_CURRENT_USER);
    test.SetRaw("Name", REG_SZ, Bytes("kept", 5));
    HKEY handle = nullptr;
    // The test opens this handle itself and closes it at the end, so it owns the handle.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, test.path().c_str(), 0, KEY_ALL_ACCESS, &handle));
    {
        tessa::RegAccessor reg;
        ASSERT_TRUE(reg.Attach(handle));
        std::string out;
        EXPECT_TRUE(reg.ReadString("Name", out));
        EXPECT_EQ("kept", out);
        reg.Close();
        // Re-attaching the same handle after Close must succeed, which it could not if Close had
        // released the handle.
        ASSERT_TRUE(reg.Attach(handle));
    }
    DWORD values = 0;
    // The query succeeds only if the handle is still open after Close and the destructor; it also
    // sees the one seeded value.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryInfoKeyA(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                              nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(1u, values);
    // A second close of the same handle would fail, so success here shows the accessor never
    // closed it.
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(handle));
}

TEST(RegAccessor, DeleteSubKeyRemovesOnlyAKeyWithoutSubKeys) {
    TestKey test(HKEY_LOCAL_MACHINE, "SOFTWARE\\KorvaneTest\\");
    test.Create("Parent\\Child");
    test.Create("Leaf");
    tessa::RegAccessor reg;
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, test.path().c_str(), false));

    // Parent still has Child, so it is refused and Child remains.
    EXPECT_FALSE(reg.DeleteSubKey("Parent", false));
    EXPECT_TRUE(test.Exists("Parent\\Child"));
    EXPECT_FALSE(reg.DeleteSubKey("Missing", false));
    // The set flag has no defined meaning: it deletes nothing.
    EXPECT_FALSE(reg.DeleteSubKey("Leaf", true));
    EXPECT_TRUE(test.Exists("Leaf"));

    EXPECT_TRUE(reg.DeleteSubKey("Leaf", false));
    EXPECT_FALSE(test.Exists("Leaf"));
    // Deleting the child first leaves Parent without subkeys, so it can then be deleted.
    EXPECT_TRUE(reg.DeleteSubKey("Parent\\Child", false));
    EXPECT_TRUE(reg.DeleteSubKey("Parent", false));
    EXPECT_FALSE(test.Exists("Parent"));
}

// --------------------------------------------------- name buffer companions
// Each holds the key's longest name of its kind plus the terminator.

TEST(RegAccessor, CompanionsHoldTheLongestNames) {
    TestKey test(HKEY_CURRENT_USER);
    test.Create("ab");
    test.Create("abcdef");
    test.SetRaw("x", REG_SZ, Bytes("1", 2));
    test.SetRaw("valueName", REG_SZ, Bytes("1", 2));
    tessa::RegAccessor reg;
    ASSERT_TRUE(reg.Open(HKEY_CURRENT_USER, test.path().c_str(), false));
    ASSERT_NE(nullptr, reg.SubKeys());
    ASSERT_NE(nullptr, reg.Values());
    // The subkeys are "ab" and "abcdef": longest 6 + 1 terminator = 7. The values are "x" and
    // "valueName": 9 + 1 = 10.
    EXPECT_EQ(7u, reg.SubKeys()->Size());
    EXPECT_EQ(10u, reg.Values()->Size());

    tessa::RegAccessor empty;
    ASSERT_TRUE(empty.Open(HKEY_CURRENT_USER, (test / "ab").c_str(), false));
    // A key with no subkeys and no values still gets room for the terminator alone.
    EXPECT_EQ(1u, empty.SubKeys()->Size());
    EXPECT_EQ(1u, empty.Values()->Size());
}

TEST(RegAccessor, CompanionsOfAKeyThatCannotBeAskedHaveNoBuffer) {
    TestKey test(HKEY_CURRENT_USER);
    test.Create();
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, test.path().c_str(), 0, KEY_ALL_ACCESS, &key));
    // The handle is closed before use, so querying the key's sizes fails.
    RegCloseKey(key);
    // With the query failing, both companions report size 0.
    EXPECT_EQ(0u, tessa::RegSubKeyBase(key).Size());
    EXPECT_EQ(0u, tessa::detail::RegValueBase(key).Size());
}

// ------------------------------------------------- consistency checks

// The dying child ends without cleaning up, so it binds only keys that exist.
TEST(RegAccessorDeathTest, BindingABoundAccessorIsAConsistencyFailure) {
    // A regular expression matched against the child's stderr; the parentheses are escaped and \d+
    // accepts any line number.
    const char* const message = "Assertion failed: !IsOpen\\(\\), file WinRegistry, line \\d+";
    // Opening twice, opening then attaching, and attaching then opening must each end the child
    // with exit code 3.
    EXPECT_EXIT(
        {
            tessa::RegAccessor reg;
            reg.Open(HKEY_CURRENT_USER, "Software", false);
            reg.Open(HKEY_CURRENT_USER, "Software", false);
        },
        ::testing::ExitedWithCode(3), message);
    EXPECT_EXIT(
        {
            tessa::RegAccessor reg;
            reg.Open(HKEY_CURRENT_USER, "Software", false);
            reg.Attach(HKEY_LOCAL_MACHINE);
        },
        ::testing::ExitedWithCode(3), message);
    EXPECT_EXIT(
        {
            tessa::RegAccessor reg;
            reg.Attach(HKEY_LOCAL_MACHINE);
            reg.Open(HKEY_CURRENT_USER, "Software", false);
        },
        ::testing::ExitedWithCode(3), message);
}

}  // namespace
