// Test side of the doubles' records (see DoubleSupport.h): UTF-16LE text,
// one "name=value" per line, read back as ANSI text (CP_ACP).
#pragma once

#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

namespace doubles {

using RecordLines = std::vector<std::pair<std::string, std::string>>;

// Every line in order; empty when the file is missing.
inline RecordLines ReadRecordLines(const std::string& path) {
    RecordLines lines;
    const std::string bytes = testsupport::ReadFileBytes(path);
    std::wstring text(bytes.size() / 2, L'\0');
    if (!text.empty()) memcpy(&text[0], bytes.data(), text.size() * sizeof(wchar_t));
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = text.substr(start, end - start);
        const size_t equals = line.find(L'=');
        if (equals != std::wstring::npos) {
            lines.emplace_back(testsupport::Narrow(line.substr(0, equals)), testsupport::Narrow(line.substr(equals + 1)));
        }
        start = end + 2;
    }
    return lines;
}

// The last value of each name.
inline std::map<std::string, std::string> ReadRecordMap(const std::string& path) {
    std::map<std::string, std::string> map;
    for (const auto& line : ReadRecordLines(path)) map[line.first] = line.second;
    return map;
}

// Every value of one name, in order.
inline std::vector<std::string> RecordValues(const RecordLines& lines, const std::string& name) {
    std::vector<std::string> values;
    for (const auto& line : lines) {
        if (line.first == name) values.push_back(line.second);
    }
    return values;
}

// Waits up to waitMs until the record holds name=value; false on time-out.
inline bool WaitForRecord(const std::string& path, const std::string& name, const std::string& value,
                          DWORD waitMs = 10000) {
    const DWORD start = GetTickCount();
    for (;;) {
        for (const auto& line : ReadRecordLines(path)) {
            if (line.first == name && line.second == value) return true;
        }
        if (GetTickCount() - start >= waitMs) return false;
        Sleep(20);
    }
}

}  // namespace doubles
