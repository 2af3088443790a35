/*
 * Exception keeps its wide message plus an ANSI copy made once in the constructor, so what() can
 * hand out a char pointer. FloatToStr looks up the user's decimal separator on every call.
 */
#include "platform/vcl/SysUtils.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

Exception::Exception(const UnicodeString& message) : message_(message) {
    // The first call, with no buffer, returns the size needed; an empty message or a failed
    // conversion gives 0 and leaves narrow_ empty, so what() returns "".
    const int size = WideCharToMultiByte(CP_ACP, 0, message_.c_str(), static_cast<int>(message_.size()), nullptr,
                                         0, nullptr, nullptr);
    if (size > 0) {
        narrow_.resize(static_cast<size_t>(size));
        WideCharToMultiByte(CP_ACP, 0, message_.c_str(), static_cast<int>(message_.size()), &narrow_[0], size,
                            nullptr, nullptr);
    }
}

UnicodeString ExtractFilePath(const UnicodeString& fileName) {
    // "C:\dir\a.txt" gives "C:\dir\" and "C:a.txt" gives "C:".
    const size_t last = fileName.find_last_of(L"\\:");
    if (last == UnicodeString::npos) return UnicodeString();
    return fileName.substr(0, last + 1);
}

namespace {

UnicodeString DecimalSeparator() {
    wchar_t separator[8] = {};
    // The returned count includes the NUL, so 0 (failure) and 1 (empty) both fall back to ".".
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) <= 1) return L".";
    return separator;
}

}  // namespace

UnicodeString FloatToStr(double value) {
    if (std::isnan(value)) return L"NAN";
    if (std::isinf(value)) return value < 0 ? L"-INF" : L"INF";
    // 15 significant digits: "d.dddddddddddddde[+-]x", then read apart.
    char scientific[40] = {};
    std::snprintf(scientific, sizeof(scientific), "%.14e", value);
    const char* e = std::strchr(scientific, 'e');
    if (e == nullptr) return L"0";
    const int exponent = std::atoi(e + 1);
    std::string digits;
    const bool negative = scientific[0] == '-';
    for (const char* p = scientific; p < e; ++p) {
        if (*p >= '0' && *p <= '9') digits += *p;
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // Zero and negative zero both end here, so no sign is written.
    if (digits == "0") return L"0";

    const UnicodeString separator = DecimalSeparator();
    UnicodeString text = negative ? L"-" : L"";
    auto append = [&text](const std::string& part) { text.append(part.begin(), part.end()); };
    // 1.5e20 gives digits "15" and exponent 20, so the result is "1.5E20"; to_string writes the
    // exponent with no plus sign or padding.
    if (exponent >= 15 || exponent < -5) {
        append(digits.substr(0, 1));
        if (digits.size() > 1) {
            text += separator;
            append(digits.substr(1));
        }
        text += L"E";
        append(std::to_string(exponent));
    } else if (exponent < 0) {
        text += L"0";
        text += separator;
        // 0.00125 has exponent -3, so the result is "0", the separator, two zeros, then "125".
        append(std::string(static_cast<size_t>(-exponent - 1), '0'));
        append(digits);
    } else {
        // 1234.5 has digits "12345" and whole 4, giving "1234", the separator, then "5". 1e14 has
        // digits "1" and whole 15, giving "1" followed by fourteen zeros.
        const size_t whole = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            append(digits);
            append(std::string(whole - digits.size(), '0'));
        } else {
            append(digits.substr(0, whole));
            text += separator;
            append(digits.substr(whole));
        }
    }
    return text;
}
