// Test side of the doubles' records (see DoubleSupport.h): UTF-16LE text,
// one "name=value" per line, read back as ANSI text (CP_ACP).
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace doubles {

using RecordLines = std::vector<std::pair<std::string, std::string>>;

// Every line in order; empty when the file is missing.
inline RecordLines ReadRecordLines(const std::string& path) {
    RecordLines lines;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lines;
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0) bytes.append(chunk, got);
    CloseHandle(file);
    std::wstring wide(bytes.size() / 2, L'\0');
    if (!wide.empty()) memcpy(&wide[0], bytes.data(), wide.size() * 2);
    if (!wide.empty() && wide[0] == 0xFEFF) wide.erase(0, 1);
    size_t start = 0;
    while (start < wide.size()) {
        size_t end = wide.find(L"\r\n", start);
        if (end == std::wstring::npos) end = wide.size();
        const std::wstring line = wide.substr(start, end - start);
        const size_t equals = line.find(L'=');
        if (equals != std::wstring::npos) {
            auto narrow = [](const std::wstring& text) {
                if (text.empty()) return std::string();
                const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                                     0, nullptr, nullptr);
                std::string out(static_cast<size_t>(size), '\0');
                WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr,
                                    nullptr);
                return out;
            };
            lines.emplace_back(narrow(line.substr(0, equals)), narrow(line.substr(equals + 1)));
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
