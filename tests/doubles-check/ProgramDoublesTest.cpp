#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "ChildProcess.h"
#include "support/TestSupport.h"
#include "tests/doubles/common/DoubleRecord.h"

namespace {

using doublestest::ChildProcess;
using testsupport::Widen;

std::string CurrentFolder() {
    char buffer[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, buffer);
    return buffer;
}

// The package setup program as the installer window starts it: by the shell,
// hidden, with "-s"; its record names the arguments, the folder and the show
// command, and its exit code is the one set.
TEST(PackageSetupTest, RecordsHowItWasStarted) {
    testsupport::TempDir temp;
    const std::string exe = temp / "Suite APP\\ZentraSetup.exe";
    ASSERT_TRUE(CreateDirectoryA((temp / "Suite APP").c_str(), nullptr));
    ASSERT_TRUE(testsupport::CopyFileTo(testsupport::DoublesFolder() + "ZentraSetup.exe", exe));
    ASSERT_TRUE(testsupport::WriteFileBytes(temp / "Suite APP\\ZentraSetup.ini", "[Behaviour]\r\nExitCode=4\r\n"));

    const std::wstring file = Widen(exe);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = L"-s";
    info.nShow = SW_HIDE;
    ASSERT_TRUE(ShellExecuteExW(&info));
    ASSERT_NE(nullptr, info.hProcess);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, 20000));
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    EXPECT_EQ(4u, code);

    const auto record = doubles::ReadRecordMap(temp / "Suite APP\\ZentraSetup.record");
    EXPECT_EQ("-s", record.at("Arguments"));
    EXPECT_EQ(CurrentFolder(), record.at("WorkingFolder"));  // no directory given: the caller's
    EXPECT_EQ("1", record.at("UsesShowWindow"));
    EXPECT_EQ("0", record.at("ShowWindow"));
    EXPECT_EQ("1", record.at("Ended"));
    EXPECT_EQ(0u, record.count("Broadcast"));
}

// A window on a thread of this test, to be asked by the broadcast.
class OwnWindow {
public:
    OwnWindow() {
        window_ = CreateWindowExA(0, "STATIC", "doubles broadcast target", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    }
    ~OwnWindow() {
        if (window_) DestroyWindow(window_);
    }
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;
    HWND handle() const { return window_; }

private:
    HWND window_ = nullptr;
};

// Handles this thread's messages until the process ends or waitMs pass.
bool PumpUntilEnded(HANDLE process, DWORD waitMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= waitMs) return false;
        const DWORD result = MsgWaitForMultipleObjects(1, &process, FALSE, waitMs - elapsed, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0) return true;
        if (result != WAIT_OBJECT_0 + 1) return false;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
}

// The deadlock the broadcast shows: a caller that waits without handling
// messages is named among the windows that did not answer; one that handles
// them is not. Either way the double ends, after its time-out at the latest.
TEST(PackageSetupTest, BroadcastNamesTheWindowsThatDidNotAnswer) {
    const struct {
        bool pump;
        bool named;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pump);
        testsupport::TempDir temp;
        const std::string exe = temp / "ZentraSetup.exe";
        ASSERT_TRUE(testsupport::CopyFileTo(testsupport::DoublesFolder() + "ZentraSetup.exe", exe));
        ASSERT_TRUE(testsupport::WriteFileBytes(temp / "ZentraSetup.ini",
                                                "[Behaviour]\r\nBroadcast=1\r\nBroadcastTimeoutMs=1000\r\n"));
        OwnWindow window;
        ASSERT_NE(nullptr, window.handle());
        ChildProcess child("\"" + exe + "\" -s");
        ASSERT_TRUE(child.started()) << child.StartFailure();
        if (c.pump) {
            EXPECT_TRUE(PumpUntilEnded(child.handle(), 20000));
        } else {
            EXPECT_TRUE(child.WaitForEnd(20000));
        }
        // Messages that queued up while this thread did not look.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);

        const auto lines = doubles::ReadRecordLines(temp / "ZentraSetup.record");
        const auto counts = doubles::RecordValues(lines, "Broadcast");
        ASSERT_EQ(1u, counts.size());
        EXPECT_LT(0, std::stoi(counts[0]));
        const std::string ours = std::to_string(GetCurrentProcessId()) + "|Static|doubles broadcast target";
        bool named = false;
        for (const std::string& entry : doubles::RecordValues(lines, "UnansweredWindow")) {
            if (_stricmp(entry.c_str(), ours.c_str()) == 0) named = true;
        }
        EXPECT_EQ(c.named, named);
        EXPECT_EQ(std::vector<std::string>{"1"}, doubles::RecordValues(lines, "Ended"));
    }
}

// The driver installers' pause comes from their settings file: with a long
// one the installer is still pausing, without record; with 0 it is done.
TEST(DriverInstallerTest, PauseComesFromItsSettings) {
    testsupport::TempDir temp;
    const std::string exe = temp / "ZnIoIns.exe";
    ASSERT_TRUE(testsupport::CopyFileTo(testsupport::DoublesFolder() + "ZnIoIns.exe", exe));

    ASSERT_TRUE(testsupport::WriteFileBytes(exe + ".ini", "[Behaviour]\r\nPauseMs=20000\r\n"));
    {
        ChildProcess pausing("\"" + exe + "\"");
        ASSERT_TRUE(pausing.started()) << pausing.StartFailure();
        EXPECT_FALSE(pausing.WaitForEnd(2000));
        EXPECT_FALSE(testsupport::FileExists(exe + ".record"));
    }
    ASSERT_TRUE(testsupport::WriteFileBytes(exe + ".ini", "[Behaviour]\r\nPauseMs=0\r\n"));
    ChildProcess quick("\"" + exe + "\"");
    ASSERT_TRUE(quick.started()) << quick.StartFailure();
    EXPECT_TRUE(quick.WaitForEnd(10000));
    EXPECT_EQ(7u, quick.ExitCode());
    EXPECT_TRUE(testsupport::FileExists(exe + ".record"));
}

}  // namespace
