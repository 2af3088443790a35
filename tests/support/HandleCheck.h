// The handle accounting of the platform layer as seen by a test program:
// an inconsistency (an object deleted while still selected) fails the running
// test, every test that leaves owners' handles live is named, and the program
// fails at its end unless every count is back where it started.
#pragma once

namespace testsupport {

// Called once by the shared main, before the tests run.
void InstallHandleCheck();

}  // namespace testsupport
