// What a user and the machine see of the suite, taken before and after a
// run and compared:
//   Snapshot        registry values and files under the given roots, one
//                   "kind path" line each with its value (type and data, or
//                   size)
//   Diff            the lines that came, went or changed
//   CheckDiff       every expected change happened, exactly once, and
//                   nothing else changed
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace e2e {

struct Roots {
    std::vector<std::wstring> registryKeys;  // under HKEY_LOCAL_MACHINE
    // Single values: "key path|value name" under HKEY_LOCAL_MACHINE.
    std::vector<std::wstring> registryValues;
    std::vector<std::wstring> folders;  // full paths, without a final backslash
};

using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const Roots& roots);

// "+ line = value", "- line = value", "~ line = old -> new", sorted.
std::vector<std::string> Diff(const Snapshot& before, const Snapshot& after);

// Each expected entry is a regular expression that must match at least
// `min` lines of the diff; every line must match one of them. The result
// lists what is wrong, one problem a line; empty when the diff is as
// expected.
struct Expected {
    std::string pattern;
    int min = 1;
};
std::vector<std::string> CheckDiff(const std::vector<std::string>& diff, const std::vector<Expected>& expected);

std::string Narrow(const std::wstring& text);
std::wstring Widen(const std::string& text);
std::wstring SpecialFolder(int csidl);

}  // namespace e2e
