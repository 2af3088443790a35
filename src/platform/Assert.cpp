/*
 * Formats a failed check as one line, writes it to standard error (flushed) and through
 * DebugOutputA, then calls EndProcess with 3; the declaration marks this as never returning.
 */
#include "platform/Assert.h"

#include <cstdio>
#include <string>

#include "platform/Seams.h"

namespace platform {

namespace {
// "C:\src\system\IniAccess.cpp" -> "IniAccess"
std::string BareFileName(const char* path) {
    std::string name(path ? path : "");
    const std::string::size_type slash = name.find_last_of("/\\");
    // Drops everything up to and including the last slash of either kind.
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const std::string::size_type dot = name.rfind('.');
    // The dot > 0 test keeps a name that only starts with a dot, so ".profile" stays ".profile"
    // rather than becoming empty.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}
}  // namespace

void AssertionFailed(const char* expression, const char* file, int line) {
    std::string text = "Assertion failed: ";
    text += expression;
    text += ", file ";
    text += BareFileName(file);
    text += ", line ";
    text += std::to_string(line);
    text += "\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    DebugOutputA(text.c_str());
    EndProcess(3);
}

}  // namespace platform
