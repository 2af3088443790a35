// Runs one power function in a process of its own, so that a test can give
// it a token without the shutdown privilege (removal cannot be undone) or a
// reported Windows version outside the NT family (chosen per program name).
//
//   powerprobe.exe <result file> reboot|enable|disable [--remove] [--enable-first] [--refuse]
//     --remove        remove the shutdown privilege from the token first
//     --enable-first  switch the shutdown privilege on first
//     --refuse        the restart request fails
//
// Writes one line: nt=<0|1> result=<0|1> requests=<n> args=<last request or ->
// during=<privilege state at the request or -> state=<privilege state at the end>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Seams.h"
#include "system/PowerMgr.h"
#include "tests/doubles/powerprobe/TokenState.h"

namespace {

const char kShutdown[] = "SeShutdownPrivilege";

int requests = 0;
BOOL requestResult = TRUE;
std::string lastArgs = "-";
std::string stateDuringRequest = "-";

const char* OrNull(const char* text) { return text ? text : "null"; }

BOOL RecordShutdown(char* machine, char* message, DWORD timeout, BOOL force, BOOL reboot) {
    ++requests;
    char args[600];
    std::snprintf(args, sizeof(args), "%s,%s,%lu,%d,%d", OrNull(machine), OrNull(message),
                  static_cast<unsigned long>(timeout), force, reboot);
    lastArgs = args;
    stateDuringRequest = powerprobe::StateName(powerprobe::StateOfPrivilege(kShutdown));
    return requestResult;
}

bool HasOption(int argc, char** argv, const char* option) {
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string operation = argv[2];
    if (HasOption(argc, argv, "--remove") &&
        !powerprobe::SetPrivilegeDirectly(kShutdown, SE_PRIVILEGE_REMOVED)) {
        return 3;
    }
    if (HasOption(argc, argv, "--enable-first") &&
        !powerprobe::SetPrivilegeDirectly(kShutdown, SE_PRIVILEGE_ENABLED)) {
        return 3;
    }
    requestResult = HasOption(argc, argv, "--refuse") ? FALSE : TRUE;
    platform::seams().initiateSystemShutdownA = RecordShutdown;

    bool result = false;
    if (operation == "reboot") {
        result = RebootSystem();
    } else if (operation == "enable") {
        result = EnableShutdownPrivilege();
    } else if (operation == "disable") {
        result = DisableShutdownPrivilege();
    } else {
        return 2;
    }

    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 4;
    std::fprintf(out, "nt=%d result=%d requests=%d args=%s during=%s state=%s\n", IsWinNT() ? 1 : 0,
                 result ? 1 : 0, requests, lastArgs.c_str(), stateDuringRequest.c_str(),
                 powerprobe::StateName(powerprobe::StateOfPrivilege(kShutdown)));
    std::fclose(out);
    return 0;
}
