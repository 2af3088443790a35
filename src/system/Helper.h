// The version file "version.ini" next to the program.
#pragma once

#include "platform/vcl/VclString.h"

// The value of key in section of the version file; empty when the file, the
// section or the key is missing. Read anew at every call.
UnicodeString ReadVersionIni(UnicodeString section, UnicodeString key);
