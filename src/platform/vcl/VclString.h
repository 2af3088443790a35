// The platform's string types: UnicodeString is UTF-16 text, AnsiString text
// in the system's ANSI code page.
#pragma once

#include <string>

using UnicodeString = std::wstring;
using AnsiString = std::string;
