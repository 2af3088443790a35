// Floating-point precision of the colour code.
#pragma once

// While it lives, x87 arithmetic (long double) carries the full 64-bit
// mantissa. The main thread starts that way, but Windows starts other
// threads with 53 bits, which would change the colour results.
class ExtendedPrecisionScope {
public:
    ExtendedPrecisionScope() {
        __asm__ volatile("fnstcw %0" : "=m"(saved_));
        unsigned short extended = static_cast<unsigned short>(saved_ | 0x0300);
        __asm__ volatile("fldcw %0" : : "m"(extended));
    }
    ~ExtendedPrecisionScope() { __asm__ volatile("fldcw %0" : : "m"(saved_)); }
    ExtendedPrecisionScope(const ExtendedPrecisionScope&) = delete;
    ExtendedPrecisionScope& operator=(const ExtendedPrecisionScope&) = delete;

private:
    unsigned short saved_ = 0;
};
