#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "FinishingSupport.h"
#include "setup/engine/RegUnInstall.h"
#include "support/TestSupport.h"

namespace {

using finishing::CacheFolder;
using finishing::kEntryKey;
using finishing::KeyExists;
using finishing::ReadString;

class RegUnInstallTest : public ::testing::Test {
protected:
    finishing::SuiteMachineState machine;
    testsupport::TempDir temp;

    void SetUp() override { ASSERT_EQ("", machine.leftovers()); }

    // Registers from a program placed in a folder of its own, next to the
    // given version file ("" for none).
    int RegisterFrom(const std::string& folderName, const std::string& versionIni) {
        const std::string folder = temp / folderName + "\\";
        CreateDirectoryA(folder.c_str(), nullptr);
        if (!versionIni.empty()) testsupport::WriteFileBytes(folder + "version.ini", versionIni);
        return finishing::RunEngineHost(folder + "EngineHost.exe", "register");
    }
};

// The path is a plain getter: asking for it makes no folder (the run's
// preparation step does).
TEST_F(RegUnInstallTest, SuiteDataFolderLiesUnderCommonApplicationDataAndIsNotMade) {
    ASSERT_FALSE(testsupport::DirectoryExists(finishing::CacheMakerFolder()));
    CRegUnInstall entry;
    EXPECT_EQ(CacheFolder(), entry.GetSuiteDataFolder());
    EXPECT_FALSE(testsupport::DirectoryExists(finishing::CacheMakerFolder()));
}

// The five values point into the cache folder of the real common
// application-data folder; the version comes from "version.ini" beside the
// program, empty without one. A second Register writes the same values.
TEST_F(RegUnInstallTest, RegisterWritesTheFiveValues) {
    const struct {
        const char* folder;
        std::string versionIni;
        const char* version;
    } cases[] = {{"with version", "[common]\r\nversion=3.1.0.7\r\nlangid=0409\r\n", "3.1.0.7"},
                 {"no version key", "[common]\r\nlangid=0409\r\n[other]\r\nversion=9\r\n", ""},
                 {"no file", "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(0, RegisterFrom(c.folder, c.versionIni));
            EXPECT_EQ((std::vector<std::string>{"DisplayIcon", "DisplayName", "DisplayVersion", "Publisher",
                                                "UninstallString"}),
                      finishing::ValueNames(HKEY_LOCAL_MACHINE, kEntryKey));
            EXPECT_EQ("Korvane 3", ReadString(HKEY_LOCAL_MACHINE, kEntryKey, "DisplayName"));
            EXPECT_EQ("\"" + CacheFolder() + "Setup.exe\" -u",
                      ReadString(HKEY_LOCAL_MACHINE, kEntryKey, "UninstallString"));
            EXPECT_EQ(CacheFolder() + "Setup.ico", ReadString(HKEY_LOCAL_MACHINE, kEntryKey, "DisplayIcon"));
            EXPECT_EQ("Zentrak Computer Inc.", ReadString(HKEY_LOCAL_MACHINE, kEntryKey, "Publisher"));
            EXPECT_EQ(c.version, ReadString(HKEY_LOCAL_MACHINE, kEntryKey, "DisplayVersion"));
        }
        // Writing the entry makes no folder: the run's preparation does.
        EXPECT_FALSE(testsupport::DirectoryExists(CacheFolder()));
    }
}

// An entry key that cannot be opened for writing: false, none of the five
// values written, and the cache folder is not even made.
TEST_F(RegUnInstallTest, RegisterFailsWhenTheKeyCannotBeOpened) {
    ASSERT_TRUE(finishing::CreateKeyWithValue(HKEY_LOCAL_MACHINE, kEntryKey, "Other", "kept"));
    ASSERT_TRUE(finishing::SetKeyRights(HKEY_LOCAL_MACHINE, kEntryKey, "D:(D;;0x2;;;WD)(A;;KA;;;WD)"));  // no set value

    EXPECT_FALSE(CRegUnInstall().Register());
    EXPECT_EQ(std::vector<std::string>{"Other"}, finishing::ValueNames(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_FALSE(testsupport::DirectoryExists(CacheFolder()));

    EXPECT_TRUE(finishing::SetKeyRights(HKEY_LOCAL_MACHINE, kEntryKey, "D:(A;;KA;;;WD)"));
}

// Unregister deletes the entry as a leaf key; true when it is gone, also
// when it was not there, and false when it stays.
TEST_F(RegUnInstallTest, UnregisterRemovesTheEntryAndIgnoresWhatIsMissing) {
    CRegUnInstall entry;
    ASSERT_TRUE(entry.Register());
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_TRUE(entry.Unregister());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_TRUE(entry.Unregister());

    // An entry that somebody gave a sub key stays (no tree deletion here),
    // and the suite would still be listed as installed.
    const std::string sub = std::string(kEntryKey) + "\\Sub";
    ASSERT_TRUE(finishing::CreateKeyWithValue(HKEY_LOCAL_MACHINE, sub, "v", "v"));
    EXPECT_FALSE(entry.Unregister());
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_LOCAL_MACHINE, sub.c_str()));
    EXPECT_TRUE(entry.Unregister());
}

}  // namespace
