#include "platform/vcl/SysUtils.h"

UnicodeString ExtractFilePath(const UnicodeString& fileName) {
    const size_t last = fileName.find_last_of(L"\\:");
    if (last == UnicodeString::npos) return UnicodeString();
    return fileName.substr(0, last + 1);
}
