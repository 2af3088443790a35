/*
 * Checks the windowed program doubles as a closing step meets them. Each test copies a double into
 * a TempDir and starts it with ChildProcess, then waits for Ready=1 in its record. Only after that
 * does it look up the window by class "TMainForm" and title. It checks that the window belongs to
 * the child and that the process name matches, then sends a message with SendMessageTimeoutA and
 * sees whether the window answered and the process ended. Settings come either from arguments or
 * from "<exe>.ini". Afterwards the record beside the exe is checked for Started, Title, Mode,
 * Message and Ended.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <string>

#include "ChildProcess.h"
#include "support/TestSupport.h"
#include "tests/doubles/common/DoubleRecord.h"

namespace {

using doublestest::ChildProcess;

// The base name of a process's first module, as the closing step reads it.
std::string ProcessName(DWORD pid) {
    // An empty name comes back when the process cannot be opened or its modules cannot be listed;
    // the name comparison then fails.
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) return "";
    HMODULE module = nullptr;
    DWORD needed = 0;
    char name[MAX_PATH] = {};
    // With room for one handle only the first module is filled in, which is the program itself.
    if (EnumProcessModules(process, &module, sizeof(module), &needed)) GetModuleBaseNameA(process, module, name, MAX_PATH);
    CloseHandle(process);
    return name;
}

// Gives 0 for a window that no longer exists.
DWORD WindowProcess(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

struct CloseCase {
    const char* program;   // built double
    const char* title;
    const char* mode;
    UINT message;
    bool bySidecar;        // settings from "<file>.ini" instead of arguments
    bool answers;          // SendMessageTimeout comes back
    bool ends;             // the process ends after the message
};

class SuiteProgramTest : public ::testing::TestWithParam<CloseCase> {};

// Each mode as the closing step meets it: found by class and title, under
// the process name it looks for, answering (or not) its close message.
TEST_P(SuiteProgramTest, AnswersItsCloseMessageAsItsModeSays) {
    const CloseCase& c = GetParam();
    testsupport::TempDir temp;
    const std::string exe = temp / c.program;
    const std::string record = exe + ".record";
    ASSERT_TRUE(testsupport::CopyFileTo(testsupport::DoublesFolder() + c.program, exe));
    // A long life keeps a double that ignores its message running through every check;
    // ChildProcess terminates it afterwards.
    std::string commandLine = "\"" + exe + "\" --life-ms=20000";
    if (c.bySidecar) {
        ASSERT_TRUE(testsupport::WriteFileBytes(exe + ".ini", std::string("[Behaviour]\r\nTitle=") + c.title +
                                                                   "\r\nMode=" + c.mode + "\r\n"));
    } else {
        commandLine += std::string(" \"--title=") + c.title + "\" --mode=" + c.mode;
    }
    ChildProcess child(commandLine);
    ASSERT_TRUE(child.started()) << child.StartFailure();
    // Without this wait FindWindowA could run before the window exists.
    ASSERT_TRUE(doubles::WaitForRecord(record, "Ready", "1")) << "the double did not come up";

    HWND window = FindWindowA("TMainForm", c.title);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(child.pid(), WindowProcess(window));
    EXPECT_EQ(c.program, ProcessName(child.pid()));
    EXPECT_FALSE(IsWindowVisible(window));

    DWORD_PTR result = 0;
    // The "hang" case never replies, so the 2-second time-out makes the call return 0.
    const bool answered = SendMessageTimeoutA(window, c.message, 0, 0, SMTO_NORMAL, 2000, &result) != 0;
    EXPECT_EQ(c.answers, answered);
    // Cases that must keep running are checked at once with a zero wait; closing cases get 5
    // seconds.
    EXPECT_EQ(c.ends, child.WaitForEnd(c.ends ? 5000 : 0));
    if (!c.ends) {
        EXPECT_TRUE(IsWindow(window));
    }

    const auto lines = doubles::ReadRecordLines(record);
    EXPECT_EQ(std::vector<std::string>{std::to_string(child.pid())}, doubles::RecordValues(lines, "Started"));
    EXPECT_EQ(std::vector<std::string>{c.title}, doubles::RecordValues(lines, "Title"));
    EXPECT_EQ(std::vector<std::string>{c.mode}, doubles::RecordValues(lines, "Mode"));
    char hex[16];
    // Formats like doubles::Hex, so WM_CLOSE (0x10) is compared as "0x10".
    wsprintfA(hex, "0x%X", c.message);
    EXPECT_EQ(std::vector<std::string>{hex}, doubles::RecordValues(lines, "Message"));
    // Ended=close appears only when the message ended the program; a running one has written no
    // Ended line.
    EXPECT_EQ(c.ends ? std::vector<std::string>{"close"} : std::vector<std::string>{},
              doubles::RecordValues(lines, "Ended"));
}

// Two cases pass settings as arguments and two through the sidecar. "ignore" answers but keeps
// running; "hang" does not answer.
INSTANTIATE_TEST_SUITE_P(Modes, SuiteProgramTest,
                         ::testing::Values(CloseCase{"Korvane3.exe", "KorvaneIIITarsel", "close", 0x401, false, true, true},
                                           CloseCase{"EcorShortcut.exe", "EcorShortCut", "ignore", 0x7E9, true, true, false},
                                           CloseCase{"Korvane3.exe", "Splash", "hang", 0x7E8, false, false, false},
                                           CloseCase{"EcorShortcut.exe", "EcorShortCut", "close", WM_CLOSE, true, true, true}));

// A closing program that takes its time: the window goes at once, the
// process only after the delay, which the 10-second wait must cover.
TEST(SuiteProgramLifeTest, CloseWithDelayKeepsTheProcessAfterTheWindow) {
    testsupport::TempDir temp;
    const std::string exe = temp / "Korvane3.exe";
    ASSERT_TRUE(testsupport::CopyFileTo(testsupport::DoublesFolder() + "Korvane3.exe", exe));
    // There is no started() check here; a failed start shows up as a WaitForRecord time-out.
    ChildProcess child("\"" + exe + "\" --title=KorvaneIIITarsel --mode=close --exit-delay-ms=1500 --life-ms=20000");
    ASSERT_TRUE(doubles::WaitForRecord(exe + ".record", "Ready", "1"));
    HWND window = FindWindowA("TMainForm", "KorvaneIIITarsel");
    ASSERT_NE(nullptr, window);
    DWORD_PTR result = 0;
    // WM_USER + 1 is 0x401, the same message the close case sends.
    ASSERT_NE(0, SendMessageTimeoutA(window, WM_USER + 1, 0, 0, SMTO_NORMAL, 2000, &result));
    // The send returns only after the double has handled the message, so the window must already
    // be gone while the process still waits out its 1500 ms.
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(child.WaitForEnd(0)) << "ended without its delay";
    EXPECT_TRUE(child.WaitForEnd(10000));
}

// Without a title there is only the process, which ends on its own.
TEST(SuiteProgramLifeTest, WithoutTitleRunsWindowlessUntilItsLifeEnds) {
    testsupport::TempDir temp;
    const std::string exe = temp / "EcorShortcut.exe";
    ASSERT_TRUE(testsupport::CopyFileTo(testsupport::DoublesFolder() + "EcorShortcut.exe", exe));
    // --record= sends the record elsewhere, which is why no record is expected beside the exe.
    ChildProcess child("\"" + exe + "\" --life-ms=500 \"--record=" + temp.path() + "own.record\"");
    ASSERT_TRUE(child.started()) << child.StartFailure();
    ASSERT_TRUE(doubles::WaitForRecord(temp / "own.record", "Ready", "1"));
    EXPECT_EQ("EcorShortcut.exe", ProcessName(child.pid()));
    EXPECT_TRUE(child.WaitForEnd(10000));
    // "life" means the 500 ms life ran out; no message ended it.
    EXPECT_EQ("life", doubles::ReadRecordMap(temp / "own.record")["Ended"]);
    EXPECT_FALSE(testsupport::FileExists(exe + ".record"));
}

}  // namespace
