/*
 * Names the handle kinds for messages and, in test builds, keeps the books behind the owners: live
 * GDI objects with their kinds, known DCs with borrow counts, and which of those are memory DCs.
 * All of it sits in one instance that is never freed, under one mutex. Owners note adoption,
 * deletion and DC lifetimes; deleting checks every known DC for the object still being selected.
 * DcPlacement shifts a DC's origin and narrows its clip until it is destroyed, and NamedMutex
 * tells whether its name was new.
 */
#include "platform/Handles.h"

#include <cstdio>

#if defined(KORVANE_HANDLE_ACCOUNTING)
#include <map>
#include <mutex>
#include <set>
#endif

namespace platform {

namespace handles {

// Kind::count is not a kind: it falls through to "?", as any value outside the enum does.
const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::bitmap:
        return "bitmap";
    case Kind::brush:
        return "brush";
    case Kind::font:
        return "font";
    case Kind::region:
        return "region";
    case Kind::pen:
        return "pen";
    case Kind::otherGdi:
        return "GDI object";
    case Kind::memoryDC:
        return "memory DC";
    case Kind::count:
        break;
    }
    return "?";
}

#if defined(KORVANE_HANDLE_ACCOUNTING)

namespace {

// The kind comes from what the system says the handle is now; a handle it no longer knows gives 0,
// and so otherGdi.
Kind KindOf(HGDIOBJ object) {
    switch (GetObjectType(object)) {
    case OBJ_BITMAP:
        return Kind::bitmap;
    case OBJ_BRUSH:
        return Kind::brush;
    case OBJ_FONT:
        return Kind::font;
    case OBJ_REGION:
        return Kind::region;
    case OBJ_PEN:
    case OBJ_EXTPEN:
        return Kind::pen;
    default:
        return Kind::otherGdi;
    }
}

// The object type GetCurrentObject takes for a kind; 0 for none.
UINT CurrentObjectType(Kind kind) {
    switch (kind) {
    case Kind::bitmap:
        return OBJ_BITMAP;
    case Kind::brush:
        return OBJ_BRUSH;
    case Kind::font:
        return OBJ_FONT;
    case Kind::pen:
        return OBJ_PEN;
    default:
        return 0;
    }
}

struct Books {
    std::mutex lock;
    std::map<HGDIOBJ, Kind> objects;  // live objects held by owners of the layer
    std::map<HDC, int> dcs;           // known DCs: memory DCs and borrowed ones (borrow count)
    // Only the DCs noted as owned; LiveCount reads this set's size for memoryDC instead of
    // counting dcs.
    std::set<HDC> memoryDCs;
};

Books& books() {
    static Books* instance = new Books();  // never freed: owners in statics may outlive any order
    return *instance;
}

void WriteToStandardError(const char* text) {
    std::fprintf(stderr, "handle check: %s\n", text);
    std::fflush(stderr);
}

FailureHandler failureHandler = WriteToStandardError;

}  // namespace

void NoteGdiObject(HGDIOBJ object) {
    Books& b = books();
    std::lock_guard<std::mutex> hold(b.lock);
    b.objects.emplace(object, KindOf(object));
}

void NoteGdiDeleting(HGDIOBJ object) {
    Books& b = books();
    // The system's answer serves only for an object the books never noted; a noted object's
    // recorded kind wins.
    Kind kind = KindOf(object);
    bool selected = false;
    {
        std::lock_guard<std::mutex> hold(b.lock);
        const auto found = b.objects.find(object);
        if (found != b.objects.end()) {
            kind = found->second;
            b.objects.erase(found);
        }
        // Regions and otherGdi have no GetCurrentObject type, so they are never reported as still
        // selected.
        const UINT type = CurrentObjectType(kind);
        if (type != 0) {
            for (const auto& dc : b.dcs) {
                if (GetCurrentObject(dc.first, type) == object) {
                    selected = true;
                    break;
                }
            }
        }
    }
    // Reported after the lock is released, so a handler may call back into the books without
    // deadlocking on the non-recursive mutex.
    if (selected) {
        char text[128];
        std::snprintf(text, sizeof(text), "deleting a %s that is still selected into a DC", KindName(kind));
        Fail(text);
    }
}

void NoteDC(HDC dc, bool owned) {
    Books& b = books();
    std::lock_guard<std::mutex> hold(b.lock);
    // operator[] starts an unknown DC at 0, so a DC borrowed twice needs two NoteDCGone calls
    // before it is forgotten.
    ++b.dcs[dc];
    if (owned) {
        b.memoryDCs.insert(dc);
    }
}

void NoteDCGone(HDC dc, bool owned) {
    Books& b = books();
    std::lock_guard<std::mutex> hold(b.lock);
    const auto found = b.dcs.find(dc);
    // A DC that was never noted is ignored.
    if (found != b.dcs.end() && --found->second <= 0) {
        b.dcs.erase(found);
    }
    if (owned) {
        b.memoryDCs.erase(dc);
    }
}

long LiveCount(Kind kind) {
    Books& b = books();
    std::lock_guard<std::mutex> hold(b.lock);
    if (kind == Kind::memoryDC) {
        return static_cast<long>(b.memoryDCs.size());
    }
    long count = 0;
    for (const auto& object : b.objects) {
        // The comparison adds 1 for a match and 0 otherwise.
        count += object.second == kind;
    }
    return count;
}

void DropVanished() {
    Books& b = books();
    std::lock_guard<std::mutex> hold(b.lock);
    for (auto it = b.objects.begin(); it != b.objects.end();) {
        // GetObjectType gives 0 for a handle the system has already freed.
        it = GetObjectType(it->first) == 0 ? b.objects.erase(it) : std::next(it);
    }
}

void Fail(const char* text) {
    FailureHandler handler = failureHandler;
    if (handler != nullptr) {
        handler(text);
    }
}

FailureHandler SetFailureHandler(FailureHandler handler) {
    FailureHandler previous = failureHandler;
    // Null puts back the default writer, so Fail always has a handler; the returned one lets a
    // test restore what was there.
    failureHandler = handler != nullptr ? handler : WriteToStandardError;
    return previous;
}

#endif  // KORVANE_HANDLE_ACCOUNTING

}  // namespace handles

DcPlacement::DcPlacement(HDC dc, int left, int top, int width, int height)
    : dc_(dc), savedClip_(CreateRectRgn(0, 0, 0, 0)) {
    // Clip regions are in device coordinates: the rectangle starts at the new origin.
    hadClip_ = GetClipRgn(dc_, savedClip_.get()) == 1;
    GetViewportOrgEx(dc_, &savedOrigin_);
    // Example: a saved origin (10, 20) with left 5 and top 7 gives origin (15, 27) and a clip of
    // (15, 27) to (15 + width, 27 + height) in device pixels.
    const POINT origin = {savedOrigin_.x + left, savedOrigin_.y + top};
    const GdiObject<HRGN> area(CreateRectRgn(origin.x, origin.y, origin.x + width, origin.y + height));
    // RGN_AND keeps an earlier clip in force, so the new clip never reaches outside it.
    if (hadClip_) {
        ExtSelectClipRgn(dc_, area.get(), RGN_AND);
    } else {
        // With no clip before, the rectangle alone becomes the clip; the DC takes a copy, so area
        // may be deleted when it goes out of scope.
        SelectClipRgn(dc_, area.get());
    }
    SetViewportOrgEx(dc_, origin.x, origin.y, nullptr);
}

DcPlacement::~DcPlacement() {
    // Null removes the clip when there was none before; otherwise the saved copy goes back.
    SelectClipRgn(dc_, hadClip_ ? savedClip_.get() : nullptr);
    SetViewportOrgEx(dc_, savedOrigin_.x, savedOrigin_.y, nullptr);
}

NamedMutex::Outcome NamedMutex::Create(const char* name, bool initialOwner) {
    const HANDLE handle = CreateMutexA(nullptr, initialOwner ? TRUE : FALSE, name);
    // Read before anything else can change it.
    const DWORD error = GetLastError();
    handle_.reset(handle);
    // A failed call leaves handle_ empty, whatever the error.
    if (!handle_) {
        return Outcome::failed;
    }
    return error == ERROR_ALREADY_EXISTS ? Outcome::existed : Outcome::created;
}

}  // namespace platform
