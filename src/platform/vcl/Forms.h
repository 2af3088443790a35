// The application object.
//
//   TApplication  the running program: its executable's name
//   Application   the one instance, there from program start
#pragma once

#include "platform/vcl/VclString.h"

class TApplication {
public:
    TApplication() = default;
    virtual ~TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Full path of the running program's file.
    UnicodeString ExeName() const;
};

extern TApplication* Application;
