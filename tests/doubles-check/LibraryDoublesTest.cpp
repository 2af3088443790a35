/*
 * Checks the DLL doubles the way a caller loads them. Each test copies a built double into a fresh
 * TempDir under the name it ships as, and loads it through LoadedCopy. It then calls the exports
 * through typed function pointers and compares the record found in that folder line by line, in
 * order. Settings files are written before loading to steer the answers. Giving every test its own
 * folder keeps settings and records from different tests apart.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "tests/doubles/common/DoubleRecord.h"

namespace {

using OpenFn = BYTE(WINAPI*)();
using StatusFn = BYTE(WINAPI*)(DWORD, DWORD*);
using CloseFn = void(WINAPI*)();
using SensorFn = int(WINAPI*)(const char*);

// A double copied into a folder of its own under its shipped name, loaded.
class LoadedCopy {
public:
    // module_ stays null when the copy or the load fails, so tests check module() or the entry
    // before calling. The file is copied under `name` rather than `built` so that a variant build
    // still looks like the shipped file; the BoardWmi double finds its ini and record beside its
    // own module.
    LoadedCopy(const testsupport::TempDir& dir, const char* built, const char* name) {
        path_ = dir / name;
        if (testsupport::CopyFileTo(testsupport::DoublesFolder() + built, path_)) module_ = LoadLibraryA(path_.c_str());
    }
    ~LoadedCopy() { Free(); }
    LoadedCopy(const LoadedCopy&) = delete;
    LoadedCopy& operator=(const LoadedCopy&) = delete;
    HMODULE module() const { return module_; }
    // Through void (*)(), the neutral function type, to the entry's own type.
    template <typename Function>
    Function Entry(const char* name) const {
        // A null module gives a null entry, so the ASSERT on the entry also covers a failed load.
        return module_ ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)))
                       : nullptr;
    }
    // Lets a test unload before reading the record, so that a line written on unloading is already
    // there. Clearing module_ makes the destructor's later call do nothing.
    void Free() {
        if (module_) FreeLibrary(module_);
        module_ = nullptr;
    }

private:
    std::string path_;
    HMODULE module_ = nullptr;
};

// One settings file and the results it must produce; the first case, with no file, shows the
// defaults 1, 1 and 5.
struct WmiCase {
    const char* ini;  // "" for no settings file
    BYTE open;
    BYTE statusResult;
    DWORD status;     // what the caller's variable holds afterwards (starts at 0)
};

class BoardWmiTest : public ::testing::TestWithParam<WmiCase> {};

// The three entries under their plain names, answering per "BoardWmi.ini"
// and recording each call with the device code asked for.
TEST_P(BoardWmiTest, AnswersPerSettingsAndRecordsEveryCall) {
    const WmiCase& c = GetParam();
    testsupport::TempDir temp;
    // An empty ini writes no file at all, so the double falls back to its defaults.
    if (*c.ini) {
        ASSERT_TRUE(testsupport::WriteFileBytes(temp / "BoardWmi.ini", c.ini));
    }
    LoadedCopy wmi(temp, "BoardWmi.dll", "BoardWmi.dll");
    ASSERT_NE(nullptr, wmi.module());
    auto open = wmi.Entry<OpenFn>("ZnWMI_Open");
    auto status = wmi.Entry<StatusFn>("ZnWMI_GetDeviceStatus");
    auto close = wmi.Entry<CloseFn>("ZnWMI_Close");
    ASSERT_TRUE(open && status && close);

    DWORD value = 0;
    EXPECT_EQ(c.open, open());
    // In the last case StatusResult=0 makes the double return 0 before it stores anything, so
    // value keeps its 0 even though Status=9.
    EXPECT_EQ(c.statusResult, status(0xA0000000, &value));
    EXPECT_EQ(c.status, value);
    close();

    const doubles::RecordLines expected = {{"Call", "ZnWMI_Open"},
                                           {"Call", "ZnWMI_GetDeviceStatus"},
                                           {"Device", "0xA0000000"},
                                           {"StatusPointer", "1"},
                                           {"Call", "ZnWMI_Close"}};
    // Order matters. StatusPointer is 1 because &value, not null, was passed.
    EXPECT_EQ(expected, doubles::ReadRecordLines(temp / "BoardWmi.record"));
}

INSTANTIATE_TEST_SUITE_P(Settings, BoardWmiTest,
                         ::testing::Values(WmiCase{"", 1, 1, 5},
                                           WmiCase{"[Behaviour]\r\nStatus=9\r\n", 1, 1, 9},
                                           WmiCase{"[Behaviour]\r\nOpen=0\r\n", 0, 1, 5},
                                           WmiCase{"[Behaviour]\r\nStatusResult=0\r\nStatus=9\r\n", 1, 0, 0}));

// The folder argument arrives as given; the result comes from the settings;
// loading and freeing are recorded, so a test sees the library let go.
TEST(SupportFuncTest, RecordsTheFolderAndReturnsTheSetResult) {
    testsupport::TempDir temp;
    ASSERT_TRUE(testsupport::WriteFileBytes(temp / "SupportFunc.ini", "[Behaviour]\r\nResult=3\r\n"));
    LoadedCopy library(temp, "SupportFunc.dll", "SupportFunc.dll");
    auto install = library.Entry<SensorFn>("InstallSensorService");
    ASSERT_NE(nullptr, install);
    EXPECT_EQ(3, install("C:\\Suite Folder\\DrvResource\\SensorService"));
    // Freed before reading, because the expected record ends with the Freed line.
    library.Free();

    const doubles::RecordLines expected = {{"Loaded", "1"},
                                           {"Call", "InstallSensorService"},
                                           {"Folder", "C:\\Suite Folder\\DrvResource\\SensorService"},
                                           {"NullFolder", "0"},
                                           {"Freed", "1"}};
    EXPECT_EQ(expected, doubles::ReadRecordLines(temp / "SupportFunc.record"));
}

TEST(SupportFuncTest, VariantWithoutTheExportOnlyLoadsAndFrees) {
    testsupport::TempDir temp;
    // The build without the export is loaded under the shipped name, so its record is still
    // SupportFunc.record.
    LoadedCopy library(temp, "SupportFunc-noexport.dll", "SupportFunc.dll");
    ASSERT_NE(nullptr, library.module());
    EXPECT_EQ(nullptr, library.Entry<SensorFn>("InstallSensorService"));
    library.Free();
    const doubles::RecordLines expected = {{"Loaded", "1"}, {"Freed", "1"}};
    EXPECT_EQ(expected, doubles::ReadRecordLines(temp / "SupportFunc.record"));
}

}  // namespace
