// CString: the MFC text type, here only what the launcher uses (a string
// resource loaded into it, the empty test, the text itself).
#pragma once

#include "platform/mfc/UnicodeOnly.h"

#include <windows.h>

#include <string>

class CString {
public:
    CString() = default;
    CString(const wchar_t* text) : text_(text ? text : L"") {}

    // Loads string resource `id` from the resource module, any length;
    // false (and empty) when there is no such string.
    BOOL LoadString(UINT id);
    bool IsEmpty() const { return text_.empty(); }
    int GetLength() const { return static_cast<int>(text_.size()); }
    const wchar_t* GetString() const { return text_.c_str(); }
    operator const wchar_t*() const { return text_.c_str(); }

private:
    std::wstring text_;
};
