// Reading one "AppSetup.ini" into an application record.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "ManagerTestSupport.h"
#include "setup/engine/SetupManager.h"

namespace {

using enginetest::SetSuiteValue;
using enginetest::WriteAppSetupIni;

// Each test gets a fresh CSetupManager, its own temporary folder and a suite_ guard, all set up by
// the fixture and torn down again when the test ends.
class AppInfoTest : public ::testing::Test {
protected:
    void SetUp() override { manager_ = std::make_unique<CSetupManager>(); }

    // Writes the given setup lines into AppSetup.ini in the temporary folder, then reads them
    // back. The test fails if ReadAppInfo returns false, but the record is still returned.
    _KORVANE_APP_INFOW Read(const std::string& setupLines) {
        const std::string ini = dir_ / "AppSetup.ini";
        WriteAppSetupIni(ini, setupLines);
        _KORVANE_APP_INFOW info;
        EXPECT_TRUE(manager_->ReadAppInfo(ini, &info));
        return info;
    }

    enginetest::SuiteKeyGuard suite_;
    testsupport::TempDir dir_;
    std::unique_ptr<CSetupManager> manager_;
};

// Returns true when every character from index `from` to the end of the fixed-size field is NUL,
// so cutting the text leaves no stray characters behind.
bool AllNulFrom(const wchar_t (&field)[KORVANE_APP_TEXT_SIZE], int from) {
    for (int i = from; i < KORVANE_APP_TEXT_SIZE; ++i) {
        if (field[i] != L'\0') return false;
    }
    return true;
}

// The record's bytes from a field's offset to the end of its last field.
size_t BytesFrom(size_t offset) {
    // The span ends just after DowngradeNotify's int, so memcmp over it does not reach whatever
    // padding may follow in the struct.
    return offsetof(_KORVANE_APP_INFOW, DowngradeNotify) + sizeof(int) - offset;
}

TEST_F(AppInfoTest, TextKeysAreConvertedIntoTheirFields) {
    const _KORVANE_APP_INFOW info = Read(
        "Name=Meter\r\nDisplayName=Hardware Meter\r\nVersion=1.2.3\r\nIsSupported=yes,no\r\n"
        "SetupIcon=icon.ico\r\nAppID=42\r\n");
    EXPECT_STREQ(L"Meter", info.Name);
    EXPECT_STREQ(L"Hardware Meter", info.DisplayName);
    EXPECT_STREQ(L"1.2.3", info.Version);
    EXPECT_STREQ(L"yes,no", info.IsSupported);
    EXPECT_STREQ(L"icon.ico", info.SetupIcon);
    EXPECT_EQ(42, info.AppID);
    // Never filled from the file.
    EXPECT_STREQ(L"", info.InstallKey);
    EXPECT_STREQ(L"", info.SpareText1);
    EXPECT_STREQ(L"", info.SpareText2);
    EXPECT_EQ(0, info.Spare);
}

TEST_F(AppInfoTest, TextsInTheAnsiCodePageBecomeUtf16) {
    // The expectation is testsupport::Widen applied to the same bytes, not a fixed wide literal.
    const _KORVANE_APP_INFOW info = Read("Name=Caf\xE9\r\n");
    EXPECT_STREQ(testsupport::Widen("Caf\xE9").c_str(), info.Name);
}

// Size: 'M' and 'B' trimmed at both ends, then read as far as it is a number.
TEST_F(AppInfoTest, SizeRule) {
    // Worked cases from the table: "BM12MB" loses its leading B and M and its trailing M and B,
    // leaving 12. In "x5MB" reading stops at the x, giving 0. Leading blanks, as in "  7.25", are
    // skipped. An empty value or a missing key gives 0.
    struct Row {
        const char* lines;
        double size;
    } rows[] = {
        {"Size=150MB\r\n", 150.0}, {"Size=1.5MB\r\n", 1.5},  {"Size=MB\r\n", 0.0},
        {"Size=\r\n", 0.0},        {"", 0.0},                {"Size=150 MB\r\n", 150.0},
        {"Size=150mb\r\n", 150.0}, {"Size=BM12MB\r\n", 12.0}, {"Size=  7.25\r\n", 7.25},
        {"Size=x5MB\r\n", 0.0},
    };
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(row.size, Read(row.lines).Size) << row.lines;
    }
}

// DowngradeNotify only for exactly 1; Reboot and UninstallReboot for any non-zero.
TEST_F(AppInfoTest, FlagRules) {
    // DowngradeNotify=2 gives 0 while Reboot=5 and UninstallReboot=-1 give 1, so each stored flag
    // is 0 or 1. A missing key gives 0.
    struct Row {
        const char* lines;
        int downgradeNotify, reboot, uninstallReboot;
    } rows[] = {
        {"DowngradeNotify=1\r\nReboot=1\r\nUninstallReboot=1\r\n", 1, 1, 1},
        {"DowngradeNotify=2\r\nReboot=5\r\nUninstallReboot=-1\r\n", 0, 1, 1},
        {"DowngradeNotify=0\r\nReboot=0\r\nUninstallReboot=0\r\n", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const Row& row : rows) {
        const _KORVANE_APP_INFOW info = Read(row.lines);
        EXPECT_EQ(row.downgradeNotify, info.DowngradeNotify) << row.lines;
        EXPECT_EQ(row.reboot, info.Reboot) << row.lines;
        EXPECT_EQ(row.uninstallReboot, info.UninstallReboot) << row.lines;
    }
}

TEST_F(AppInfoTest, MissingDisplayNameTakesTheNameButAnEmptyOneStaysEmpty) {
    // An absent DisplayName key and a present but empty one are treated differently.
    EXPECT_STREQ(L"Meter", Read("Name=Meter\r\n").DisplayName);
    EXPECT_STREQ(L"", Read("Name=Meter\r\nDisplayName=\r\n").DisplayName);
}

TEST_F(AppInfoTest, LongTextKeepsItsFirst255CharactersAndTheRestIsNul) {
    const std::string name(300, 'n');
    // A Version of exactly 255 characters shows that text at the limit is kept whole.
    const _KORVANE_APP_INFOW info = Read("Name=" + name + "\r\nVersion=" + std::string(255, 'v') + "\r\n");
    EXPECT_EQ(std::wstring(255, L'n'), info.Name);
    EXPECT_TRUE(AllNulFrom(info.Name, 255));
    EXPECT_EQ(std::wstring(255, L'v'), info.Version);
    // The default of DisplayName is the whole text read, cut the same way.
    EXPECT_EQ(std::wstring(255, L'n'), info.DisplayName);
}

// The file is written raw, without the setup section header. It still counts as read (true), and
// the keys under [Other] are ignored, leaving the fields empty or zero.
TEST_F(AppInfoTest, FileWithoutSetupSectionGivesAnEmptyRecord) {
    const std::string ini = dir_ / "AppSetup.ini";
    testsupport::WriteFileBytes(ini, "[Other]\r\nName=Meter\r\nSize=5MB\r\nReboot=1\r\n");
    _KORVANE_APP_INFOW info;
    ASSERT_TRUE(manager_->ReadAppInfo(ini, &info));
    EXPECT_STREQ(L"", info.Name);
    EXPECT_EQ(0, info.Reboot);
    EXPECT_DOUBLE_EQ(0.0, info.Size);
}

TEST_F(AppInfoTest, MissingFileLeavesTheRecordUntouched) {
    _KORVANE_APP_INFOW info;
    // The preset values show that a failed read writes nothing into the record.
    info.Name[0] = L'X';
    info.Size = 3.0;
    EXPECT_FALSE(manager_->ReadAppInfo(dir_ / "AppSetup.ini", &info));
    EXPECT_FALSE(manager_->ReadAppInfo(dir_.path(), &info));  // a folder is no file
    EXPECT_EQ(L'X', info.Name[0]);
    EXPECT_DOUBLE_EQ(3.0, info.Size);
}

// The installed version comes from the "AppSetup.ini" of the folder that the
// sub key named like the application registers.
TEST_F(AppInfoTest, InstalledVersionRule) {
    // Each row registers a sub key under the application's name pointing at a folder.
    // "WithCopyNoSlash" drops the final separator and still finds the file. "DriveRoot" is three
    // characters long, so it is skipped even though C:\AppSetup.ini exists. "EmptyFolder" and
    // "NoSubKey" give an empty version.
    testsupport::TempDir installed;
    WriteAppSetupIni(installed / "AppSetup.ini", "Version=0.9\r\n");
    testsupport::TempDir emptyFolder;
    // A three-character folder is never looked into, even when it holds a file.
    const std::string rootIni = "C:\\AppSetup.ini";
    ASSERT_FALSE(testsupport::FileExists(rootIni));
    // The ASSERT above ensures no existing file at the drive root is replaced. The file is deleted
    // at the end of the test.
    WriteAppSetupIni(rootIni, "Version=0.1\r\n");

    struct Row {
        const char* name;
        std::string appSetup;  // "" : no sub key
        const wchar_t* installedVersion;
    } rows[] = {
        {"WithCopy", installed.path(), L"0.9"},
        {"WithCopyNoSlash", installed.path().substr(0, installed.path().size() - 1), L"0.9"},
        {"EmptyFolder", emptyFolder.path(), L""},
        {"DriveRoot", "C:\\", L""},
        {"NoSubKey", "", L""},
    };
    for (const Row& row : rows) {
        // The "NoSubKey" row writes nothing, so the lookup finds no registered folder.
        if (!row.appSetup.empty()) SetSuiteValue(row.name, "AppSetup", row.appSetup);
        const _KORVANE_APP_INFOW info = Read("Name=" + std::string(row.name) + "\r\nVersion=1.0\r\n");
        EXPECT_STREQ(row.installedVersion, info.InstalledVersion) << row.name;
    }
    DeleteFileA(rootIni.c_str());
}

// RegisterApp puts Meter's setup under apps and registers it, so the manager built next lists
// exactly one application. Its GetAppInfo(0) copy must match a direct read byte for byte from Name
// through DowngradeNotify. Its InstalledVersion is the 2.0 from that registered file.
TEST_F(AppInfoTest, CopiesCarryEveryField) {
    testsupport::TempDir apps;
    enginetest::RegisterApp(apps, "Meter",
                            "Name=Meter\r\nDisplayName=Hardware Meter\r\nVersion=2.0\r\nSize=35MB\r\n"
                            "Reboot=1\r\nUninstallReboot=1\r\nDowngradeNotify=1\r\nAppID=7\r\nIsSupported=1\r\n"
                            "SetupIcon=m.ico\r\n");
    CSetupManager manager;
    ASSERT_EQ(1u, manager.GetAppCount());
    const _KORVANE_APP_INFOW copy = manager.GetAppInfo(0);
    _KORVANE_APP_INFOW direct;
    ASSERT_TRUE(manager.ReadAppInfo(apps / "Meter\\AppSetup.ini", &direct));
    EXPECT_EQ(0, std::memcmp(&direct.Name, &copy.Name, BytesFrom(offsetof(_KORVANE_APP_INFOW, Name))));
    EXPECT_DOUBLE_EQ(35.0, copy.Size);
    EXPECT_EQ(7, copy.AppID);
    EXPECT_EQ(1, copy.DowngradeNotify);
    EXPECT_STREQ(L"2.0", copy.InstalledVersion);
}

TEST_F(AppInfoTest, CoreRecordIsAllZeroWhenThereIsNone) {
    // With no core record, GetTarselInfo gives empty text and zero numbers. The memcmp from
    // SpareText1 through DowngradeNotify against a default-constructed record checks that the
    // remaining fields are zeroed too.
    const _KORVANE_APP_INFOW core = manager_->GetTarselInfo();
    const _KORVANE_APP_INFOW zero;
    EXPECT_STREQ(L"", core.Name);
    EXPECT_EQ(0, core.AppID);
    EXPECT_DOUBLE_EQ(0.0, core.Size);
    EXPECT_EQ(0, std::memcmp(&zero.SpareText1, &core.SpareText1,
                             BytesFrom(offsetof(_KORVANE_APP_INFOW, SpareText1))));
}

}  // namespace
