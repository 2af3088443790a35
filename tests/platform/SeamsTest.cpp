/*
 * Checks the seam table of platform/Seams.h, which routes message boxes, sleeps, debug output,
 * shutdown and process end through replaceable entries. The tests show that the defaults match the
 * live table and that ScopedSeams puts back a changed entry. They also show that
 * testsupport::RecordingSeams records each call instead of making it. VQ_ASSERT failures are run
 * once for real in a death test and once through the recording seam, where ending the process
 * becomes a thrown ProcessEnded.
 */
#include <gtest/gtest.h>

#include "platform/Assert.h"
#include "platform/Seams.h"
#include "support/TestSupport.h"

namespace {

TEST(Seams, DefaultsAreTheRealCalls) {
    const platform::Seams& s = platform::defaultSeams();
    const platform::Seams& live = platform::seams();
    // Equal entries show that nothing has replaced the live table in this process.
    EXPECT_EQ(s.messageBoxA, live.messageBoxA);
    EXPECT_EQ(s.sleep, live.sleep);
    EXPECT_EQ(s.exitProcess, live.exitProcess);
    EXPECT_EQ(s.createDirectoryW, live.createDirectoryW);
    EXPECT_EQ(s.getSecurityInfo, live.getSecurityInfo);
    // The real wait answers for a real object.
    HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WAIT_OBJECT_0, platform::WaitForObject(event, 10));
    ResetEvent(event);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), platform::WaitForObject(event, 10));
    CloseHandle(event);
}

TEST(Seams, ScopedSeamsRestoresTheTable) {
    const auto original = platform::seams().sleep;
    {
        platform::ScopedSeams scope;
        // Changed through the live table; the scope's end must restore the value saved when it
        // began.
        platform::seams().sleep = [](DWORD) {};
        EXPECT_NE(original, platform::seams().sleep);
    }
    EXPECT_EQ(original, platform::seams().sleep);
}

TEST(Seams, RecordingSeamsSeesEveryCall) {
    testsupport::RecordingSeams rec;
    // While rec lives, calls are recorded, and boxAnswer is the answer the recorded message boxes
    // give.
    rec.boxAnswer = IDYES;
    EXPECT_EQ(IDYES, platform::ShowMessageBoxA(nullptr, "text", "title", MB_YESNO));
    EXPECT_EQ(IDYES, platform::ShowMessageBoxW(nullptr, L"wide", L"caption", MB_OK));
    // 180000 ms is recorded, not slept.
    platform::Pause(180000);
    platform::DebugOutputA("Complete();");
    platform::DebugOutputW(L"wide text");
    EXPECT_TRUE(platform::RequestSystemShutdownA(nullptr, nullptr, 0, FALSE, TRUE));
    // Ending the process throws instead, so the test goes on to its checks.
    EXPECT_THROW(platform::EndProcess(7), testsupport::ProcessEnded);

    ASSERT_EQ(2u, rec.boxes.size());
    EXPECT_EQ("text", rec.boxes[0].text);
    EXPECT_EQ("title", rec.boxes[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_YESNO), rec.boxes[0].type);
    EXPECT_EQ("wide", rec.boxes[1].text);
    EXPECT_EQ(std::vector<DWORD>{180000}, rec.sleeps);
    // Wide debug text is recorded as narrow text beside the narrow call's.
    EXPECT_EQ((std::vector<std::string>{"Complete();", "wide text"}), rec.debugTexts);
    EXPECT_EQ(1, rec.shutdownRequests);
}

TEST(Seams, RecordedEndCarriesTheExitCode) {
    testsupport::RecordingSeams rec;
    try {
        platform::EndProcess(42);
        FAIL() << "EndProcess returned";
    } catch (const testsupport::ProcessEnded& ended) {
        EXPECT_EQ(42u, ended.exitCode);
    }
}

int Checked(int value) {
    VQ_ASSERT(value > 0);
    return value;
}

TEST(ConsistencyCheck, PassingCheckDoesNothing) { EXPECT_EQ(5, Checked(5)); }

TEST(ConsistencyCheckDeathTest, FailureWritesExpressionFileAndLineThenEnds) {
    // Exit code 3, with the expression, a file name with no directory or extension, and the line
    // written to stderr.
    EXPECT_EXIT(Checked(0), ::testing::ExitedWithCode(3),
                "Assertion failed: value > 0, file SeamsTest, line \\d+");
}

TEST(ConsistencyCheck, FailureGoesThroughTheProcessEndSeam) {
    testsupport::RecordingSeams rec;
    EXPECT_THROW(Checked(-1), testsupport::ProcessEnded);
    ASSERT_EQ(1u, rec.debugTexts.size());
    // find returning 0 means the text starts with this prefix; the line number after it is left
    // open.
    EXPECT_EQ(0u, rec.debugTexts[0].find("Assertion failed: value > 0, file SeamsTest, line "));
}

}  // namespace
