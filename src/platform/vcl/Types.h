// Geometry of the platform layer: TPoint and TRect, signed 32-bit, Right and
// Bottom exclusive, convertible to and from the Win32 POINT and RECT.
#pragma once

#include <windows.h>

struct TPoint {
    int x = 0;
    int y = 0;

    constexpr TPoint() = default;
    constexpr TPoint(int ax, int ay) : x(ax), y(ay) {}
    // This constructor is not explicit, so a POINT converts wherever a TPoint is expected.
    constexpr TPoint(const POINT& p) : x(p.x), y(p.y) {}

    constexpr POINT ToPOINT() const { return POINT{x, y}; }
};

constexpr bool operator==(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator!=(const TPoint& a, const TPoint& b) { return !(a == b); }

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    constexpr TRect() = default;
    constexpr TRect(int left, int top, int right, int bottom)
        : Left(left), Top(top), Right(right), Bottom(bottom) {}
    // This one is implicit as well, so a RECT filled by a Win32 call can be assigned straight to a
    // TRect.
    constexpr TRect(const RECT& r) : Left(r.left), Top(r.top), Right(r.right), Bottom(r.bottom) {}

    // A rectangle that is not normalised has negative sizes: Rect(30, 0, 10, 5) has a Width of
    // -20.
    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    // A zero or negative extent on either axis counts as empty: Rect(0, 0, 0, 5) is empty even
    // though its Height is 5.
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr TPoint TopLeft() const { return TPoint(Left, Top); }

    constexpr RECT ToRECT() const { return RECT{Left, Top, Right, Bottom}; }
};

constexpr bool operator==(const TRect& a, const TRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}
constexpr bool operator!=(const TRect& a, const TRect& b) { return !(a == b); }

// Rect(10, 20, 30, 25) is 20 wide and 5 high.
constexpr TRect Rect(int left, int top, int right, int bottom) {
    return TRect(left, top, right, bottom);
}
constexpr TPoint Point(int x, int y) { return TPoint(x, y); }
