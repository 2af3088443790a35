#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FinishingSupport.h"
#include "platform/Handles.h"
#include "setup/engine/SetupHelper.h"
#include "support/TestSupport.h"

namespace {

using finishing::CacheFolder;
using finishing::FolderTree;
using finishing::kEntryKey;
using finishing::KeyExists;
using finishing::kMakerKey;
using finishing::kSuiteKey;
using finishing::Quoted;
using finishing::SubKeys;
using testsupport::DirectoryExists;
using testsupport::FileExists;

void CreateKey(const std::string& path) {
    ASSERT_TRUE(finishing::CreateKeyWithValue(HKEY_LOCAL_MACHINE, path, "RootPath", "C:\\Program Files\\Korvane\\"));
}

// What the program entry and the catalogue leave in the suite key: values,
// application keys, one with a key of its own.
void CreateSuiteKey() {
    CreateKey(kSuiteKey);
    CreateKey(std::string(kSuiteKey) + "\\AppOne");
    CreateKey(std::string(kSuiteKey) + "\\AppOne\\Settings");
    CreateKey(std::string(kSuiteKey) + "\\AppTwo");
}

class SetupHelperTest : public ::testing::Test {
protected:
    // The uninstall finish schedules what stays of the cache folder.
    testsupport::ScopedPendingRenames pendingRenames;
    finishing::SuiteMachineState machine;
    testsupport::TempDir temp;
    const std::string linkFolder = finishing::StartMenuMakerFolder() + "Korvane 3\\";
    const std::string package = temp / "Setup Package\\";
    const std::string host = package + "EngineHost.exe";
    const std::string root = temp / "Korvane Root\\";

    void SetUp() override {
        ASSERT_EQ("", machine.leftovers());
        ASSERT_TRUE(CreateDirectoryA(package.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
        ASSERT_TRUE(finishing::PlaceDouble("EngineHost.exe", host));
        ASSERT_TRUE(testsupport::WriteFileBytes(package + "Setup.exe", "the package's Setup"));
        ASSERT_TRUE(testsupport::WriteFileBytes(package + "Setup.ico", "icon"));
        ASSERT_TRUE(testsupport::WriteFileBytes(package + "version.ini", "[common]\r\nversion=3.0\r\n"));
        ASSERT_TRUE(CreateDirectoryA((package + "ImageResource").c_str(), nullptr));
        ASSERT_TRUE(testsupport::WriteFileBytes(package + "ImageResource\\bg.png", "png"));
    }

    int Host(const std::string& arguments) { return finishing::RunEngineHost(host, arguments); }
};

// An install finish followed by a complete uninstall finish, against the
// real registry, shell and file system: afterwards the entry, the links with
// their folders, the suite key and the cache folder are gone and nothing
// else changed. The maker's own key and application-data folder stay, as
// nothing removes them.
TEST_F(SetupHelperTest, InstallThenUninstallLeavesTheMachineAsItWas) {
    const std::string uninstallRoot = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    const std::string programs = finishing::SpecialFolder(CSIDL_COMMON_PROGRAMS);
    const std::string appData = finishing::SpecialFolder(CSIDL_COMMON_APPDATA);
    const auto entriesBefore = SubKeys(HKEY_LOCAL_MACHINE, uninstallRoot);
    const auto programsBefore = FolderTree(programs);
    const auto appDataBefore = FolderTree(appData);
    const bool cacheMakerBefore = DirectoryExists(finishing::CacheMakerFolder());
    CreateSuiteKey();
    const auto makerKeysBefore = SubKeys(HKEY_LOCAL_MACHINE, kMakerKey);

    ASSERT_EQ(0, Host("install " + Quoted(root) + " " + Quoted(CacheFolder())));
    // The package folder's contents, sub folders included, are in the cache.
    EXPECT_EQ(FolderTree(package), FolderTree(CacheFolder()));
    EXPECT_EQ("png", testsupport::ReadFileBytes(CacheFolder() + "ImageResource\\bg.png"));
    EXPECT_TRUE(FileExists(linkFolder + "Korvane 3.lnk"));
    EXPECT_TRUE(FileExists(linkFolder + "Uninstall Korvane 3.lnk"));
    EXPECT_EQ("3.0", finishing::ReadString(HKEY_LOCAL_MACHINE, kEntryKey, "DisplayVersion"));
    EXPECT_EQ("", finishing::HostBoxes(host));

    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(CSetupHelper().UninstallComplete(CacheFolder()));
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());

    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kSuiteKey));
    EXPECT_FALSE(DirectoryExists(CacheFolder()));
    EXPECT_FALSE(DirectoryExists(finishing::StartMenuMakerFolder()));
    EXPECT_EQ(entriesBefore, SubKeys(HKEY_LOCAL_MACHINE, uninstallRoot));
    EXPECT_EQ(programsBefore, FolderTree(programs));
    std::vector<std::string> appDataExpected = appDataBefore;
    if (!cacheMakerBefore) {
        appDataExpected.push_back("ZENTRA\\");
        std::sort(appDataExpected.begin(), appDataExpected.end());
    }
    EXPECT_EQ(appDataExpected, FolderTree(appData));
    std::vector<std::string> makerKeysExpected = makerKeysBefore;
    makerKeysExpected.erase(std::find(makerKeysExpected.begin(), makerKeysExpected.end(), "KORVANE_II"));
    EXPECT_EQ(makerKeysExpected, SubKeys(HKEY_LOCAL_MACHINE, kMakerKey));
}

// A cache folder that cannot be created (its parent is a file): nothing is
// copied, the main program's link is made, and no uninstall link or entry
// names a Setup.exe that is not there; the finish reports that it failed.
TEST_F(SetupHelperTest, InstallWithUncreatableCacheMakesOnlyTheProgramsLink) {
    ASSERT_TRUE(testsupport::WriteFileBytes(temp / "blocker", "file"));
    const std::string cache = temp / "blocker\\cache\\";
    EXPECT_EQ(1, Host("install " + Quoted(root) + " " + Quoted(cache)));
    EXPECT_FALSE(DirectoryExists(cache));
    EXPECT_EQ("file", testsupport::ReadFileBytes(temp / "blocker"));
    EXPECT_TRUE(FileExists(linkFolder + "Korvane 3.lnk"));
    EXPECT_FALSE(FileExists(linkFolder + "Uninstall Korvane 3.lnk"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
}

// An ordinary user made the cache folder before the install, put their own
// Setup.exe there and holds it open without sharing delete; an earlier
// install left an entry and an uninstall link. Afterwards nothing names any
// Setup.exe but the package's own, in a cache no user can change:
// - the folder shows rights that pass (as Wine shows every folder): it
//   cannot be emptied, so the copy fails and the entry and the uninstall
//   link go;
// - the folder shows the user as its owner: it is moved aside (under Wine
//   the held file does not stop that) and the package is copied into a new
//   one, which the entry and the link name.
TEST_F(SetupHelperTest, InstallOverACacheAUserMadeAndHoldsRegistersOnlyThePackagesSetup) {
    const std::string cache = CacheFolder();
    struct Case {
        const char* what;
        std::string steps;  // of the engine host, before the install
        bool moved;
    };
    const Case cases[] = {
        {"rights that pass", "", false},
        {"the user's own", "foreign-folder " + Quoted(cache) + " ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, Host("register"));
        ASSERT_TRUE(CreateDirectoryA(finishing::StartMenuMakerFolder().c_str(), nullptr) ||
                    DirectoryExists(finishing::StartMenuMakerFolder()));
        ASSERT_TRUE(CreateDirectoryA(linkFolder.c_str(), nullptr) || DirectoryExists(linkFolder));
        ASSERT_TRUE(testsupport::WriteFileBytes(linkFolder + "Uninstall Korvane 3.lnk", "earlier"));
        ASSERT_TRUE(CreateDirectoryA(finishing::CacheMakerFolder().c_str(), nullptr) ||
                    DirectoryExists(finishing::CacheMakerFolder()));
        ASSERT_TRUE(CreateDirectoryA(cache.c_str(), nullptr));
        ASSERT_TRUE(testsupport::WriteFileBytes(cache + "Setup.exe", "their program"));
        platform::KernelHandle held(CreateFileA((cache + "Setup.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);

        const int result = Host(c.steps + "install " + Quoted(root) + " " + Quoted(cache));
        held.reset();

        EXPECT_TRUE(FileExists(linkFolder + "Korvane 3.lnk"));
        const bool registered = KeyExists(HKEY_LOCAL_MACHINE, kEntryKey);
        if (testsupport::RunningUnderWine()) {
            EXPECT_EQ(c.moved, registered);
        }
        EXPECT_EQ(registered ? 0 : 1, result);
        EXPECT_EQ(registered, FileExists(linkFolder + "Uninstall Korvane 3.lnk"));
        if (registered) {
            EXPECT_EQ("\"" + cache + "Setup.exe\" -u",
                      finishing::ReadString(HKEY_LOCAL_MACHINE, kEntryKey, "UninstallString"));
            EXPECT_EQ("the package's Setup", testsupport::ReadFileBytes(cache + "Setup.exe"));
            EXPECT_NE("earlier", testsupport::ReadFileBytes(linkFolder + "Uninstall Korvane 3.lnk"));
        }
        testsupport::RemoveTree(cache);
        for (const std::string& aside : finishing::MovedAsideFrom(cache)) testsupport::RemoveTree(aside);
        for (const std::string& aside : finishing::MovedAsideFrom(finishing::CacheMakerFolder())) {
            testsupport::RemoveTree(aside);
        }
        testsupport::RemoveTree(linkFolder);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kEntryKey);
    }
}

// Setup.exe started from the cache (the engine host in its place): even
// when a level shows an ordinary user as its owner, it is not moved,
// nothing of the folder is deleted, and the run gets no cache folder.
TEST_F(SetupHelperTest, APreparationFromInsideTheCacheMovesNothing) {
    const std::string cache = CacheFolder();
    ASSERT_TRUE(CreateDirectoryA(finishing::CacheMakerFolder().c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(cache.c_str(), nullptr));
    const std::string cachedHost = cache + "EngineHost.exe";
    ASSERT_TRUE(finishing::PlaceDouble("EngineHost.exe", cachedHost));
    ASSERT_TRUE(testsupport::WriteFileBytes(cache + "Setup.exe", "cached"));
    const auto before = FolderTree(finishing::CacheMakerFolder());

    const std::string maker = finishing::CacheMakerFolder();
    EXPECT_EQ(1, finishing::RunEngineHost(cachedHost, "foreign-folder " + Quoted(cache) + " prepare"));
    EXPECT_EQ(1, finishing::RunEngineHost(cachedHost, "foreign-folder " + Quoted(maker) + " prepare"));

    EXPECT_EQ(before, FolderTree(finishing::CacheMakerFolder()));
    EXPECT_TRUE(finishing::MovedAsideFrom(cache).empty());
    EXPECT_TRUE(finishing::MovedAsideFrom(finishing::CacheMakerFolder()).empty());
    // Shown as the rights pass (as under Wine), the same folder is used.
    EXPECT_EQ(0, finishing::RunEngineHost(cachedHost, "prepare"));
    EXPECT_EQ(before, FolderTree(finishing::CacheMakerFolder()));
}

// Without the suite key the deletion says so on the standard output and the
// other steps still run.
TEST_F(SetupHelperTest, UninstallWithoutSuiteKeyStillRemovesTheRest) {
    ASSERT_EQ(0, Host("install " + Quoted(root) + " " + Quoted(CacheFolder())));
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    ASSERT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kSuiteKey));

    testsupport::RecordingSeams seams;
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(CSetupHelper().UninstallComplete(CacheFolder()));
    EXPECT_EQ("Key not found.\n", ::testing::internal::GetCapturedStdout());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_FALSE(DirectoryExists(linkFolder));
    EXPECT_FALSE(DirectoryExists(CacheFolder()));
    EXPECT_TRUE(seams.boxes.empty());
}

// A key of the registration that stays makes the finish fail, here as the
// host's exit code; the links and the other key still go, the cache folder
// stays with the Setup.exe that an entry still names:
// - a suite key whose sub key has a sub key of its own that cannot be read;
// - an uninstall entry that somebody gave a sub key: the suite would still
//   be listed as installed.
TEST_F(SetupHelperTest, UninstallThatLeavesARegistrationKeyFails) {
    const std::string unreadable = std::string(kSuiteKey) + "\\AppOne";
    const std::string entrySub = std::string(kEntryKey) + "\\Sub";
    struct Case {
        const char* what;
        const char* stays;  // the key that stays
        const char* goes;   // the other one
        std::function<bool()> keep;
        std::function<void()> release;
    };
    const Case cases[] = {
        {"suite key", kSuiteKey, kEntryKey,
         [&] { return finishing::SetKeyRights(HKEY_LOCAL_MACHINE, unreadable, "D:(D;;0x1;;;WD)(A;;KA;;;WD)"); },
         [&] { finishing::SetKeyRights(HKEY_LOCAL_MACHINE, unreadable, "D:(A;;KA;;;WD)"); }},
        {"uninstall entry", kEntryKey, kSuiteKey,
         [&] { return finishing::CreateKeyWithValue(HKEY_LOCAL_MACHINE, entrySub, "v", "v"); }, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, Host("install " + Quoted(root) + " " + Quoted(CacheFolder())));
        CreateSuiteKey();
        ASSERT_TRUE(c.keep());

        EXPECT_EQ(1, Host("uninstall " + Quoted(CacheFolder())));
        c.release();

        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, c.stays));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, c.goes));
        EXPECT_FALSE(DirectoryExists(linkFolder));
        EXPECT_TRUE(FileExists(CacheFolder() + "EngineHost.exe"));
        EXPECT_EQ("", finishing::HostBoxes(host));
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, c.stays);
    }
}

// The cache as the uninstall entry's Setup.exe sees it: the process's
// current folder inside it and a file in use. The process moves out, what
// can go goes now, the file in use and its folders go at the restart.
TEST_F(SetupHelperTest, DeleteCacheFolderLeavesItAndSchedulesWhatStays) {
    finishing::CurrentFolderKeeper keepFolder;
    const std::string cache = CacheFolder();
    for (const std::string& folder : {finishing::CacheMakerFolder(), cache, cache + "Io"}) {
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || DirectoryExists(folder)) << folder;
    }
    ASSERT_TRUE(testsupport::WriteFileBytes(cache + "version.ini", "x"));
    ASSERT_TRUE(testsupport::WriteFileBytes(cache + "Setup.exe", "x"));
    // Held as the running Setup.exe holds its file; let go on every way out.
    platform::KernelHandle running(CreateFileA((cache + "Setup.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(running);
    ASSERT_TRUE(SetCurrentDirectoryA((cache + "Io").c_str()));

    CSetupHelper().DeleteCacheFolder(cache);
    const std::string current = finishing::CurrentFolder();
    running.reset();

    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    EXPECT_EQ(0, lstrcmpiA(system, current.c_str())) << current;
    EXPECT_FALSE(DirectoryExists(cache + "Io"));
    EXPECT_FALSE(FileExists(cache + "version.ini"));
    const std::vector<std::string> pending = finishing::PendingDeletions();
    const size_t file = finishing::PendingIndex(pending, cache + "Setup.exe");
    const size_t folder = finishing::PendingIndex(pending, cache.substr(0, cache.size() - 1));
    ASSERT_NE(std::string::npos, file);
    ASSERT_NE(std::string::npos, folder);
    EXPECT_LT(file, folder);
}

// The suite key goes with all its sub keys; keys beside it stay.
TEST_F(SetupHelperTest, DeleteSuiteRegistryKeyRemovesOnlyTheSuiteTree) {
    CreateSuiteKey();
    CreateKey(std::string(kMakerKey) + "\\OtherProduct");
    ::testing::internal::CaptureStdout();
    CSetupHelper().DeleteSuiteRegistryKey();
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kSuiteKey));
    EXPECT_EQ(std::vector<std::string>{"OtherProduct"}, SubKeys(HKEY_LOCAL_MACHINE, kMakerKey));
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kMakerKey) + "\\OtherProduct").c_str());
}

}  // namespace
