// Run-time library helpers.
//   Exception        the error the programs show to the user: a wide message
//   ExtractFilePath  the folder part of a file name
//   FloatToStr       a number as the user reads it
#pragma once

#include <exception>
#include <string>

#include "platform/vcl/VclString.h"

class Exception : public std::exception {
public:
    explicit Exception(const UnicodeString& message);
    const UnicodeString& Message() const { return message_; }
    // The message in the ANSI code page.
    const char* what() const noexcept override { return narrow_.c_str(); }

private:
    UnicodeString message_;
    std::string narrow_;
};

// The drive and folder part of fileName: everything up to and including its
// last backslash or colon; empty when it has neither.
UnicodeString ExtractFilePath(const UnicodeString& fileName);

// value in the general format: at most 15 significant digits, trailing zeros
// dropped, the user's decimal separator; scientific ("1.5E20", "1E-7") when
// the exponent is 15 or more or below -5; "NAN", "INF" and "-INF".
UnicodeString FloatToStr(double value);
