// File-name helpers of the run-time library.
#pragma once

#include "platform/vcl/VclString.h"

// The drive and folder part of fileName: everything up to and including its
// last backslash or colon; empty when it has neither.
UnicodeString ExtractFilePath(const UnicodeString& fileName);
