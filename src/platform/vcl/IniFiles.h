// INI files read through the system's wide private-profile functions.
#pragma once

#include "platform/vcl/VclString.h"

class TIniFile {
public:
    explicit TIniFile(const UnicodeString& fileName);
    virtual ~TIniFile() = default;
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const UnicodeString& FileName() const { return fileName_; }

    // The value of ident in section; defaultValue when the file, the
    // section or the key is missing. The whole value, however long.
    UnicodeString ReadString(const UnicodeString& section, const UnicodeString& ident,
                             const UnicodeString& defaultValue) const;

private:
    UnicodeString fileName_;
};
