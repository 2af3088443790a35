// The restart's list, read without GoogleTest: the harness's own program
// (WineSession.exe) reads it too.
#include "TestSupport.h"

#include "platform/Handles.h"

namespace testsupport {

RestartList ReadRestartList() {
    RestartList list;
    platform::RegKey key;
    list.status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRestartListKey, 0, KEY_QUERY_VALUE, key.receive());
    // The value may grow between the size and the read (a program schedules
    // meanwhile): then read again with the new size.
    for (int attempt = 0; list.status == ERROR_SUCCESS && attempt < 5; ++attempt) {
        DWORD size = static_cast<DWORD>(list.bytes.size());
        list.status = RegQueryValueExW(key.get(), kRestartListValue, nullptr, &list.type,
                                       list.bytes.empty() ? nullptr : list.bytes.data(), &size);
        if (list.status == ERROR_SUCCESS && size <= list.bytes.size()) {
            list.bytes.resize(size);
            return list;
        }
        if (list.status != ERROR_SUCCESS && list.status != ERROR_MORE_DATA) break;
        list.bytes.resize(size);
        list.status = ERROR_SUCCESS;
    }
    // Missing, unreadable, or still growing after the last attempt.
    if (list.status == ERROR_SUCCESS) list.status = ERROR_MORE_DATA;
    list.type = 0;
    list.bytes.clear();
    return list;
}

std::vector<std::wstring> RestartList::strings() const {
    if (bytes.size() < sizeof(wchar_t)) return {};
    const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    std::vector<std::wstring> result;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L'\0', start);
        if (end == std::wstring::npos) end = text.size();
        const bool source = result.size() % 2 == 0;
        // The list's own terminator: an empty string where a source would be.
        if (source && end == start) break;
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

}  // namespace testsupport
