// The kit's edit box.
//   VqEdit  the platform's edit box that can also copy its look into a
//           parent's off-screen bitmap
#pragma once

#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

class VqEdit : public TEdit {
public:
    explicit VqEdit(TComponent* owner) : TEdit(owner) {}
    const char* ClassName() const override { return "VqEdit"; }

    // Copies the edit box's current look, opaque, into target, whose
    // coordinates are those of the edit box's parent shifted by the viewport
    // origin of target's canvas; only pixels inside target and inside its
    // clip region change. Nothing without recurse, or when the edit box is
    // hidden and force is not set. A pf24bit target takes the colours alone.
    void PaintToBackBuffer(TBitmap* target, bool recurse, bool force);
};
