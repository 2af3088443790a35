#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "setup/window/DriverSetup.h"
#include "tests/doubles/common/DoubleRecord.h"

namespace {

using doubles::ReadRecordMap;

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

// The installer ran hidden, from its own folder, and had ended (it writes its
// record after a pause) before the set-up went on.
void ExpectRanHidden(const std::string& installer) {
    const auto record = ReadRecordMap(installer + ".record");
    ASSERT_FALSE(record.empty()) << installer;
    EXPECT_EQ("\"" + installer + "\"", record.at("commandline"));
    EXPECT_EQ(FolderOf(installer), record.at("folder"));
    EXPECT_EQ("1", record.at("showflags"));
    EXPECT_EQ("0", record.at("show"));
}

class DriverSetupTest : public ::testing::Test {
protected:
    testsupport::RecordingSeams seams;
    windowtest::DriverResources resources;
    InstallSensorServiceFunction entry = nullptr;
};

// Another maker's board gets the port-I/O driver only, even with every
// sibling file in place.
TEST_F(DriverSetupTest, AnotherMakersBoardGetsOnlyThePortIoDriver) {
    ASSERT_TRUE(resources.PlaceSensorService(true, true));
    windowtest::BoardMaker board("Other Maker");
    EXPECT_EQ(0, SetupDriverSteps(entry));
    ExpectRanHidden(resources.ioInstaller());
    EXPECT_TRUE(ReadRecordMap(resources.boardInstaller() + ".record").empty());
    EXPECT_TRUE(resources.supportFuncRecord().empty());
    EXPECT_TRUE(seams.boxes.empty());
}

// The maker's board: both installers, then the library, loaded for the one
// call with the service folder as ANSI text and freed after it.
TEST_F(DriverSetupTest, MakersBoardGetsTheBoardDriverAndTheService) {
    ASSERT_TRUE(resources.PlaceSensorService(true, true));
    windowtest::BoardMaker board("ZENTRA Technology");
    EXPECT_EQ(1, SetupDriverSteps(entry));
    ExpectRanHidden(resources.ioInstaller());
    ExpectRanHidden(resources.boardInstaller());
    const std::vector<std::string> expected = {"Loaded=1", "Call=InstallSensorService",
                                               "Folder=" + resources.sensorServiceFolder(), "NullFolder=0",
                                               "Freed=1"};
    EXPECT_EQ(expected, resources.supportFuncRecord());
    EXPECT_EQ(nullptr, entry);
    EXPECT_TRUE(seams.boxes.empty());
}

// The service step needs the library with its export and the folder; each
// missing piece skips it without a message.
TEST_F(DriverSetupTest, ServiceStepIsSkippedForEachMissingPiece) {
    const struct {
        const char* name;
        bool library;
        bool withExport;
        bool folder;
        int result;
        std::vector<std::string> record;
    } cases[] = {
        {"everything",
         true,
         true,
         true,
         42,
         {"Loaded=1", "Call=InstallSensorService", "Folder=" + resources.sensorServiceFolder(), "NullFolder=0",
          "Freed=1"}},
        {"no folder", true, true, false, -1, {}},
        {"no library", false, true, true, -1, {}},
        {"no export", true, false, true, -1, {"Loaded=1", "Freed=1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::RemoveTree(resources.sensorServiceFolder());
        DeleteFileA(resources.supportFunc().c_str());
        resources.ClearRecords();
        resources.SetSupportFuncResult(42);
        if (c.library) {
            ASSERT_TRUE(resources.PlaceSensorService(c.withExport, c.folder));
        } else if (c.folder) {
            CreateDirectoryA(resources.sensorServiceFolder().c_str(), nullptr);
        }
        EXPECT_EQ(c.result, RunSensorServiceStep(entry));
        EXPECT_EQ(nullptr, entry);
        EXPECT_EQ(c.record, resources.supportFuncRecord());
    }
    EXPECT_TRUE(seams.boxes.empty());
}

// The maker's board without the sibling library: the board driver still
// runs; the service step is skipped silently.
TEST_F(DriverSetupTest, MakersBoardWithoutTheLibraryStillGetsTheBoardDriver) {
    windowtest::BoardMaker board("ZENTRA");
    EXPECT_EQ(1, SetupDriverSteps(entry));
    ExpectRanHidden(resources.boardInstaller());
    EXPECT_TRUE(seams.boxes.empty());
}

TEST(RecordProgramNameTest, WritesExeNameIntoTheSuiteKey) {
    enginetest::SuiteKeyGuard guard;
    RecordProgramName();
    char value[64] = {};
    DWORD size = sizeof(value);
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_LOCAL_MACHINE, enginetest::kSuiteKey, "ExeName", RRF_RT_REG_SZ,
                                          nullptr, value, &size));
    EXPECT_STREQ("Korvane3.exe", value);
}

}  // namespace
