#include "platform/vcl/IniFiles.h"

#include <windows.h>

namespace {
// The profile functions hold values to a few tens of kilo characters.
constexpr size_t kLargestValue = 1 << 20;
}  // namespace

TIniFile::TIniFile(const UnicodeString& fileName) : fileName_(fileName) {}

UnicodeString TIniFile::ReadString(const UnicodeString& section, const UnicodeString& ident,
                                   const UnicodeString& defaultValue) const {
    // A cut value comes back as size - 1 characters, like one that just
    // fits: grow until the value is shorter than that.
    UnicodeString value(256, L'\0');
    for (;;) {
        const DWORD length = GetPrivateProfileStringW(section.c_str(), ident.c_str(), defaultValue.c_str(),
                                                      &value[0], static_cast<DWORD>(value.size()),
                                                      fileName_.c_str());
        if (length + 1 < value.size() || value.size() >= kLargestValue) {
            value.resize(length);
            return value;
        }
        value.resize(value.size() * 2);
    }
}
