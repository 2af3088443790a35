// GDI+ started for as long as the object lives, as the main window's
// constructor starts it before any image is loaded.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

namespace windowtest {

class GdiplusSession {
public:
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input{};
        input.GdiplusVersion = 1;
        started_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
    }
    ~GdiplusSession() {
        if (started_) Gdiplus::GdiplusShutdown(token_);
    }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

    bool started() const { return started_; }

private:
    ULONG_PTR token_ = 0;
    bool started_ = false;
};

}  // namespace windowtest
