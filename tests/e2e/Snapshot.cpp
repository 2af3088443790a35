/*
 * Records HKEY_LOCAL_MACHINE registry trees, single registry values and folder trees as one sorted
 * map from "kind path" keys to text values, then compares two such maps. Take fills the map in
 * three passes: AddKey walks each registry root, AddValue reads single named values, and AddFolder
 * walks each folder, with ValueText turning registry data into text. Diff turns a before map and
 * an after map into "+", "-" and "~" lines, and CheckDiff matches those lines against Expected
 * patterns. Narrow and Widen convert between UTF-16 and UTF-8, and every stored key and value is
 * UTF-8.
 */
#include "Snapshot.h"

#include <shlobj.h>

#include <regex>
#include <set>

namespace e2e {

// Converts in two passes: the first call, with no buffer, returns the byte count, and the second
// call fills a string of exactly that size. Because an explicit length is passed, no terminator is
// counted. Empty input returns early instead of asking the API to convert zero characters.
std::string Narrow(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr, nullptr);
    return out;
}

// Mirrors Narrow: the first call returns the number of UTF-16 units needed and the second call
// fills them. Empty input returns early.
std::wstring Widen(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size);
    return out;
}

// Returns an empty string when the shell call fails. FALSE means a missing folder is not created.
std::wstring SpecialFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE)) return std::wstring();
    return path;
}

namespace {

// Multi-strings become "a|b|c"; other binary data its hex digits.
std::string ValueText(DWORD type, const BYTE* data, DWORD size) {
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        // The size is in bytes, so it is divided by sizeof(wchar_t). Trailing NULs are dropped, so
        // L"ab\0" with a size of 6 becomes "sz:ab".
        std::wstring text(reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0') text.pop_back();
        return (type == REG_SZ ? "sz:" : "expand:") + Narrow(text);
    }
    case REG_MULTI_SZ: {
        // For example, L"a\0b\0\0" loses its trailing NULs and becomes "a\0b", and the inner NUL
        // then turns into '|', giving "multi:a|b".
        std::wstring text(reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0') text.pop_back();
        for (wchar_t& c : text) {
            if (c == L'\0') c = L'|';
        }
        return "multi:" + Narrow(text);
    }
    case REG_DWORD:
        // The DWORD is read only when at least 4 bytes came back; shorter data is shown as 0.
        return "dword:" + std::to_string(size >= 4 ? *reinterpret_cast<const DWORD*>(data) : 0);
    default: {
        static const char digits[] = "0123456789abcdef";
        std::string hex = "type" + std::to_string(type) + ":";
        // Each byte becomes two lowercase hex digits, high nibble first, so the bytes 0x3c 0x01
        // become "3c01" after the numeric type prefix.
        for (DWORD i = 0; i < size; ++i) {
            hex += digits[data[i] >> 4];
            hex += digits[data[i] & 15];
        }
        return hex;
    }
    }
}

// The first query learns only the type and the byte size, and the second reads the data and
// updates size to what it actually wrote. If either query fails, the value is left out of the
// snapshot without any error. The key looks like "reg HKLM\path:name".
void AddValue(Snapshot& snapshot, HKEY key, const std::wstring& path, const std::wstring& name) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return;
    std::vector<BYTE> data(size + 2);
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return;
    snapshot["reg HKLM\\" + Narrow(path) + ":" + Narrow(name)] = ValueText(type, data.data(), size);
}

// Records the key itself with an empty value, then its values, then each subkey recursively. Keys
// that cannot be opened are skipped. All subkey names are gathered before RegCloseKey and the
// recursion runs afterwards, so no handle stays open while deeper levels are read.
void AddKey(Snapshot& snapshot, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    snapshot["key HKLM\\" + Narrow(path)] = "";
    std::vector<std::wstring> names;
    for (DWORD i = 0;; ++i) {
        // Enumeration stops at the first failing index, which includes the normal end of the list.
        // 16384 wide characters are allowed per value name and 256 per subkey name below.
        wchar_t name[16384];
        DWORD length = 16384;
        if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    for (const std::wstring& name : names) AddValue(snapshot, key, path, name);
    std::vector<std::wstring> subKeys;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        subKeys.emplace_back(name, length);
    }
    RegCloseKey(key);
    for (const std::wstring& sub : subKeys) AddKey(snapshot, path + L"\\" + sub);
}

// Folders become "dir path" with an empty value and files become "file path" with their size in
// bytes. "." and ".." are skipped. Sub-folders are entered only after FindClose, so searches are
// never nested.
void AddFolder(Snapshot& snapshot, const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> subFolders;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            snapshot["dir " + Narrow(path)] = "";
            subFolders.push_back(path);
        } else {
            // Joins the high and low 32-bit halves; for example, high 1 and low 5 give 4294967301.
            const ULONGLONG size = (static_cast<ULONGLONG>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
            snapshot["file " + Narrow(path)] = std::to_string(size);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    for (const std::wstring& sub : subFolders) AddFolder(snapshot, sub);
}

}  // namespace

// Registry trees are read first, then single values, then folders, all into one map. A key
// produced twice keeps the value written last.
Snapshot Take(const Roots& roots) {
    Snapshot snapshot;
    for (const std::wstring& key : roots.registryKeys) AddKey(snapshot, key);
    for (const std::wstring& value : roots.registryValues) {
        // Splits the entry at its first '|' into the key path and the value name.
        const size_t bar = value.find(L'|');
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, value.substr(0, bar).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            continue;
        }
        AddValue(snapshot, key, value.substr(0, bar), value.substr(bar + 1));
        RegCloseKey(key);
    }
    for (const std::wstring& folder : roots.folders) AddFolder(snapshot, folder);
    return snapshot;
}

// The first loop walks after in key order and emits additions and changed values; the second loop
// walks before and appends removals. For example, before {a:1, b:2} and after {a:3, c:4} give "~ a
// = 1 -> 3", "+ c = 4", "- b = 2".
std::vector<std::string> Diff(const Snapshot& before, const Snapshot& after) {
    std::vector<std::string> lines;
    for (const auto& item : after) {
        const auto old = before.find(item.first);
        if (old == before.end()) {
            lines.push_back("+ " + item.first + " = " + item.second);
        } else if (old->second != item.second) {
            lines.push_back("~ " + item.first + " = " + old->second + " -> " + item.second);
        }
    }
    for (const auto& item : before) {
        if (after.find(item.first) == after.end()) lines.push_back("- " + item.first + " = " + item.second);
    }
    return lines;
}

// Patterns are compiled case-insensitively, and regex_match must cover the whole line. A line that
// matches several patterns counts for each of them; a line that matches none is reported as
// unexpected. A pattern with min 2 and one hit gives "missing change (1 of at least 2): pattern".
// A min of 0 makes a pattern optional.
std::vector<std::string> CheckDiff(const std::vector<std::string>& diff, const std::vector<Expected>& expected) {
    std::vector<std::string> problems;
    std::vector<std::regex> patterns;
    for (const Expected& e : expected) patterns.emplace_back(e.pattern, std::regex::icase);
    std::vector<int> hits(expected.size(), 0);
    for (const std::string& line : diff) {
        bool matched = false;
        for (size_t i = 0; i < patterns.size(); ++i) {
            if (std::regex_match(line, patterns[i])) {
                ++hits[i];
                matched = true;
            }
        }
        if (!matched) problems.push_back("unexpected change: " + line);
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        if (hits[i] < expected[i].min) {
            problems.push_back("missing change (" + std::to_string(hits[i]) + " of at least " +
                               std::to_string(expected[i].min) + "): " + expected[i].pattern);
        }
    }
    return problems;
}

}  // namespace e2e
