// Owners of the system's handles, one kind each, all move-only:
//   GdiObject<H>    a GDI object (bitmap, brush, font, region, pen): DeleteObject
//   MemoryDC        a memory DC that puts its first bitmap back before DeleteDC
//   SelectedObject  an object selected into a DC; the DC's former one goes back
//                   at Restore or at the end of the scope
//   DcPlacement     a DC's viewport origin moved and its clip narrowed to a
//                   rectangle; both put back at the end of the scope
//   BorrowedDC      a DC that is not ours (a paint DC, a caller's): never freed
//   RegKey          a registry key: RegCloseKey
//   KernelHandle    a kernel object (process, thread, token, file): CloseHandle
//   ServiceHandle   a service or service manager: CloseServiceHandle
//   Module          a library this program loaded: FreeLibrary
//   LocalMemory     a block the system allocated for the caller: LocalFree
//   NamedMutex      a named mutex, made by Create: CloseHandle
//   ComPtr<T>       one reference of a COM interface: Release
//
// Test builds (KORVANE_HANDLE_ACCOUNTING) also count the live GDI objects and
// memory DCs these owners hold, and report deleting an object that is still
// selected into a DC the layer knows (a memory DC of its own or a borrowed DC
// while it is borrowed). Release builds carry none of it.
#pragma once

#include <windows.h>

#include <winsvc.h>

#include <cstddef>
#include <utility>

namespace platform {

// ---------------------------------------------------------------- accounting

namespace handles {

enum class Kind { bitmap, brush, font, region, pen, otherGdi, memoryDC, count };
const char* KindName(Kind kind);

// Called with a description of an inconsistency (test builds only). The
// default writes it to standard error; a test program makes it a failure.
using FailureHandler = void (*)(const char* text);

#if defined(KORVANE_HANDLE_ACCOUNTING)
constexpr bool kAccounting = true;
void NoteGdiObject(HGDIOBJ object);     // an owner took it (once per object)
void NoteGdiDeleting(HGDIOBJ object);   // an owner deletes it now
void NoteDC(HDC dc, bool owned);        // a memory DC made, or a DC borrowed
void NoteDCGone(HDC dc, bool owned);
long LiveCount(Kind kind);
// The objects still counted live that the system has really freed meanwhile
// (handed away and deleted elsewhere) are dropped first.
void DropVanished();
void Fail(const char* text);
FailureHandler SetFailureHandler(FailureHandler handler);
#else
constexpr bool kAccounting = false;
inline void NoteGdiObject(HGDIOBJ) {}
inline void NoteGdiDeleting(HGDIOBJ) {}
inline void NoteDC(HDC, bool) {}
inline void NoteDCGone(HDC, bool) {}
inline long LiveCount(Kind) { return 0; }
inline void DropVanished() {}
inline void Fail(const char*) {}
inline FailureHandler SetFailureHandler(FailureHandler) { return nullptr; }
#endif

}  // namespace handles

// ---------------------------------------------------------------- owners

// A move-only owner of a handle whose Traits know the empty value and how to
// close it.
template <class Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) { reset(handle); }
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Handle get() const { return handle_; }
    explicit operator bool() const { return Traits::Valid(handle_); }
    // Gives the handle away: the receiver frees it now.
    Handle release() {
        Handle handle = handle_;
        handle_ = Traits::Empty();
        return handle;
    }
    void reset(Handle handle = Traits::Empty()) {
        if (handle == handle_) {
            return;
        }
        if (Traits::Valid(handle_)) {
            Traits::Close(handle_);
        }
        handle_ = handle;
        if (Traits::Valid(handle_)) {
            Traits::Adopted(handle_);
        }
    }
    // For a call that writes a new handle: the old one is freed first.
    Handle* receive() {
        reset();
        return &handle_;
    }

private:
    Handle handle_ = Traits::Empty();
};

template <class H>
struct GdiObjectTraits {
    using Handle = H;
    static constexpr Handle Empty() { return nullptr; }
    static bool Valid(Handle handle) { return handle != nullptr; }
    static void Adopted(Handle handle) { handles::NoteGdiObject(handle); }
    static void Close(Handle handle) {
        handles::NoteGdiDeleting(handle);
        DeleteObject(handle);
    }
};

// HBITMAP, HBRUSH, HFONT, HRGN, HPEN. Whoever selected it into a DC must
// have put it out again before the owner goes.
template <class H>
using GdiObject = UniqueHandle<GdiObjectTraits<H>>;

struct RegKeyTraits {
    using Handle = HKEY;
    static constexpr Handle Empty() { return nullptr; }
    static bool Valid(Handle handle) { return handle != nullptr; }
    static void Adopted(Handle) {}
    static void Close(Handle handle) { RegCloseKey(handle); }
};
using RegKey = UniqueHandle<RegKeyTraits>;

// Null and INVALID_HANDLE_VALUE both mean "none".
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Empty() { return nullptr; }
    static bool Valid(Handle handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Adopted(Handle) {}
    static void Close(Handle handle) { CloseHandle(handle); }
};
using KernelHandle = UniqueHandle<KernelHandleTraits>;

struct ServiceHandleTraits {
    using Handle = SC_HANDLE;
    static constexpr Handle Empty() { return nullptr; }
    static bool Valid(Handle handle) { return handle != nullptr; }
    static void Adopted(Handle) {}
    static void Close(Handle handle) { CloseServiceHandle(handle); }
};
using ServiceHandle = UniqueHandle<ServiceHandleTraits>;

struct ModuleTraits {
    using Handle = HMODULE;
    static constexpr Handle Empty() { return nullptr; }
    static bool Valid(Handle handle) { return handle != nullptr; }
    static void Adopted(Handle) {}
    static void Close(Handle handle) { FreeLibrary(handle); }
};
// What was taken from the library (entry points, data) goes with it.
using Module = UniqueHandle<ModuleTraits>;

// Security descriptors, SID texts and the like that a call allocated.
struct LocalMemoryTraits {
    using Handle = HLOCAL;
    static constexpr Handle Empty() { return nullptr; }
    static bool Valid(Handle handle) { return handle != nullptr; }
    static void Adopted(Handle) {}
    static void Close(Handle handle) { LocalFree(handle); }
};
using LocalMemory = UniqueHandle<LocalMemoryTraits>;

// A named mutex. Create tells whether the name was new; a handle to a name
// that existed already is kept too (the caller decides whether to drop it).
class NamedMutex {
public:
    enum class Outcome { created, existed, failed };

    // initialOwner: the calling thread owns a mutex it makes new. failed:
    // no handle (the name belongs to another kind of object, access denied).
    Outcome Create(const char* name, bool initialOwner);
    HANDLE get() const { return handle_.get(); }
    explicit operator bool() const { return static_cast<bool>(handle_); }
    void reset() { handle_.reset(); }
    // Leaves the handle to the process: the system closes it as the process
    // ends, after everything else of it has gone.
    void LeaveToProcess() { handle_.release(); }

private:
    KernelHandle handle_;
};

template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(ComPtr&& other) noexcept : pointer_(other.pointer_) { other.pointer_ = nullptr; }
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            std::swap(pointer_, other.pointer_);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    Interface* operator->() const { return pointer_; }
    Interface* get() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    // For CoCreateInstance and QueryInterface: the old reference goes first.
    void** out() {
        reset();
        return reinterpret_cast<void**>(&pointer_);
    }
    void reset() {
        if (pointer_ != nullptr) {
            pointer_->Release();
            pointer_ = nullptr;
        }
    }

private:
    Interface* pointer_ = nullptr;
};

// A DC that is not ours, known to the accounting while it is borrowed.
class BorrowedDC {
public:
    BorrowedDC() = default;
    explicit BorrowedDC(HDC dc) { reset(dc); }
    ~BorrowedDC() { reset(); }
    BorrowedDC(BorrowedDC&& other) noexcept : dc_(other.dc_) { other.dc_ = nullptr; }
    BorrowedDC& operator=(BorrowedDC&& other) noexcept {
        if (this != &other) {
            reset();
            std::swap(dc_, other.dc_);
        }
        return *this;
    }
    BorrowedDC(const BorrowedDC&) = delete;
    BorrowedDC& operator=(const BorrowedDC&) = delete;

    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }
    void reset(HDC dc = nullptr) {
        if (dc == dc_) {
            return;
        }
        if (dc_ != nullptr) {
            handles::NoteDCGone(dc_, false);
        }
        dc_ = dc;
        if (dc_ != nullptr) {
            handles::NoteDC(dc_, false);
        }
    }

private:
    HDC dc_ = nullptr;
};

// A memory DC of our own. It keeps the bitmap it was made with (a 1 x 1
// stock bitmap) and selects it back in before it is deleted, so that no
// bitmap of ours is still selected when its owner frees it.
class MemoryDC {
public:
    MemoryDC() = default;
    // A DC compatible with `like` (null: the screen).
    explicit MemoryDC(HDC like) { Create(like); }
    ~MemoryDC() { reset(); }
    MemoryDC(MemoryDC&& other) noexcept : dc_(other.dc_), original_(other.original_) {
        other.dc_ = nullptr;
        other.original_ = nullptr;
    }
    MemoryDC& operator=(MemoryDC&& other) noexcept {
        if (this != &other) {
            reset();
            std::swap(dc_, other.dc_);
            std::swap(original_, other.original_);
        }
        return *this;
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;

    // False when the system gave no DC.
    bool Create(HDC like = nullptr) {
        reset();
        dc_ = CreateCompatibleDC(like);
        if (dc_ == nullptr) {
            return false;
        }
        original_ = GetCurrentObject(dc_, OBJ_BITMAP);
        handles::NoteDC(dc_, true);
        return true;
    }
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }
    // Selects bitmap (null: the DC's own first bitmap again).
    void SelectBitmap(HBITMAP bitmap) {
        if (dc_ != nullptr) {
            SelectObject(dc_, bitmap != nullptr ? static_cast<HGDIOBJ>(bitmap) : original_);
        }
    }
    void reset() {
        if (dc_ == nullptr) {
            return;
        }
        SelectObject(dc_, original_);
        handles::NoteDCGone(dc_, true);
        DeleteDC(dc_);
        dc_ = nullptr;
        original_ = nullptr;
    }

private:
    HDC dc_ = nullptr;
    HGDIOBJ original_ = nullptr;
};

// One object selected into a DC; Restore (or the end of the scope) selects
// the object that was there before.
class SelectedObject {
public:
    SelectedObject() = default;
    SelectedObject(HDC dc, HGDIOBJ object) { Select(dc, object); }
    ~SelectedObject() { Restore(); }
    SelectedObject(SelectedObject&& other) noexcept : dc_(other.dc_), previous_(other.previous_) {
        other.dc_ = nullptr;
        other.previous_ = nullptr;
    }
    SelectedObject& operator=(SelectedObject&& other) noexcept {
        if (this != &other) {
            Restore();
            std::swap(dc_, other.dc_);
            std::swap(previous_, other.previous_);
        }
        return *this;
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

    // Puts a former selection back first.
    void Select(HDC dc, HGDIOBJ object) {
        Restore();
        if (dc == nullptr || object == nullptr) {
            return;
        }
        HGDIOBJ previous = SelectObject(dc, object);
        if (previous != nullptr && previous != HGDI_ERROR) {
            dc_ = dc;
            previous_ = previous;
        }
    }
    // True while something is selected by this guard.
    explicit operator bool() const { return dc_ != nullptr; }
    void Restore() {
        if (dc_ != nullptr) {
            SelectObject(dc_, previous_);
        }
        dc_ = nullptr;
        previous_ = nullptr;
    }

private:
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// Moves a DC's viewport origin by (left, top) and narrows its clip region to
// the rectangle (0, 0, width, height) of the moved coordinates; puts origin
// and clip region back when it goes. Selected objects and colours are the
// painter's own business and stay as they are.
class DcPlacement {
public:
    DcPlacement(HDC dc, int left, int top, int width, int height);
    ~DcPlacement();
    DcPlacement(const DcPlacement&) = delete;
    DcPlacement& operator=(const DcPlacement&) = delete;

private:
    HDC dc_;
    GdiObject<HRGN> savedClip_;
    bool hadClip_ = false;
    POINT savedOrigin_ = {};
};

}  // namespace platform
